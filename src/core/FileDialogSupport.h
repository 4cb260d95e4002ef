#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QUrl>

// What the file choosers need from C++. Which dialog a QtQuick.Dialogs
// FileDialog shows: the desktop's own, or, where the desktop offers none,
// Qt's built-in stand-in, a popup that in Qt 6.4 picks one file at a time
// whatever the file mode says. Qt decides when the dialog first opens and
// tells nobody; the stand-in is recognised by the helper object Qt then gives
// the dialog.
class FileDialogSupport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The folder files were last chosen in, for this session (one engine):
    // the app's own chooser opens there next time.
    Q_PROPERTY(QUrl lastFolder READ lastFolder WRITE setLastFolder NOTIFY lastFolderChanged)

public:
    explicit FileDialogSupport(QObject *parent = nullptr);

    QUrl lastFolder() const { return m_lastFolder; }
    void setLastFolder(const QUrl &folder);
    // Where the chooser opens: the last folder while it still is one, else home.
    Q_INVOKABLE QUrl startFolder() const;

    // Whether `dialog`, once opened, shows Qt's built-in stand-in.
    Q_INVOKABLE static bool isBuiltIn(QObject *dialog);
    // The user's home folder, where choosing files starts.
    Q_INVOKABLE static QUrl homeFolder();
    // The folder that holds `folder`; empty for the root folder or a URL
    // that is no local folder.
    Q_INVOKABLE static QUrl parentFolder(const QUrl &folder);
    // The folder a typed path names: absolute, "~" for home, or relative to
    // `current`. Empty when no folder is there.
    Q_INVOKABLE static QUrl folderAt(const QUrl &current, const QString &typed);
    // Whether `folder` holds entries, and all of them are hidden.
    Q_INVOKABLE static bool holdsOnlyHidden(const QUrl &folder);

signals:
    void lastFolderChanged();

private:
    QUrl m_lastFolder;
};
