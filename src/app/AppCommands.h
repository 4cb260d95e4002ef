#pragma once

#include "main/MainCommands.h"

#include <QtQml/qqmlregistration.h>

// The menu commands of the main window and when they are available. The
// menus bind their enabled state to the *Enabled properties and call the
// request* operations; a request made while its command is disabled does
// nothing. The main window listens to refreshBoard and focusSearch (of
// MainCommands), the only channel from the menus to the board.
//
// | command              | shortcut | enabled when                          |
// |----------------------|----------|---------------------------------------|
// | "New Issue"          | Ctrl+N   | signed in and a project is selected   |
// | "Refresh Board"      | Ctrl+R   | signed in                             |
// | "Focus Search"       | Ctrl+F   | signed in                             |
// | "Check for Updates…" | none     | the updater can check                 |
class AppCommands : public MainCommands
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool newIssueEnabled READ newIssueEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool refreshBoardEnabled READ refreshBoardEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool focusSearchEnabled READ focusSearchEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool checkForUpdatesEnabled READ checkForUpdatesEnabled NOTIFY enabledChanged)

public:
    explicit AppCommands(QObject *parent = nullptr);

    // What the rules read, kept current by the application.
    void setAuthenticated(bool authenticated);
    void setProjectSelected(bool selected);
    void setCanCheckForUpdates(bool canCheck);

    bool newIssueEnabled() const { return m_authenticated && m_projectSelected; }
    bool refreshBoardEnabled() const { return m_authenticated; }
    bool focusSearchEnabled() const { return m_authenticated; }
    bool checkForUpdatesEnabled() const { return m_canCheckForUpdates; }

    Q_INVOKABLE void requestNewIssue();
    Q_INVOKABLE void requestRefreshBoard();
    Q_INVOKABLE void requestFocusSearch();
    Q_INVOKABLE void requestCheckForUpdates();
    // "Quit", once the main window has let it (it asks about unsent work).
    Q_INVOKABLE void requestQuit();

signals:
    void enabledChanged();
    void checkForUpdates();
    void quit();

private:
    bool m_authenticated = false;
    bool m_projectSelected = false;
    bool m_canCheckForUpdates = false;
};
