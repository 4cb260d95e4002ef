#pragma once

#include <QQuickItem>
#include <QString>

// Finds an item of a loaded view by objectName, through the visual tree as
// well as the object tree (delegates of repeaters and lists are only in the
// former). Returns null when there is none.
inline QObject *findByName(QObject *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = findByName(child, objectName))
                return found;
        }
    }
    for (QObject *child : root->children()) {
        if (QObject *found = findByName(child, objectName))
            return found;
    }
    return nullptr;
}
