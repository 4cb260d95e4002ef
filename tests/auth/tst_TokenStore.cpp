#include "auth/TokenStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using AuthData = TokenStore::AuthData;

namespace {

// Owner, group and other bits, as a mode would show them.
QFile::Permissions modeOf(const QString &path)
{
    const QFile::Permissions mask = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                                    | QFile::ExeOther;
    return QFileInfo(path).permissions() & mask;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TokenStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void missingFileIsTheEmptyRecord()
    {
        QTemporaryDir dir;
        TokenStore store(dir.path());
        QCOMPARE(store.load(), AuthData{});
        QVERIFY(store.isTokenExpired(0));
        QVERIFY(store.isTokenExpired(-1e9));
        QVERIFY(!store.clearIfScopesChanged(QStringLiteral("read:jira-work")));
        QVERIFY(!QFile::exists(store.storagePath()));
    }

    void readsTheFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("hasAccessToken");
        QTest::addColumn<bool>("hasExpiry");
        QTest::addColumn<QString>("cloudId");

        QTest::newRow("all fields")
            << QByteArray("{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"expiresAt\":1700000000.5,\"cloudId\":\"c1\",\"siteUrl\":\"https://x.atlassian.net\",\"scopeHash\":\"0123456789abcdef\"}")
            << true << true << QStringLiteral("c1");
        QTest::newRow("extra key ignored")
            << QByteArray("{\"accessToken\":\"a\",\"unknown\":[1,2],\"cloudId\":\"c2\"}") << true << false
            << QStringLiteral("c2");
        QTest::newRow("expiresAt null is no expiry")
            << QByteArray("{\"accessToken\":\"a\",\"expiresAt\":null}") << true << false << QString();
        QTest::newRow("expiresAt as text makes the file unreadable")
            << QByteArray("{\"accessToken\":\"a\",\"expiresAt\":\"1700000000\",\"cloudId\":\"c\"}") << false << false
            << QString();
        QTest::newRow("token as number makes the file unreadable")
            << QByteArray("{\"accessToken\":42,\"cloudId\":\"c\"}") << false << false << QString();
        QTest::newRow("not JSON") << QByteArray("accessToken=a") << false << false << QString();
        QTest::newRow("top-level array") << QByteArray("[]") << false << false << QString();
    }

    void readsTheFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, hasAccessToken);
        QFETCH(bool, hasExpiry);
        QFETCH(QString, cloudId);

        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("auth.dat")), file);
        TokenStore store(dir.path());
        const AuthData data = store.load();
        QCOMPARE(data.accessToken.has_value(), hasAccessToken);
        QCOMPARE(data.expiresAt.has_value(), hasExpiry);
        QCOMPARE(data.cloudId.value_or(QString()), cloudId);
        if (!hasExpiry)
            QVERIFY(store.isTokenExpired(300));
        // A file that can't be read as a record is set aside beside it, as
        // it was, and said once; a readable one stays where it is.
        const QString aside = store.storagePath() + QStringLiteral(".damaged");
        QCOMPARE(QFile::exists(store.storagePath()), hasAccessToken);
        QCOMPARE(QFile::exists(aside), !hasAccessToken);
        if (hasAccessToken) {
            QCOMPARE(store.readProblem(), QString());
        } else {
            QCOMPARE(store.readProblem(),
                     QStringLiteral("Your saved sign-in couldn't be read, so please sign in again; the damaged file "
                                    "was kept as %1.")
                         .arg(aside));
            QFile kept(aside);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), file);
        }
    }

    // A second damaged file does not replace the first one set aside.
    void damagedFilesAreKeptSideBySide()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("auth.dat"));
        for (const QByteArray &garbage : {QByteArray("first"), QByteArray("second")}) {
            writeFile(path, garbage);
            TokenStore store(dir.path());
            QCOMPARE(store.load(), AuthData{});
        }
        QFile first(path + QStringLiteral(".damaged"));
        QFile second(path + QStringLiteral(".damaged-2"));
        QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), QByteArray("first"));
        QCOMPARE(second.readAll(), QByteArray("second"));
    }

    void saveRewritesTheWholeRecord()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("auth.dat")), "{\"accessToken\":\"a\",\"extra\":true,\"scopeHash\":\"h\"}");
        TokenStore store(dir.path());
        store.saveSite(QStringLiteral("cloud"), QStringLiteral("https://site.example"));
        store.saveTokens(QStringLiteral("access2"), QStringLiteral("refresh2"), 3600);

        const QJsonObject json = readJson(store.storagePath());
        QVERIFY(!json.contains(QLatin1String("extra")));
        QCOMPARE(json.value(QLatin1String("accessToken")).toString(), QStringLiteral("access2"));
        QCOMPARE(json.value(QLatin1String("refreshToken")).toString(), QStringLiteral("refresh2"));
        QCOMPARE(json.value(QLatin1String("cloudId")).toString(), QStringLiteral("cloud"));
        QCOMPARE(json.value(QLatin1String("siteUrl")).toString(), QStringLiteral("https://site.example"));
        QCOMPARE(json.value(QLatin1String("scopeHash")).toString(), QStringLiteral("h"));
        QVERIFY(json.value(QLatin1String("expiresAt")).isDouble());

        // A new store in the same folder reads back the same record.
        TokenStore again(dir.path());
        QCOMPARE(again.load(), store.load());
    }

    void clearAllForgetsTheRecordForTheRestOfTheRun()
    {
        QTemporaryDir dir;
        TokenStore store(dir.path());
        store.saveTokens(QStringLiteral("a"), QStringLiteral("r"), 3600);
        store.saveScopeHash(QStringLiteral("scope"));
        store.clearAll();
        QVERIFY(!QFile::exists(store.storagePath()));
        QCOMPARE(store.load(), AuthData{});

        // Whatever lands on disk later (a deletion that failed, another
        // process) is not read again in this run.
        writeFile(store.storagePath(), "{\"accessToken\":\"stale\"}");
        QCOMPARE(store.load(), AuthData{});

        store.saveSite(QStringLiteral("c"), QStringLiteral("https://s"));
        const QJsonObject json = readJson(store.storagePath());
        QCOMPARE(json.keys(), (QStringList{QStringLiteral("cloudId"), QStringLiteral("siteUrl")}));
    }

    void expiryBoundary()
    {
        QTemporaryDir dir;
        TokenStore store(dir.path());
        double now = 1700000000.25;
        store.setClock([&now] { return now; });

        store.saveTokens(QStringLiteral("a"), QStringLiteral("r"), 3600);
        QCOMPARE(*store.load().expiresAt, 1700003600.25);
        QVERIFY(!store.isTokenExpired(300));
        now += 3299.5;
        QVERIFY(!store.isTokenExpired(300));
        now += 0.5; // now + margin == expiry: expired
        QVERIFY(store.isTokenExpired(300));
        QVERIFY(!store.isTokenExpired(299));

        store.saveTokens(QStringLiteral("a"), QStringLiteral("r"), 0);
        QVERIFY(store.isTokenExpired(0));
    }

    void scopeHash()
    {
        QCOMPARE(TokenStore::scopeHash(QStringLiteral("abc")), QStringLiteral("ba7816bf8f01cfea"));
        const QString hash = TokenStore::scopeHash(QStringLiteral("read:jira-work offline_access"));
        QCOMPARE(hash.size(), 16);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(hash).hasMatch());
    }

    void clearIfScopesChanged_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("cleared");

        const QString current = QStringLiteral("read:jira-work offline_access");
        const QByteArray hash = TokenStore::scopeHash(current).toLatin1();
        QTest::newRow("same hash kept") << QByteArray("{\"accessToken\":\"a\",\"scopeHash\":\"" + hash + "\"}")
                                        << false;
        QTest::newRow("no hash cleared") << QByteArray("{\"accessToken\":\"a\",\"cloudId\":\"c\"}") << true;
        QTest::newRow("one more scope cleared")
            << QByteArray("{\"accessToken\":\"a\",\"scopeHash\":\""
                          + TokenStore::scopeHash(current + QStringLiteral(" write:jira-work")).toLatin1() + "\"}")
            << true;
        QTest::newRow("hash compared case-sensitively")
            << QByteArray("{\"accessToken\":\"a\",\"scopeHash\":\"" + hash.toUpper() + "\"}") << true;
        QTest::newRow("no access token: nothing to clear")
            << QByteArray("{\"refreshToken\":\"r\",\"cloudId\":\"c\"}") << false;
    }

    void clearIfScopesChanged()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, cleared);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("auth.dat")), file);
        TokenStore store(dir.path());
        QCOMPARE(store.clearIfScopesChanged(QStringLiteral("read:jira-work offline_access")), cleared);
        QCOMPARE(QFile::exists(store.storagePath()), !cleared);
        QCOMPARE(store.load() == AuthData{}, cleared);
    }

    void fileIsUserOnlyInAUserOnlyFolder()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data/io.tavolin.Tavolin"));
        TokenStore store(folder);
        store.saveTokens(QStringLiteral("secret"), QStringLiteral("r"), 60);
        QCOMPARE(modeOf(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(modeOf(store.storagePath()), QFile::ReadOwner | QFile::WriteOwner);

        // A folder left wider by something else is narrowed; a rewrite keeps 0600.
        QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadGroup | QFile::ReadOther
                                          | QFile::ExeGroup | QFile::ExeOther);
        QFile::setPermissions(store.storagePath(), QFile::permissions(store.storagePath()) | QFile::ReadOther);
        TokenStore again(folder);
        again.saveSite(QStringLiteral("c"), QStringLiteral("https://s"));
        QCOMPARE(modeOf(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(modeOf(again.storagePath()), QFile::ReadOwner | QFile::WriteOwner);
    }

    void writeFailureReachesTheCallerButTheRecordIsKept()
    {
        QTemporaryDir dir;
        const QString blocked = dir.filePath(QStringLiteral("not-a-folder"));
        writeFile(blocked, "x");
        TokenStore store(blocked);
        QVERIFY_THROWS_EXCEPTION(TokenStore::WriteError,
                                 store.saveTokens(QStringLiteral("a"), QStringLiteral("r"), 60));
        QCOMPARE(store.load().accessToken.value_or(QString()), QStringLiteral("a"));
        store.saveScopeHash(QStringLiteral("s")); // drops the error silently
        QVERIFY(store.load().scopeHash.has_value());
    }

    void defaultFolderIsNamedAfterTheIdentifier()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                 + QStringLiteral("/io.tavolin.Tavolin");
        QCOMPARE(TokenStore::defaultDirectory(), expected);
        TokenStore store;
        QCOMPARE(store.storagePath(), expected + QStringLiteral("/auth.dat"));
        QVERIFY(QFileInfo(expected).isDir());
        QDir(expected).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TokenStoreTest)
#include "tst_TokenStore.moc"
