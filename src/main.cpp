#include "app/AppIdentity.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QTimer>

Q_IMPORT_QML_PLUGIN(TavolinPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationDomain(QStringLiteral("tavolin.io"));
    QCoreApplication::setApplicationName(QString::fromLatin1(AppIdentity::displayName));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVOLIN_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                 QStringLiteral("Quit after the given milliseconds (smoke tests)."),
                                 QStringLiteral("ms"));
    parser.addOption(quitAfter);
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("A tavolin:// URL to hand over."));
    parser.process(app);

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tavolin/app/MainWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    if (parser.isSet(quitAfter)) {
        bool ok = false;
        const int ms = parser.value(quitAfter).toInt(&ok);
        QTimer::singleShot(ok ? ms : 0, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
