#include "app/SingleInstance.h"
#include "auth/AuthTestSupport.h"

#include <QLocalSocket>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// One start of a race, as its own process:
//     tests_auth SingleInstanceRaceStart <socket path>
// It says "ready", reads the moment to start at (ms since the epoch) from
// stdin, spins until then so that both starts call listen() together, and
// then says "primary" (and "received" once the other start handed over) or
// "secondary handed-over" / "secondary hand-over-failed".
int raceStart(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    QTextStream in(stdin);
    const qint64 startAt = in.readLine().toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < startAt) {
        // Spinning, not sleeping: both starts leave within microseconds.
    }
    SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    if (!instance.listen()) {
        out << (instance.handOver(QString(), 10000) ? "secondary handed-over" : "secondary hand-over-failed")
            << Qt::endl;
        return 0;
    }
    out << "primary" << Qt::endl;
    QObject::connect(&instance, &SingleInstance::urlReceived, &app, [&app, &out] {
        out << "received" << Qt::endl;
        app.quit();
    });
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    return app.exec();
}

[[maybe_unused]] const bool raceStartRegistered = TestRegistry::add("SingleInstanceRaceStart", &raceStart);

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void socketLivesInTheRuntimeFolder()
    {
        QTemporaryDir runtime;
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString path = SingleInstance::defaultSocketPath();
        qputenv("XDG_RUNTIME_DIR", saved);
        QCOMPARE(path, runtime.filePath(QStringLiteral("io.tavolin.Tavolin.sock")));
    }

    void secondStartHandsItsUrlToTheFirst()
    {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("io.tavolin.Tavolin.sock"));
        SingleInstance first(path);
        QVERIFY(first.listen());
        QVERIFY(first.isListening());
        // The socket is the user's alone.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(path).permissions() & others, QFile::Permissions());

        SingleInstance second(path);
        QVERIFY(!second.listen());

        QSignalSpy received(&first, &SingleInstance::urlReceived);
        const QString url = QStringLiteral("tavolin://callback?code=abc%2B1&state=0F3C2A9E-1111-4222-8333-944445555666");
        // The second process blocks while it hands over; here it runs on its own thread.
        QFuture<bool> handedOver = QtConcurrent::run([&second, url] { return second.handOver(url); });
        QTRY_VERIFY(handedOver.isFinished());
        QVERIFY(handedOver.result());
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toString(), url);

        // A start without a URL is handed over as an empty one.
        handedOver = QtConcurrent::run([&second] { return second.handOver(QString()); });
        QTRY_VERIFY(handedOver.isFinished());
        QVERIFY(handedOver.result());
        QTRY_COMPARE(received.count(), 2);
        QCOMPARE(received.last().first().toString(), QString());
    }

    // A callback over 16 KB is refused whole, however it arrives; the
    // sign-in it was meant for stays pending and takes the next callback.
    void oversizedHandOversAreRefusedWhole_data()
    {
        QTest::addColumn<int>("urlBytes");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<bool>("accepted");
        const int limit = int(SingleInstance::maxMessageBytes);
        QTest::newRow("just under") << limit << 1 << true;
        QTest::newRow("just over in one write") << limit + 1 << 1 << false;
        QTest::newRow("over in pieces") << 3 * limit << 7 << false;
        QTest::newRow("short in pieces") << 200 << 4 << true;
    }

    void oversizedHandOversAreRefusedWhole()
    {
        QFETCH(int, urlBytes);
        QFETCH(int, pieces);
        QFETCH(bool, accepted);
        QTemporaryDir runtime;
        SingleInstance first(runtime.filePath(QStringLiteral("io.tavolin.Tavolin.sock")));
        QVERIFY(first.listen());
        AuthFixture fixture;
        OAuthManager &manager = fixture.make();
        fixture.useScriptedSessions();
        manager.startAuthorization();
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        connect(&first, &SingleInstance::urlReceived, &manager, &OAuthManager::handleOpenURL);

        const QString callback = QStringLiteral("tavolin://callback?code=abc&state=") + fixture.lastSession->state();
        QByteArray message = callback.toUtf8() + "&pad=";
        message += QByteArray(urlBytes - message.size(), 'x');
        QCOMPARE(message.size(), urlBytes);
        message += '\n';

        QLocalSocket client;
        client.connectToServer(first.socketPath());
        QVERIFY(client.waitForConnected(2000));
        const qsizetype step = (message.size() + pieces - 1) / pieces;
        for (qsizetype at = 0; at < message.size(); at += step) {
            client.write(message.mid(at, step));
            client.flush();
            QTest::qWait(20); // apart, so that the pieces arrive as reads of their own
        }
        QTRY_VERIFY_WITH_TIMEOUT(client.canReadLine() || client.state() == QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(client.readLine().trimmed() == "ok", accepted);
        QCOMPARE(received.count(), accepted ? 1 : 0);
        if (accepted) {
            QCOMPARE(received.first().first().toString().toUtf8().size(), urlBytes);
            QTRY_VERIFY(manager.authState().kind() != AuthStateKind::Authenticating); // the code went to the exchange
            return;
        }
        // Refused: the sign-in still waits, and its own callback completes it.
        QCOMPARE(manager.authState(), AuthState::authenticating());
        SingleInstance second(first.socketPath());
        QFuture<bool> handedOver = QtConcurrent::run([&second, callback] { return second.handOver(callback); });
        QTRY_VERIFY(handedOver.isFinished());
        QVERIFY(handedOver.result());
        QTRY_COMPARE(received.count(), 1);
        QTRY_VERIFY(manager.authState().kind() != AuthStateKind::Authenticating);
    }

    // Two starts at the same moment: exactly one becomes the primary, and
    // the other hands over to it (its socket is the live one). Without the
    // lock both found no socket, and the second removed the first's. A few
    // rounds, as the moment of each start is the system's to choose.
    void twoStartsAtOnceMakeOnePrimary()
    {
        for (int round = 0; round < 8; ++round) {
            QTemporaryDir runtime;
            const QString socket = runtime.filePath(QStringLiteral("io.tavolin.Tavolin.sock"));
            QProcess starts[2];
            for (QProcess &start : starts) {
                start.start(QCoreApplication::applicationFilePath(), {QStringLiteral("SingleInstanceRaceStart"), socket});
                QVERIFY2(start.waitForStarted(10000), qPrintable(start.errorString()));
            }
            for (QProcess &start : starts) {
                QTRY_VERIFY_WITH_TIMEOUT(start.canReadLine(), 30000);
                QCOMPARE(start.readLine().trimmed(), QByteArray("ready"));
            }
            const QByteArray startAt = QByteArray::number(QDateTime::currentMSecsSinceEpoch() + 100) + '\n';
            for (QProcess &start : starts) {
                start.write(startAt);
                QVERIFY(start.waitForBytesWritten(10000));
            }
            QStringList said;
            for (QProcess &start : starts) {
                QVERIFY(start.waitForFinished(30000));
                QCOMPARE(start.exitCode(), 0);
                said += QString::fromUtf8(start.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            }
            said.sort();
            QVERIFY2(said == (QStringList{QStringLiteral("primary"), QStringLiteral("received"),
                                          QStringLiteral("secondary handed-over")}),
                     qPrintable(QStringLiteral("round %1: ").arg(round) + said.join(QStringLiteral(", "))));
        }
    }

    // The lock of a start that ended (or crashed) does not hold the next one back.
    void lockOfAnEndedStartIsTakenOver()
    {
        QTemporaryDir runtime;
        const QString socket = runtime.filePath(QStringLiteral("io.tavolin.Tavolin.sock"));
        {
            SingleInstance first(socket);
            QVERIFY(first.listen());
            QCOMPARE(first.lockPath(), runtime.filePath(QStringLiteral("io.tavolin.Tavolin.lock")));
            QVERIFY(QFile::exists(first.lockPath()));
            SingleInstance second(socket);
            QVERIFY(!second.listen());
        }
        QVERIFY(!QFile::exists(runtime.filePath(QStringLiteral("io.tavolin.Tavolin.lock"))));
        // A lock left by a process that is gone.
        {
            QFile leftover(runtime.filePath(QStringLiteral("io.tavolin.Tavolin.lock")));
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.write("999999999\ntavolin\n\n");
        }
        SingleInstance next(socket);
        QVERIFY(next.listen());
        QVERIFY(next.isListening());
    }

    void socketOfACrashedInstanceIsReplaced()
    {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("io.tavolin.Tavolin.sock"));
        {
            QFile leftover(path);
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        }
        SingleInstance instance(path);
        QVERIFY(instance.listen());
        QVERIFY(instance.isListening());
    }

    void nobodyListeningMeansNoHandOver()
    {
        QTemporaryDir runtime;
        SingleInstance lonely(runtime.filePath(QStringLiteral("nobody.sock")));
        QVERIFY(!lonely.handOver(QStringLiteral("tavolin://callback?code=1"), 500));
    }

    void secondTavolinProcessHandsOverAndExits()
    {
        QTemporaryDir runtime;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        SingleInstance first(runtime.filePath(QStringLiteral("io.tavolin.Tavolin.sock")));
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::urlReceived);

        const QString url = QStringLiteral("tavolin://callback?code=xyz&state=ABC");
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(TAVOLIN_APP_BINARY), {url, QStringLiteral("--quit-after"), QStringLiteral("20000")});
        QVERIFY2(second.waitForStarted(10000), qPrintable(second.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardOutput().contains("Tavolin is already running: its window was raised."));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toString(), url);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_SingleInstance.moc"
