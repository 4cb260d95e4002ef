#pragma once

#include <QByteArray>
#include <QList>
#include <QQuickItem>
#include <QSet>
#include <QString>

// A web view and the editor page around it hold the browser engine's own
// objects, built without type information: not ours to look into (the
// sanitizer's type checks trip on them).
inline bool holdsWebEngineObjects(QObject *object)
{
    const QByteArray className = object->metaObject()->className();
    return className.startsWith("QQuickWebEngineView") || className.startsWith("EditorPage_QMLTYPE")
        || className.startsWith("OwnEditorPage_QMLTYPE");
}

// Every object below root (root included), through the visual tree as well
// as the object tree and popups' content (delegates of repeaters and lists are only in the
// former), each once, in depth-first order. Most items are in both trees: a
// walk that followed both without remembering what it saw would visit an
// item at depth d up to 2^d times, which a whole window does not survive.
inline QList<QObject *> allObjects(QObject *root)
{
    QList<QObject *> order;
    QSet<QObject *> seen;
    QList<QObject *> stack{root};
    while (!stack.isEmpty()) {
        QObject *object = stack.takeLast();
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        order.append(object);
        if (holdsWebEngineObjects(object))
            continue;
        QList<QObject *> next;
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            for (QQuickItem *child : item->childItems())
                next.append(child);
        }
        next.append(object->children());
        // A closed popup's content hangs below no item and no object.
        if (object->inherits("QQuickPopup")) {
            if (auto *content = object->property("contentItem").value<QQuickItem *>())
                next.append(content);
        }
        for (auto it = next.crbegin(); it != next.crend(); ++it)
            stack.append(*it);
    }
    return order;
}

// The first object of class T under `root` (see allObjects), or null.
template<class T>
T *firstObjectOf(QObject *root)
{
    for (QObject *object : allObjects(root)) {
        if (auto *found = qobject_cast<T *>(object))
            return found;
    }
    return nullptr;
}

// Finds an object of a loaded view by objectName (see allObjects), the
// first of class T when one is given. Returns null when there is none.
template<class T = QObject>
T *findByName(QObject *root, const QString &objectName)
{
    for (QObject *object : allObjects(root)) {
        if (object->objectName() != objectName)
            continue;
        if (auto *found = qobject_cast<T *>(object))
            return found;
    }
    return nullptr;
}
