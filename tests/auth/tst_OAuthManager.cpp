// The sign-in manager's parts that need no server: PKCE, the authorize URL,
// the state check of callbacks, the state machine and sign-out.
#include "auth/AuthTestSupport.h"
#include "auth/CloudSiteListModel.h"
#include "auth/OAuthCallback.h"
#include "auth/OAuthError.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QCoro/QCoroTask>

namespace {

// Puts a stored sign-in record in place before a manager is made over the same folder. QVERIFY
// only returns from this helper, so after a failed open the calling test is marked as failed but
// still runs on without the file. The QFile closes as it goes out of scope, so the bytes are
// written out before the caller continues.
void writeRecord(const QString &path, const QByteArray &json)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
}

} // namespace

// Tests that need a manager build their own AuthFixture, so no record, session or analytics event
// carries over between tests or data rows. Qt Test pairs a slot with the one named like it plus
// "_data" and runs it once per row, so the two names must be changed together.
class OAuthManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void verifierAndChallenge()
    {
        // Both values are 43 characters: 32 bytes are 256 bits, and at 6 bits per base64url
        // character that takes 43 characters once the "=" padding is dropped. The challenge has
        // this length for any verifier, because a SHA-256 digest is 32 bytes.
        const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString verifier = OAuthManager::generateCodeVerifier();
            QVERIFY2(shape.match(verifier).hasMatch(), qPrintable(verifier));
            QVERIFY2(shape.match(OAuthManager::codeChallenge(verifier)).hasMatch(), qPrintable(verifier));
            seen.insert(verifier);
        }
        // The set drops duplicates, so a size of 50 means that no verifier came up twice in the 50
        // draws.
        QCOMPARE(seen.size(), 50);
        // The published SHA-256 vector for "abc" (ba7816bf...15ad), base64url without "=".
        QCOMPARE(OAuthManager::codeChallenge(QStringLiteral("abc")),
                 QStringLiteral("ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0"));
    }

    void authorizeUrlHasItsNineItemsInOrder()
    {
        AuthFixture fixture(QUrl(QStringLiteral("https://auth.example.com")), QStringLiteral("id+with&odd=chars"));
        // The fixture gives both addresses the same value. Setting them apart shows that the
        // audience comes from the gateway's host while the URL itself goes to the auth host. It
        // has to happen before make(), which hands the configuration on.
        fixture.configuration.gatewayBaseUrl = QUrl(QStringLiteral("https://api.example.com"));
        OAuthManager &manager = fixture.make();
        // A fixed challenge and state make the whole URL predictable, so it can be compared as one
        // string.
        const QUrl url = manager.authorizationURL(QStringLiteral("CHALLENGE"),
                                                  QStringLiteral("0F3C2A9E-1111-4222-8333-944445555666"));
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("auth.example.com"));
        QCOMPARE(url.path(), QStringLiteral("/authorize"));

        // The query is compared as text because the order and the escaping both matter. In the
        // client id, "+" becomes %2B, "&" becomes %26 and "=" becomes %3D; left raw, "&" would end
        // the item early. Scopes are separated by %20 rather than "+", and the redirect address
        // keeps its "://" unescaped.
        const QString expected =
            QStringLiteral("audience=api.example.com&client_id=id%2Bwith%26odd%3Dchars&scope=")
            + QStringList{QStringLiteral("read:jira-work"), QStringLiteral("write:jira-work"),
                          QStringLiteral("read:jira-user"), QStringLiteral("read:issue-details:jira"),
                          QStringLiteral("read:project:jira"), QStringLiteral("read:jql:jira"),
                          QStringLiteral("read:board-scope.admin:jira-software"),
                          QStringLiteral("read:board-scope:jira-software"),
                          QStringLiteral("read:issue:jira-software"), QStringLiteral("read:sprint:jira-software"),
                          QStringLiteral("write:issue:jira-software"), QStringLiteral("offline_access")}
                  .join(QStringLiteral("%20"))
            + QStringLiteral("&redirect_uri=tavolin://callback&state=0F3C2A9E-1111-4222-8333-944445555666"
                             "&response_type=code&prompt=consent&code_challenge=CHALLENGE"
                             "&code_challenge_method=S256");
        // FullyEncoded keeps the percent escapes; a decoding format could hide a wrong one.
        QCOMPARE(url.query(QUrl::FullyEncoded), expected);
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded),
                 QStringLiteral("id+with&odd=chars"));
    }

    void startStoresStateAndVerifierForThisSignIn()
    {
        AuthFixture fixture;
        OAuthManager &manager = fixture.make();
        // This must follow make(), since it sets the factory on the manager that make() creates,
        // and must come before startAuthorization(), so that the sign-in gets a scripted session
        // instead of a real one.
        fixture.useScriptedSessions();
        manager.startAuthorization();
        QCOMPARE(manager.authState().kind(), AuthStateKind::Authenticating);
        // Ends the test here if no session was made, as the lines below dereference the pointer.
        QVERIFY(fixture.lastSession);
        QCOMPARE(fixture.lastSession->scheme, QStringLiteral("tavolin"));
        const QString state = fixture.lastSession->state();
        // The state is a UUID in capitals, grouped 8-4-4-4-12, without braces.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                     .match(state)
                     .hasMatch(),
                 qPrintable(state));
        // A second sign-in draws a new state.
        manager.startAuthorization();
        // The factory overwrites lastSession, so this reads the second session. The first state
        // was copied into a string, so the comparison does not need the first session to be alive
        // still.
        QVERIFY(fixture.lastSession->state() != state);
    }

    void placeholderCredentialsAreNotConfigured()
    {
        AuthFixture fixture(QUrl(QStringLiteral("https://auth.example.com")), QStringLiteral("YOUR_CLIENT_ID"));
        OAuthManager &manager = fixture.make();
        fixture.useScriptedSessions();
        manager.startAuthorization();
        QCOMPARE(manager.authState(), AuthState::error(QStringLiteral("OAuth credentials not configured")));
        // The refusal comes before a session is created, so the factory was not called and the
        // pointer is still null.
        QVERIFY(!fixture.lastSession);
    }

    void callbacksThatDoNotBelongToTheSignInAreIgnored_data()
    {
        QTest::addColumn<QString>("query");
        // This value has the shape of a real state, so only comparing it with the stored one can
        // reject it.
        QTest::newRow("wrong state") << QStringLiteral("code=abc&state=00000000-0000-0000-0000-000000000000");
        QTest::newRow("missing state") << QStringLiteral("code=abc");
        QTest::newRow("state without value") << QStringLiteral("code=abc&state");
        // A null string makes the test leave out the "?" as well, giving the bare callback
        // address.
        QTest::newRow("no query") << QString();
        // An error needs the right state just as a code does; otherwise a stray redirect could end
        // a sign-in that is still running.
        QTest::newRow("error with wrong state") << QStringLiteral("error=access_denied&state=X");
    }

    void callbacksThatDoNotBelongToTheSignInAreIgnored()
    {
        QFETCH(QString, query);
        AuthFixture fixture;
        OAuthManager &manager = fixture.make();
        fixture.useScriptedSessions();
        manager.startAuthorization();
        const QString state = fixture.lastSession->state();

        // The spy is made after the start, so the change to Authenticating is not counted.
        QSignalSpy changes(&manager, &OAuthManager::authStateChanged);
        manager.handleOpenURL(QStringLiteral("tavolin://callback") + (query.isNull() ? QString() : QLatin1Char('?') + query));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(manager.authState().kind(), AuthStateKind::Authenticating);

        // The sign-in in progress still accepts its own callback.
        manager.handleOpenURL(QStringLiteral("tavolin://callback?error=access_denied&state=") + state);
        // Reaching LoggedOut shows that the ignored callback did not use up the stored state.
        QCOMPARE(manager.authState().kind(), AuthStateKind::LoggedOut);
    }

    void callbackWithoutSignInInProgressLeavesTheSessionAlone()
    {
        AuthFixture fixture;
        // The record is written before make() because the manager takes its starting state from
        // it. The hash must be that of the current scopes: with another one the manager starts
        // signed out.
        writeRecord(fixture.storagePath(),
                    "{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"cloudId\":\"c\",\"scopeHash\":\""
                        + TokenStore::scopeHash(OAuthManager::scopeString()).toLatin1() + "\"}");
        OAuthManager &manager = fixture.make();
        QCOMPARE(manager.authState().kind(), AuthStateKind::Authenticated);
        QSignalSpy changes(&manager, &OAuthManager::authStateChanged);
        manager.handleOpenURL(QStringLiteral("tavolin://callback?code=x&state=y"));
        // No sign-in was started and this callback carries no state. Two absent states must not
        // count as a match.
        manager.handleOpenURL(QStringLiteral("tavolin://callback?error=access_denied"));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(manager.authState().kind(), AuthStateKind::Authenticated);
    }

    void callbackOutcomes_data()
    {
        QTest::addColumn<QString>("query"); // "STATE" is replaced by the sign-in's state
        QTest::addColumn<QString>("expected");
        const QString noCode = QStringLiteral("error:No authorization code received from Jira.");
        QTest::newRow("access denied is a cancel") << QStringLiteral("error=access_denied&state=STATE")
                                                   << QStringLiteral("loggedOut");
        QTest::newRow("other server error") << QStringLiteral("state=STATE&error=server_error")
                                            << QStringLiteral("error:Jira could not sign you in: server_error");
        // When a description is present it replaces the error code in the message, with its
        // escapes decoded, so %20 shows as a space.
        QTest::newRow("server error with its description")
            << QStringLiteral("state=STATE&error=server_error&error_description=The%20login%20service%20is%20down.")
            << QStringLiteral("error:Jira could not sign you in: The login service is down.");
        QTest::newRow("no code") << QStringLiteral("state=STATE") << noCode;
        // The first item named "code" decides. It has no value, so the sign-in fails even though a
        // second one follows with a value.
        QTest::newRow("first code without value") << QStringLiteral("state=STATE&code&code=second") << noCode;
    }

    void callbackOutcomes()
    {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        AuthFixture fixture;
        OAuthManager &manager = fixture.make();
        fixture.useScriptedSessions();
        manager.startAuthorization();
        // The state is random for each sign-in, so the rows hold a placeholder. The replacement is
        // case-sensitive, which leaves the lowercase key in "state=STATE" untouched.
        query.replace(QStringLiteral("STATE"), fixture.lastSession->state());
        manager.handleOpenURL(QStringLiteral("tavolin://callback?") + query);
        // Joins state and message into one string to compare, such as "loggedOut" when there is no
        // message, or "error:" followed by the message.
        const QString actual = manager.stateName()
                               + (manager.errorMessage().isEmpty() ? QString() : QLatin1Char(':') + manager.errorMessage());
        QCOMPARE(actual, expected);
        QVERIFY(fixture.analytics.events.isEmpty());

        // The callback was used: the same one again changes nothing.
        QSignalSpy changes(&manager, &OAuthManager::authStateChanged);
        manager.handleOpenURL(QStringLiteral("tavolin://callback?") + query);
        QCOMPARE(changes.count(), 0);
    }

    void onlyTheCallbackUrlIsHandedOn_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("callback") << QStringLiteral("tavolin://callback?state=S") << true;
        QTest::newRow("bare callback") << QStringLiteral("tavolin://callback") << true;
        QTest::newRow("callback with path") << QStringLiteral("tavolin://callback/x?code=1") << true;
        // The check has to work on the raw text. QUrl turns scheme and host into lowercase, so a
        // comparison after parsing would accept this row and the next.
        QTest::newRow("scheme in capitals") << QStringLiteral("TAVOLIN://callback?state=S") << false;
        QTest::newRow("host in capitals") << QStringLiteral("tavolin://CALLBACK?state=S") << false;
        QTest::newRow("host with port") << QStringLiteral("tavolin://callback:1/?state=S") << false;
        QTest::newRow("other host") << QStringLiteral("tavolin://other?state=S") << false;
        QTest::newRow("no host") << QStringLiteral("tavolin:callback?state=S") << false;
        QTest::newRow("other scheme") << QStringLiteral("https://callback?state=S") << false;
    }

    void onlyTheCallbackUrlIsHandedOn()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QCOMPARE(OAuthCallback::isCallbackURL(url), accepted);
    }

    void cancelEndsTheSignIn()
    {
        AuthFixture fixture;
        OAuthManager &manager = fixture.make();
        fixture.useScriptedSessions();
        manager.startAuthorization();
        // Read before the cancel, as the session may not outlive it.
        const QString state = fixture.lastSession->state();
        manager.cancelAuthorization();
        QCOMPARE(manager.authState(), AuthState::loggedOut());

        // The browser may still deliver the redirect: it no longer counts.
        manager.handleOpenURL(QStringLiteral("tavolin://callback?code=abc&state=") + state);
        QCOMPARE(manager.authState(), AuthState::loggedOut());
    }

    void stateNotifiesOnlyOnChange()
    {
        AuthFixture fixture;
        OAuthManager &manager = fixture.make();
        QSignalSpy changes(&manager, &OAuthManager::authStateChanged);

        const QList<CloudSite> sites = {{QStringLiteral("1"), QStringLiteral("https://a"), QStringLiteral("A"), {}, {}},
                                        {QStringLiteral("2"), QStringLiteral("https://b"), QStringLiteral("B"), {}, {}}};
        manager.setAuthState(AuthState::selectingSite(sites));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(manager.siteModel()->rowCount(), 2);

        // A list with the same ids in the same order counts as the same state, so a new name alone
        // sends no signal.
        QList<CloudSite> renamed = sites;
        renamed[0].name = QStringLiteral("Renamed");
        manager.setAuthState(AuthState::selectingSite(renamed));
        QCOMPARE(changes.count(), 1);

        // Order is part of the comparison, so swapping the two sites is a change and the count
        // goes to 2.
        QList<CloudSite> reordered = {sites[1], sites[0]};
        manager.setAuthState(AuthState::selectingSite(reordered));
        QCOMPARE(changes.count(), 2);

        manager.setAuthState(AuthState::error(QStringLiteral("one")));
        manager.setAuthState(AuthState::error(QStringLiteral("one")));
        manager.setAuthState(AuthState::error(QStringLiteral("two")));
        // Of the three errors, the first and the one with a new message count, the repeat does
        // not: 2 + 2 = 4.
        QCOMPARE(changes.count(), 4);
        // Leaving the site selection also empties the model that it had filled.
        QCOMPARE(manager.siteModel()->rowCount(), 0);
        manager.setAuthState(AuthState::loggedOut());
        manager.setAuthState(AuthState::loggedOut());
        QCOMPARE(changes.count(), 5);
    }

    void startsSignedInOnlyWithTokensAndSite_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("fileKept");
        const QByteArray hash = TokenStore::scopeHash(OAuthManager::scopeString()).toLatin1();
        QTest::newRow("complete") << QByteArray("{\"accessToken\":\"\",\"refreshToken\":\"\",\"cloudId\":\"c\",\"scopeHash\":\"" + hash + "\"}")
                                  << true << true;
        QTest::newRow("no cloud id") << QByteArray("{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"scopeHash\":\"" + hash + "\"}")
                                     << false << true;
        QTest::newRow("no refresh token") << QByteArray("{\"accessToken\":\"a\",\"cloudId\":\"c\",\"scopeHash\":\"" + hash + "\"}")
                                          << false << true;
        // A record for other scopes is deleted, whereas an incomplete one with the right hash
        // stays on disk. A record without a hash is treated like one with the wrong hash.
        QTest::newRow("other scopes")
            << QByteArray("{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"cloudId\":\"c\",\"scopeHash\":\"0000000000000000\"}")
            << false << false;
        QTest::newRow("no scope hash") << QByteArray("{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"cloudId\":\"c\"}")
                                       << false << false;
    }

    void startsSignedInOnlyWithTokensAndSite()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, signedIn);
        QFETCH(bool, fileKept);
        AuthFixture fixture;
        writeRecord(fixture.storagePath(), record);
        OAuthManager &manager = fixture.make();
        QCOMPARE(manager.authState().kind(), signedIn ? AuthStateKind::Authenticated : AuthStateKind::LoggedOut);
        QCOMPARE(QFile::exists(fixture.storagePath()), fileKept);
    }

    void logoutClearsAndReportsEvenWhenSignedOut()
    {
        AuthFixture fixture;
        // A refresh token alone does not make a signed-in start, so logout() runs while signed out
        // and must still remove the file and report the event.
        writeRecord(fixture.storagePath(), "{\"refreshToken\":\"r\"}");
        OAuthManager &manager = fixture.make();
        manager.logout();
        QCOMPARE(manager.authState(), AuthState::loggedOut());
        QVERIFY(!QFile::exists(fixture.storagePath()));
        QCOMPARE(fixture.analytics.events, QStringList{QStringLiteral("signed_out")});
        QCOMPARE(fixture.analytics.propertyMaps.first(), QVariantMap());
    }

    void tokenProviderWithoutStoredTokens()
    {
        AuthFixture fixture;
        OAuthManager &manager = fixture.make();
        // The fixture does have client credentials; this message, with its full stop, is also what
        // missing tokens give. startAuthorization() uses the text without the full stop.
        QCOMPARE(runForError(manager.currentAccessToken()), QStringLiteral("OAuth credentials not configured."));
        // No refresh token: fails at once, sends nothing and keeps the state.
        QCOMPARE(runForError(manager.ensureValidToken()), QStringLiteral("OAuth credentials not configured."));
        QCOMPARE(manager.authState(), AuthState::loggedOut());
        QVERIFY(fixture.analytics.events.isEmpty());
        QVERIFY(!manager.isRefreshing());
        // The flag and the task were reset: the next call starts again.
        QCOMPARE(runForError(manager.ensureValidToken()), QStringLiteral("OAuth credentials not configured."));
    }

    void validTokenNeedsNoRefresh()
    {
        AuthFixture fixture; // the server address is unreachable: any request would fail
        OAuthManager &manager = fixture.make();
        // Saved through the manager's own store after it was made. The lifetime must stay long
        // enough to count as valid: a refresh would go to the unreachable address and give an
        // error message.
        manager.tokenStore()->saveTokens(QStringLiteral("access"), QStringLiteral("refresh"), 301);
        // An empty string from runForError means that the task ended without throwing.
        QCOMPARE(runForError(manager.ensureValidToken()), QString());
        QCOMPARE(runForError(manager.currentAccessToken()), QString());
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop that runForError waits on
// and needs no display.
QTEST_GUILESS_MAIN(OAuthManagerTest)
#include "tst_OAuthManager.moc"
