#include "board/CardFaceBatch.h"

#include "board/IssueCardFace.h"
#include "board/IssueCardLayout.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QQuickWindow>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <mutex>

namespace {

// The threads card pictures are painted on. A thread keeps fonts and glyphs
// of its own, and the first card it paints cost it 8-20 ms, against about
// 1 ms for each card after it: the first frame of a board waited 31-33 ms
// for its 35 cards. So the threads are kept (not let go of after a while
// idle), and each draws the cards' fonts once, before the first card exists
// (warmUp(), as a board load starts).
QThreadPool *paintThreads()
{
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool; // lives as long as the process
        threads->setMaxThreadCount(QThread::idealThreadCount());
        threads->setExpiryTimeout(-1);
        return threads;
    }();
    return pool;
}

void warmUpPaintThreads()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QFont baseFont = QGuiApplication::font();
        QThreadPool *pool = paintThreads();
        // One task on each thread: a task waits (a little, at most) until
        // every task has a thread, so that no thread takes two.
        struct Arrivals
        {
            QMutex mutex;
            QWaitCondition all;
            int count = 0;
        };
        const int threads = pool->maxThreadCount();
        auto arrivals = std::make_shared<Arrivals>();
        for (int i = 0; i < threads; ++i) {
            pool->start([arrivals, threads, baseFont] {
                {
                    QMutexLocker lock(&arrivals->mutex);
                    if (++arrivals->count == threads)
                        arrivals->all.wakeAll();
                    const QDeadlineTimer deadline(200);
                    while (arrivals->count < threads && !deadline.hasExpired())
                        arrivals->all.wait(&arrivals->mutex, deadline);
                }
                // The cards' fonts, made on this thread: fonts of its own,
                // not shared with the other threads (a font used on several
                // threads at once is loaded again on each in turn, under the
                // font database's lock, which the main thread then waits for).
                IssueCardLayout::Input input;
                input.width = 240;
                input.baseFont = baseFont;
                const QList<QFont> fonts = IssueCardLayout::lay(input).fonts();
                static const QString sample = QStringLiteral(
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 -.,:;()/#%");
                QImage image(480, 24, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
                for (const QFont &font : fonts) {
                    painter.setFont(font);
                    painter.drawText(QPointF(0, 18), sample);
                }
            });
        }
    });
}

} // namespace

void CardFaceBatch::warmUp()
{
    // Fonts and painting need the GUI application.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        warmUpPaintThreads();
}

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
    warmUpPaintThreads();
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

CardFaceBatch::~CardFaceBatch()
{
    for (QFuture<QImage> &painting : m_painting)
        painting.waitForFinished();
}

QFuture<QImage> CardFaceBatch::paintAhead(IssueCardFace::Look look)
{
    m_painting.removeIf([](const QFuture<QImage> &painting) { return painting.isFinished(); });
    QFuture<QImage> painting =
        QtConcurrent::run(paintThreads(), [look = std::move(look)] { return IssueCardFace::paintPicture(look); });
    m_painting.append(painting);
    return painting;
}

void CardFaceBatch::paintDue()
{
    QList<IssueCardFace *> due;
    {
        QMutexLocker lock(&m_mutex);
        for (IssueCardFace *face : std::as_const(m_faces)) {
            if (face->needsPicture() && !face->isPaintingAhead())
                due.append(face);
        }
    }
    // A card or two are painted where they are drawn, as before.
    if (due.size() < 4)
        return;
    QtConcurrent::blockingMap(paintThreads(), due, [](IssueCardFace *face) { face->prepaint(); });
}
