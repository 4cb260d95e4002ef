#include "core/AppIdentity.h"
#include "app/PerformanceTuning.h"
#include "app/SingleInstance.h"
#include "app/TavolinApp.h"
#include "auth/OAuthCallback.h"
#include "detail/PrivateTempFolder.h"
#include "richtext/WebEngineSetup.h"
#include "tooling/FrameMarker.h"
#include "tooling/ScreenshotDriver.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

Q_IMPORT_QML_PLUGIN(TavolinPlugin)

int main(int argc, char *argv[])
{
    // The start and memory tuning (PerformanceTuning says what each piece
    // buys; TAVOLIN_TUNING leaves it out): the heap, before anything else.
    PerformanceTuning::applyBeforeApplication();
    // Qt WebEngine (the rich-text editor) must be set up before the app object.
    // Nothing here changes the environment after it, so the GL context the
    // windows share is made on a thread while the window's content is made
    // (started below, for the one instance only), unless the tuning leaves
    // that out: then the application object makes it, as WebEngine would.
    WebEngineSetup::prepare(PerformanceTuning::makesGlContextOnAThread()
                                ? WebEngineSetup::SharedContext::MadeOnAThread
                                : WebEngineSetup::SharedContext::MadeInConstructor);
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationDomain(QStringLiteral("tavolin.io"));
    QCoreApplication::setApplicationName(QString::fromLatin1(AppIdentity::displayName));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVOLIN_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(AppIdentity::identifier));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                 QCoreApplication::translate("main", "Quit after the given milliseconds (smoke tests)."),
                                 QStringLiteral("ms"));
    parser.addOption(quitAfter);
    parser.addPositionalArgument(QStringLiteral("url"), QCoreApplication::translate("main", "A tavolin:// URL to hand over."));
    parser.process(app);
    const QString openedUrl = parser.positionalArguments().value(0);

    // A second start (the desktop's scheme handler with the sign-in
    // callback) hands its URL to the running instance and ends. Only the
    // callback itself is passed on, judged on the raw text.
    SingleInstance instance;
    if (!instance.listen()) {
        const QString url = OAuthCallback::isCallbackURL(openedUrl) ? openedUrl : QString();
        QTextStream out(stdout);
        QTextStream err(stderr);
        if (instance.handOver(url)) {
            out << QCoreApplication::translate("main", "Tavolin is already running: its window was raised.")
                << Qt::endl;
            return 0;
        }
        if (url.toUtf8().size() > SingleInstance::maxMessageBytes)
            err << QCoreApplication::translate("main", "The running Tavolin refused the link: it is longer than 16 KB.")
                << Qt::endl;
        else
            err << QCoreApplication::translate("main", "Tavolin is already running but did not answer; "
                                                       "close it and start it again.")
                << Qt::endl;
        return 1;
    }

    // Only now, as the one instance, clear what an earlier run left in the
    // private folder: a second start must not delete files the running
    // instance has open (a playing video, a file handed to another app).
    PrivateTempFolder::instance().claim();

    // The window's QML plugins first, then the GL driver on its thread while
    // the app's objects are made and the window's content is made.
    PerformanceTuning::applyAsTheOneInstance();
    WebEngineSetup::startMakingSharedContext();

    TavolinApp tavolin;
    QObject::connect(&instance, &SingleInstance::urlReceived, &tavolin, [&tavolin](const QString &url) {
        tavolin.raiseMainWindow();
        if (!url.isEmpty())
            tavolin.handleOpenURL(url);
    });
    // Tools for benches and scripts/screenshots, only when asked for.
    FrameMarker::attachIfRequested(tavolin);
    ScreenshotDriver::attachIfRequested(tavolin);
    if (!tavolin.start())
        return 1;
    if (!openedUrl.isEmpty())
        tavolin.handleOpenURL(openedUrl);

    if (parser.isSet(quitAfter)) {
        bool ok = false;
        const int ms = parser.value(quitAfter).toInt(&ok);
        QTimer::singleShot(ok ? ms : 0, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
