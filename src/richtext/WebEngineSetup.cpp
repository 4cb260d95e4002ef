#include "richtext/WebEngineSetup.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMutex>
#include <QOpenGLContext>
#include <QThread>
#include <QQuickWindow>

#include <thread>

#include <unistd.h>

// Qt 6.4 has no public call that installs a global share context made elsewhere (Qt::AA_ShareOpenGLContexts has the application's constructor make it, on the main thread); should this exported symbol go, linking fails and the context can only be made that slower way.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace WebEngineSetup {

namespace {

QOpenGLContext *sharedContext = nullptr;
bool madeOnAThread = false;
// Set up for a thread to make, and not yet made or tried on the main thread.
bool contextDue = false;
std::thread contextMaker;
QMutex contextMakerLock;

// Waits for the shared context on the first expose of any window: a window
// renders only after it, and its context must share with a made one.
class FirstExposeWait : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose) {
            waitForSharedContext();
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }
};

// Joins the thread that makes the shared context, if it runs.
void joinContextMaker()
{
    const QMutexLocker locker(&contextMakerLock);
    if (contextMaker.joinable())
        contextMaker.join();
}

void deleteSharedContext()
{
    joinContextMaker();
    if (QOpenGLContext::globalShareContext() == sharedContext)
        qt_gl_set_global_share_context(nullptr);
    delete sharedContext;
    sharedContext = nullptr;
}

// Runs in the application object's constructor, once the window system is
// there, before WebEngine's own set-up (which finds a global context set and
// leaves it alone).
void setSharedContextUp()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || !sharedContext)
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qAddPostRoutine(deleteSharedContext);
    if (!QGuiApplication::primaryScreen())
        return;
    sharedContext->setScreen(QGuiApplication::primaryScreen());
    if (!madeOnAThread) {
        sharedContext->create();
        return;
    }
    // Nothing of the GL driver is touched here: the window system's GL
    // support is set up by the first to ask for it, and that must be one
    // thread at a time (Qt's set-up of it is not guarded). The context's
    // thread asks first, when started; until then, or without it, the first
    // window shown makes the context here, on its first expose.
    contextDue = true;
    app->installEventFilter(new FirstExposeWait(app));
}

} // namespace

void startMakingSharedContext()
{
    if (!contextDue)
        return;
    QThread *mainThread = QThread::currentThread();
    const QMutexLocker locker(&contextMakerLock);
    if (contextMaker.joinable())
        return;
    contextMaker = std::thread([mainThread] {
        // A driver that can't draw on several threads gets its context made
        // on the main thread, in waitForSharedContext.
        if (!QOpenGLContext::supportsThreadedOpenGL())
            return;
        sharedContext->create();
        // Made on this thread, the context's share group belongs to it.
        if (QOpenGLContextGroup *group = sharedContext->shareGroup())
            group->moveToThread(mainThread);
    });
}

void prepare(SharedContext made)
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#ifdef NDEBUG
    // The web inspector port is for debug builds only.
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("remote-debugging")) {
        QList<QByteArray> kept;
        for (const QByteArray &flag : flags.split(' '))
            if (!flag.contains("remote-debugging"))
                kept.append(flag);
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kept.join(' '));
    }
#endif
    if (!sharedContext && !QOpenGLContext::globalShareContext()) {
        // Set now, made later: the application object sees a global context
        // and makes none of its own.
        madeOnAThread = made == SharedContext::MadeOnAThread;
        sharedContext = new QOpenGLContext;
        qt_gl_set_global_share_context(sharedContext);
        qAddPreRoutine(setSharedContextUp);
    }
    // The web engine draws into the windows with OpenGL (or another API a
    // user chose by hand); it is set before any window exists.
    const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Vulkan)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

void waitForSharedContext()
{
    joinContextMaker();
    // Not started, or the driver draws on one thread only: made here, once.
    if (contextDue && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        contextDue = false;
        if (!sharedContext->isValid())
            sharedContext->create();
    }
}

} // namespace WebEngineSetup
