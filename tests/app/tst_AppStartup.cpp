#include "support/QmlViewLoader.h"

#include <QProcess>
#include <QTest>

class AppStartupTest : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowLoadsWithoutWarnings()
    {
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, window, QStringLiteral("app/MainWindow.qml"), {});
        QCOMPARE(window->property("title").toString(), QStringLiteral("Tavolin"));
        QCOMPARE(window->property("width").toInt(), 1200);
        QCOMPARE(window->property("height").toInt(), 800);
    }

    void binaryStartsHeadlessAndExitsCleanly()
    {
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(TAVOLIN_APP_BINARY), {QStringLiteral("--quit-after"), QStringLiteral("300")});
        QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));
        QVERIFY(app.waitForFinished(60000));
        const QByteArray errors = app.readAllStandardError();
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QVERIFY2(app.exitCode() == 0, errors.constData());
        QVERIFY2(!errors.contains("qrc:/"), errors.constData());
    }
};

QTEST_MAIN(AppStartupTest)
#include "tst_AppStartup.moc"
