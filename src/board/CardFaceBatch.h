#pragma once

#include "board/IssueCardFace.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>

class QQuickWindow;

// Paints card pictures on worker threads. A card whose look changes on the
// main thread has its picture painted ahead from a copy of that look, while
// the frame goes on being laid out (the cards made after it). The pictures
// a frame still needs are painted all at once just before it synchronises:
// the thread that made the cards waits then, so nothing of them changes
// meanwhile. Each card then only hands its picture to the scene graph,
// where it used to paint it, one card after another, while the window's
// first frame waited.
class CardFaceBatch : public QObject
{
    Q_OBJECT

public:
    // The batch of a window, made with its first card.
    static CardFaceBatch *of(QQuickWindow *window);
    // Readies the painting threads (their fonts), once; the first card does
    // it if nothing did before.
    static void warmUp();

    void add(IssueCardFace *face);
    void remove(IssueCardFace *face);
    // The picture of a card's look, painted on a worker thread (on the
    // main thread, as the look changes).
    QFuture<QImage> paintAhead(IssueCardFace::Look look);

    // Waits for the pictures still being painted ahead: the painting uses
    // the process's shared pictures and symbols, which must outlive it.
    ~CardFaceBatch() override;

private:
    explicit CardFaceBatch(QQuickWindow *window);
    void paintDue();

    QMutex m_mutex;
    QSet<IssueCardFace *> m_faces;
    QList<QFuture<QImage>> m_painting; // painted ahead, perhaps not yet done
};
