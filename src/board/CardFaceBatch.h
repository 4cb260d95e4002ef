#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>

class IssueCardFace;
class QQuickWindow;

// Paints the card pictures a frame needs all at once, on the worker
// threads, just before the frame synchronises: the thread that made the
// cards waits then, so nothing of them changes meanwhile. Each card then
// only hands its picture to the scene graph, where it used to paint it, one
// card after another, while the window's first frame waited.
class CardFaceBatch : public QObject
{
    Q_OBJECT

public:
    // The batch of a window, made with its first card.
    static CardFaceBatch *of(QQuickWindow *window);

    void add(IssueCardFace *face);
    void remove(IssueCardFace *face);

private:
    explicit CardFaceBatch(QQuickWindow *window);
    void paintDue();

    QMutex m_mutex;
    QSet<IssueCardFace *> m_faces;
};
