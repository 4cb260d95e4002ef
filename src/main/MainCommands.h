#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

// The menu commands as the main view takes them: the requests to refresh the
// board and to focus the search field, and whether the create sheet is
// shown. The application's menus make them (AppCommands).
class MainCommands : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the application")
    // Set by "New Issue"; the main view opens the create sheet while it is
    // true and sets it back to false when the sheet closes.
    Q_PROPERTY(bool showCreateIssueSheet READ showCreateIssueSheet WRITE setShowCreateIssueSheet NOTIFY showCreateIssueSheetChanged)

public:
    using QObject::QObject;

    bool showCreateIssueSheet() const { return m_showCreateIssueSheet; }
    void setShowCreateIssueSheet(bool show);

signals:
    void showCreateIssueSheetChanged();
    void refreshBoard();
    void focusSearch();

private:
    bool m_showCreateIssueSheet = false;
};
