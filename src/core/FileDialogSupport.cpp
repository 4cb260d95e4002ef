#include "core/FileDialogSupport.h"

#include "core/ChangeRule.h"

#include <QDir>
#include <QFileInfo>

FileDialogSupport::FileDialogSupport(QObject *parent) : QObject(parent) {}

bool FileDialogSupport::isBuiltIn(QObject *dialog)
{
    if (!dialog)
        return false;
    const QList<QObject *> children = dialog->findChildren<QObject *>();
    for (const QObject *child : children) {
        if (child->inherits("QQuickPlatformFileDialog") || child->inherits("QQuickFileDialogImpl"))
            return true;
    }
    return false;
}

QUrl FileDialogSupport::homeFolder()
{
    return QUrl::fromLocalFile(QDir::homePath());
}

QUrl FileDialogSupport::parentFolder(const QUrl &folder)
{
    if (!folder.isLocalFile())
        return {};
    QDir dir(folder.toLocalFile());
    if (dir.isRoot() || !dir.cdUp())
        return {};
    return QUrl::fromLocalFile(dir.absolutePath());
}

void FileDialogSupport::setLastFolder(const QUrl &folder)
{
    assignChanged(this, m_lastFolder, folder, &FileDialogSupport::lastFolderChanged);
}

QUrl FileDialogSupport::startFolder() const
{
    if (m_lastFolder.isLocalFile() && QFileInfo(m_lastFolder.toLocalFile()).isDir())
        return m_lastFolder;
    return homeFolder();
}

QUrl FileDialogSupport::folderAt(const QUrl &current, const QString &typed)
{
    QString path = typed.trimmed();
    if (path.isEmpty())
        return {};
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    else if (QDir::isRelativePath(path) && current.isLocalFile())
        path = QDir(current.toLocalFile()).filePath(path);
    const QFileInfo info(path);
    if (!info.isAbsolute() || !info.isDir())
        return {};
    return QUrl::fromLocalFile(QDir::cleanPath(info.absoluteFilePath()));
}

bool FileDialogSupport::holdsOnlyHidden(const QUrl &folder)
{
    if (!folder.isLocalFile())
        return false;
    const QDir dir(folder.toLocalFile());
    const QDir::Filters entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    return dir.entryList(entries, QDir::NoSort).isEmpty() && !dir.entryList(entries | QDir::Hidden, QDir::NoSort).isEmpty();
}
