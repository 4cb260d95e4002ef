#include "app/AppCommands.h"

AppCommands::AppCommands(QObject *parent) : MainCommands(parent) {}

void AppCommands::update(bool &field, bool value)
{
    if (field == value)
        return;
    field = value;
    emit enabledChanged();
}

void AppCommands::setAuthenticated(bool authenticated)
{
    update(m_authenticated, authenticated);
    // The sheet goes with the signed-in screen; the next sign-in starts
    // without one, so that "New Issue" opens it again.
    if (!authenticated)
        setShowCreateIssueSheet(false);
}

void AppCommands::setProjectSelected(bool selected)
{
    update(m_projectSelected, selected);
}

void AppCommands::setCanCheckForUpdates(bool canCheck)
{
    update(m_canCheckForUpdates, canCheck);
}

void AppCommands::requestNewIssue()
{
    if (newIssueEnabled())
        setShowCreateIssueSheet(true);
}

void AppCommands::requestRefreshBoard()
{
    if (refreshBoardEnabled())
        emit refreshBoard();
}

void AppCommands::requestFocusSearch()
{
    if (focusSearchEnabled())
        emit focusSearch();
}

void AppCommands::requestQuit()
{
    emit quit();
}

void AppCommands::requestCheckForUpdates()
{
    if (checkForUpdatesEnabled())
        emit checkForUpdates();
}
