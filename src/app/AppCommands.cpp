#include "app/AppCommands.h"

#include "core/ChangeRule.h"

AppCommands::AppCommands(QObject *parent) : MainCommands(parent) {}

void AppCommands::setAuthenticated(bool authenticated)
{
    assignChanged(this, m_authenticated, authenticated, &AppCommands::enabledChanged);
    // The sheet goes with the signed-in screen; the next sign-in starts
    // without one, so that "New Issue" opens it again.
    if (!authenticated)
        setShowCreateIssueSheet(false);
}

void AppCommands::setProjectSelected(bool selected)
{
    assignChanged(this, m_projectSelected, selected, &AppCommands::enabledChanged);
}

void AppCommands::setCanCheckForUpdates(bool canCheck)
{
    assignChanged(this, m_canCheckForUpdates, canCheck, &AppCommands::enabledChanged);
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
