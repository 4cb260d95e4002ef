#include "board/CardFaceBatch.h"

#include "board/IssueCardFace.h"

#include <QList>
#include <QMutexLocker>
#include <QQuickWindow>
#include <QtConcurrent/QtConcurrentMap>

CardFaceBatch *CardFaceBatch::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    if (auto *batch = window->findChild<CardFaceBatch *>(QString(), Qt::FindDirectChildrenOnly))
        return batch;
    return new CardFaceBatch(window);
}

CardFaceBatch::CardFaceBatch(QQuickWindow *window) : QObject(window)
{
    // On the render thread (or the main thread with the basic render loop),
    // before any card's node is brought up to date.
    connect(window, &QQuickWindow::beforeSynchronizing, this, &CardFaceBatch::paintDue, Qt::DirectConnection);
}

void CardFaceBatch::add(IssueCardFace *face)
{
    QMutexLocker lock(&m_mutex);
    m_faces.insert(face);
}

void CardFaceBatch::remove(IssueCardFace *face)
{
    QMutexLocker lock(&m_mutex);
    m_faces.remove(face);
}

void CardFaceBatch::paintDue()
{
    QList<IssueCardFace *> due;
    {
        QMutexLocker lock(&m_mutex);
        for (IssueCardFace *face : std::as_const(m_faces)) {
            if (face->needsPicture())
                due.append(face);
        }
    }
    // A card or two are painted where they are drawn, as before.
    if (due.size() < 4)
        return;
    QtConcurrent::blockingMap(due, [](IssueCardFace *face) { face->prepaint(); });
}
