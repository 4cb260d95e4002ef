// The sign-in record in the desktop's keyring, against a real Secret
// Service: gnome-keyring-daemon on a D-Bus session bus of the test's own,
// with a login keyring unlocked by an empty password, as a desktop-less CI
// machine (root, no display) can run it. The bus starts no services by
// itself, so before the keyring is started it is a session without any
// Secret Service. Nothing here reaches the user's own session bus or
// keyring: the bus address is set before anything speaks D-Bus.
//
// The functions run in their order: the first runs before the keyring
// daemon is there.
#include "auth/SecretKeyring.h"
#include "auth/TokenStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <memory>

namespace {

const QString keyringService = QStringLiteral("io.tavolin.Tavolin.test");

QStringList s_authLog;

void recordAuthLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "io.tavolin.Tavolin.auth")
        s_authLog.append(message);
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << message << Qt::endl;
}

std::unique_ptr<SecretKeyring> keyringFor(const QString &key)
{
    return std::make_unique<SecretKeyring>(keyringService, key);
}

} // namespace

class KeyringTokenStoreTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QProcess m_bus;
    bool m_keyringStarted = false;

    QString home(const QString &path) const { return m_home.filePath(path); }

    QProcessEnvironment daemonEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")));
        environment.insert(QStringLiteral("HOME"), home(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home(QStringLiteral("home/data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home(QStringLiteral("home/config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home(QStringLiteral("home/cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home(QStringLiteral("run")));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return environment;
    }

    // gnome-keyring-daemon on the test's bus, its login keyring made (or
    // unlocked) with an empty password read from stdin; waits until it
    // answers.
    void startKeyring()
    {
        if (m_keyringStarted)
            return;
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        QVERIFY2(!daemon.isEmpty(), "gnome-keyring-daemon is missing: scripts/install-deps installs it");
        QProcess unlock;
        unlock.setProcessEnvironment(daemonEnvironment());
        unlock.start(daemon, {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        QVERIFY2(unlock.waitForStarted(10000), qPrintable(unlock.errorString()));
        unlock.write("\n");
        unlock.closeWriteChannel();
        // It forks the daemon and ends.
        QVERIFY(unlock.waitForFinished(30000));
        QVERIFY2(unlock.exitCode() == 0, unlock.readAllStandardError().constData());
        m_keyringStarted = true;
        SecretKeyring probe(keyringService, QStringLiteral("probe"));
        QTRY_VERIFY_WITH_TIMEOUT(probe.read(std::chrono::seconds(5)).outcome
                                     != SecretKeyring::Reading::Outcome::Unavailable,
                                 30000);
    }

    // The record as the keyring holds it, read by a keyring of its own.
    static std::optional<QJsonObject> inKeyring(const QString &key)
    {
        SecretKeyring keyring(keyringService, key);
        const SecretKeyring::Reading reading = keyring.read(std::chrono::seconds(10));
        if (reading.outcome != SecretKeyring::Reading::Outcome::Found)
            return std::nullopt;
        return QJsonDocument::fromJson(reading.data).object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(QDir().mkpath(home(QStringLiteral("home/data"))));
        QVERIFY(QDir().mkpath(home(QStringLiteral("run"))));
        QFile::setPermissions(home(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        QVERIFY2(!busDaemon.isEmpty(), "dbus-daemon is missing: scripts/install-deps installs it");
        // A session bus that starts no services: no Secret Service answers
        // on it until the test starts one.
        const QString config = home(QStringLiteral("session.conf"));
        {
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral(
                           "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>unix:path=%1</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n")
                           .arg(home(QStringLiteral("bus")))
                           .toUtf8());
        }
        m_bus.start(busDaemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        QVERIFY2(m_bus.waitForStarted(10000), qPrintable(m_bus.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(address.startsWith("unix:"));
        // Before anything in this process speaks D-Bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        qInstallMessageHandler(recordAuthLog);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(nullptr);
        // The keyring daemon ends with its bus.
        m_bus.terminate();
        m_bus.waitForFinished(10000);
    }

    // No Secret Service answers: the record stays in the 0600 file, and the
    // log says so once.
    void withoutASecretServiceTheFileKeepsTheRecord()
    {
        QVERIFY(!m_keyringStarted);
        QTemporaryDir dir;
        s_authLog.clear();
        {
            TokenStore store(dir.path(), keyringFor(QStringLiteral("no-service")));
            QCOMPARE(store.load(), TokenStore::AuthData{});
            QCOMPARE(store.storage(), TokenStore::Storage::File);
            store.saveTokens(QStringLiteral("access-1"), QStringLiteral("refresh-1"), 3600);
            store.saveSite(QStringLiteral("cloud-1"), QStringLiteral("https://example.atlassian.net"));
        }
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("auth.dat"))).permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        TokenStore again(dir.path(), keyringFor(QStringLiteral("no-service")));
        QCOMPARE(again.load().refreshToken, std::optional<QString>(QStringLiteral("refresh-1")));
        const qsizetype said = std::count_if(s_authLog.cbegin(), s_authLog.cend(), [](const QString &line) {
            return line.startsWith(QLatin1String("No keyring (Secret Service) answered"));
        });
        QCOMPARE(said, 2); // once for each of the two starts, not for each save
        QVERIFY(s_authLog.filter(QStringLiteral("kept in ") + dir.filePath(QStringLiteral("auth.dat"))).size() >= 1);
    }

    // With a Secret Service the record lives there and no file is written;
    // a sign-out removes it from the keyring.
    void theKeyringKeepsTheRecordAndNoFile()
    {
        startKeyring();
        if (QTest::currentTestFailed())
            return;
        const QString key = QStringLiteral("kept");
        QTemporaryDir dir;
        {
            TokenStore store(dir.path(), keyringFor(key));
            QCOMPARE(store.load(), TokenStore::AuthData{});
            QCOMPARE(store.storage(), TokenStore::Storage::Keyring);
            store.saveTokens(QStringLiteral("access-1"), QStringLiteral("refresh-1"), 3600);
            store.saveSite(QStringLiteral("cloud-1"), QStringLiteral("https://example.atlassian.net"));
            store.saveScopeHash(QStringLiteral("read:jira-work"));
        } // waits for the keyring's writes
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("auth.dat"))));
        const std::optional<QJsonObject> stored = inKeyring(key);
        QVERIFY(stored);
        QCOMPARE(stored->value(QStringLiteral("refreshToken")).toString(), QStringLiteral("refresh-1"));
        QCOMPARE(stored->value(QStringLiteral("cloudId")).toString(), QStringLiteral("cloud-1"));

        {
            TokenStore next(dir.path(), keyringFor(key));
            const TokenStore::AuthData record = next.load();
            QCOMPARE(record.accessToken, std::optional<QString>(QStringLiteral("access-1")));
            QCOMPARE(record.siteUrl, std::optional<QString>(QStringLiteral("https://example.atlassian.net")));
            next.clearAll();
        }
        QVERIFY(!inKeyring(key));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("auth.dat"))));
        TokenStore afterSignOut(dir.path(), keyringFor(key));
        QCOMPARE(afterSignOut.load(), TokenStore::AuthData{});
    }

    // A file left by a start without a keyring moves into the keyring at
    // the next start with one, and the file goes.
    void aFileMovesIntoTheKeyring()
    {
        startKeyring();
        if (QTest::currentTestFailed())
            return;
        const QString key = QStringLiteral("moved");
        QTemporaryDir dir;
        {
            TokenStore fileOnly(dir.path());
            fileOnly.saveTokens(QStringLiteral("access-2"), QStringLiteral("refresh-2"), 3600);
            fileOnly.saveSite(QStringLiteral("cloud-2"), QStringLiteral("https://moved.atlassian.net"));
        }
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("auth.dat"))));
        {
            TokenStore store(dir.path(), keyringFor(key));
            QCOMPARE(store.load().refreshToken, std::optional<QString>(QStringLiteral("refresh-2")));
            QCOMPARE(store.storage(), TokenStore::Storage::Keyring);
        }
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("auth.dat"))));
        const std::optional<QJsonObject> stored = inKeyring(key);
        QVERIFY(stored);
        QCOMPARE(stored->value(QStringLiteral("refreshToken")).toString(), QStringLiteral("refresh-2"));
        TokenStore next(dir.path(), keyringFor(key));
        QCOMPARE(next.load().cloudId, std::optional<QString>(QStringLiteral("cloud-2")));
    }

    // A damaged file beside a keyring is set aside and said; the keyring's
    // own record (none here) decides the session.
    void aDamagedFileBesideTheKeyringIsSetAside()
    {
        startKeyring();
        if (QTest::currentTestFailed())
            return;
        QTemporaryDir dir;
        {
            QFile file(dir.filePath(QStringLiteral("auth.dat")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x13\x37 garbage");
        }
        TokenStore store(dir.path(), keyringFor(QStringLiteral("damaged")));
        QCOMPARE(store.load(), TokenStore::AuthData{});
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("auth.dat"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("auth.dat.damaged"))));
        QCOMPARE(store.readProblem(),
                 QStringLiteral("Your saved sign-in couldn't be read, so please sign in again; the damaged file was "
                                "kept as %1.")
                     .arg(dir.filePath(QStringLiteral("auth.dat.damaged"))));
    }

    // A start whose keyring does not answer (an unlock prompt dismissed,
    // no Secret Service yet) keeps a new sign-in in the file; signing out
    // there forgets it, and the record an earlier start left in the keyring
    // too: no later start, with the keyring answering or not, signs back in.
    void aSignOutWithoutTheKeyringForgetsItsRecordToo_data()
    {
        QTest::addColumn<QList<bool>>("laterStartsAnswer");
        QTest::newRow("the next start has the keyring") << QList<bool>{true, true};
        QTest::newRow("the next start neither") << QList<bool>{false, true, true};
    }

    void aSignOutWithoutTheKeyringForgetsItsRecordToo()
    {
        QFETCH(QList<bool>, laterStartsAnswer);
        startKeyring();
        if (QTest::currentTestFailed())
            return;
        const QString key = QStringLiteral("signed-out-%1").arg(laterStartsAnswer.size());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("auth.dat"));
        // A start that waits no time for the keyring finds none answering.
        const auto startWith = [&](bool keyringAnswers) {
            auto store = std::make_unique<TokenStore>(dir.path(), keyringFor(key));
            if (!keyringAnswers)
                store->setKeyringLimits(std::chrono::milliseconds(0), std::chrono::seconds(10));
            return store;
        };
        {
            auto first = startWith(true);
            first->saveTokens(QStringLiteral("access-1"), QStringLiteral("refresh-1"), 3600);
            first->saveSite(QStringLiteral("cloud-1"), QStringLiteral("https://first.atlassian.net"));
            QCOMPARE(first->storage(), TokenStore::Storage::Keyring);
        }
        QVERIFY(inKeyring(key));
        {
            auto second = startWith(false);
            QCOMPARE(second->storage(), TokenStore::Storage::File);
            QCOMPARE(second->load(), TokenStore::AuthData{});
            second->saveTokens(QStringLiteral("access-2"), QStringLiteral("refresh-2"), 3600);
            second->saveSite(QStringLiteral("cloud-2"), QStringLiteral("https://second.atlassian.net"));
            QVERIFY(QFile::exists(path));
            second->clearAll();
            QCOMPARE(second->load(), TokenStore::AuthData{});
        }
        for (const bool answers : laterStartsAnswer) {
            auto later = startWith(answers);
            QCOMPARE(later->storage(), answers ? TokenStore::Storage::Keyring : TokenStore::Storage::File);
            QCOMPARE(later->load(), TokenStore::AuthData{});
        }
        // The keyring's record and the mark are gone once a start had the keyring.
        QVERIFY(!inKeyring(key));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(KeyringTokenStoreTest)
#include "tst_KeyringTokenStore.moc"
