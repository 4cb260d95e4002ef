#include "core/FileDialogSupport.h"

#include <QDir>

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
