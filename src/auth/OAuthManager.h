#pragma once

#include <QtQml/qqmlregistration.h>

#include "api/ServerConfiguration.h"
#include "api/TokenProvider.h"
#include "core/AnalyticsEvent.h"
#include "auth/AuthState.h"
#include "auth/CloudSite.h"
#include "auth/TokenResponse.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AnalyticsClient;
class CloudSiteListModel;
class CloudSiteManager;
class QNetworkAccessManager;
class QNetworkReply;
class TokenStore;
class WebAuthSession;

// Signs the user in to Jira Cloud (authorization code with PKCE S256 in the
// browser, redirect to tavolin://callback), keeps the tokens fresh for the
// API client (one shared refresh for every caller), lists the reachable
// sites and publishes the sign-in state the screens route on.
// Lives on the main thread; every operation runs there.
class OAuthManager : public QObject, public TokenProvider
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(AuthStateKind::Value state READ stateKind NOTIFY authStateChanged)
    // The case as text for the screens: "selectingSite", "error", "loggedOut",
    // "authenticating" or "authenticated".
    Q_PROPERTY(QString stateName READ stateName NOTIFY authStateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY authStateChanged)
    Q_PROPERTY(CloudSiteListModel *sites READ siteModel CONSTANT)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    // "" while the token file takes what it is given; otherwise the sentence
    // that tells the user the sign-in lives only as long as this process.
    Q_PROPERTY(QString storageProblem READ storageProblem NOTIFY storageProblemChanged)

public:
    // The registered OAuth client. Id and secret come from the settings
    // (ServerConfiguration), never from the source.
    struct Credentials
    {
        QString clientId;
        QString clientSecret;
        QString callbackURL = QStringLiteral("tavolin://callback");
    };

    using SessionFactory = std::function<WebAuthSession *(QObject *parent)>;

    // Runs the scope check on the store, then loads it: the user starts
    // signed in when an access token, a refresh token and a cloud id are stored.
    OAuthManager(const ServerConfiguration &configuration, std::unique_ptr<TokenStore> tokenStore,
                 std::unique_ptr<CloudSiteManager> siteManager, QNetworkAccessManager *network,
                 AnalyticsClient *analytics, QObject *parent = nullptr);
    ~OAuthManager() override;

    static const QStringList &scopes();
    static const QString &scopeString();

    const AuthState &authState() const { return m_authState; }
    // Stores the state; notifies only when it differs by AuthState equality.
    void setAuthState(const AuthState &state);
    AuthStateKind::Value stateKind() const { return m_authState.kind(); }
    QString stateName() const;
    QString errorMessage() const { return m_authState.message(); }
    CloudSiteListModel *siteModel() const { return m_siteModel; }
    bool isRefreshing() const { return m_isRefreshing; }
    QString storageProblem() const { return m_storageProblem; }

    TokenStore *tokenStore() const { return m_tokenStore.get(); }
    const Credentials &credentials() const { return m_credentials; }

    // Starts the browser sign-in ("Connect to Jira", "Try Again").
    Q_INVOKABLE void startAuthorization();
    // Ends the running sign-in as a user cancel (the "Cancel" of the
    // authenticating screen): back to loggedOut; a later callback is ignored.
    Q_INVOKABLE void cancelAuthorization();
    // Clears the token file, sends "signed_out", back to loggedOut.
    Q_INVOKABLE void logout();
    // The site list's row press: starts selectSite with that row's site.
    Q_INVOKABLE void selectSiteAt(int row);

    QCoro::Task<void> selectSite(CloudSite site);
    // Takes the authorization code of a callback URL and signs in with it.
    // Never throws: every outcome becomes a state. A callback that does not
    // belong to the sign-in in progress (none running, wrong or missing
    // "state") is ignored.
    QCoro::Task<void> handleCallback(QUrl url);
    // For URLs opened from outside (the single-instance hand-off), as raw
    // text: only scheme "tavolin" and host "callback", both exact and
    // case-sensitive, go on to handleCallback; anything else is ignored.
    void handleOpenURL(const QString &url);

    // TokenProvider
    QCoro::Task<void> ensureValidToken() override;
    QCoro::Task<QString> currentAccessToken() override;
    // The API refused `rejectedToken`: the first time for a request, one
    // refresh (shared, skipped when a newer token is stored already) gives
    // the token to resend with; refused again, the session ends as expired.
    QCoro::Task<std::optional<QString>> tokenAfterRejection(QString rejectedToken, bool renewedBefore) override;

    // The start-up check: refreshes a token that expires within five
    // minutes, giving up after `budget` in all (a Retry-After longer than
    // what is left ends it at once). True when a refresh ran and succeeded.
    QCoro::Task<bool> refreshIfNeededWithin(std::chrono::milliseconds budget);
    bool needsRefresh();
    // The stored access token when it needs no refresh yet (for requests
    // made before the start-up check); nothing otherwise.
    std::optional<QString> accessTokenIfFresh();

    static QString generateCodeVerifier();
    static QString codeChallenge(const QString &verifier);
    // The authorize URL with its nine query items in their fixed order.
    QUrl authorizationURL(const QString &challenge, const QString &state) const;

    // Tests and the sandbox: how sessions are made, and the pauses between
    // refresh attempts (1 s and 2 s by default).
    void setSessionFactory(SessionFactory factory) { m_sessionFactory = std::move(factory); }
    void setRefreshPauses(std::chrono::milliseconds first, std::chrono::milliseconds second);
    // How long a session whose last refresh lost its answer goes on with its
    // access token before the refresh is tried again (30 s by default).
    void setUncertainRefreshDelay(std::chrono::milliseconds delay) { m_uncertainRetryDelay = delay; }
    // True when the authorization server is an http address on this machine,
    // whose /authorize consents at once: the app follows its redirect itself.
    static bool authServerIsLocal(const QUrl &authBaseUrl);

signals:
    void authStateChanged();
    void isRefreshingChanged();
    void storageProblemChanged();
    // The server refused the session (its refresh token, or a fresh access
    // token); the user has been signed out.
    void sessionExpired();

private:
    static constexpr int tokenRequestTimeoutMs = 60000;

    void handleSessionCompleted(WebAuthSession *session, int outcome, const QUrl &url,
                                const QString &errorMessage);
    QCoro::Task<void> exchangeCodeForTokens(QString code, quint64 signIn);
    QCoro::Task<TokenResponse> postTokenRequest(QMap<QString, QString> body, int timeoutMs,
                                                bool forRefresh = false);
    QCoro::Task<void> refreshAccessToken();
    QFuture<void> startRefresh(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    QCoro::Task<void> runRefresh(std::shared_ptr<QPromise<void>> promise);
    // A caller with a time limit joins a running refresh: it ends by then.
    void tightenRefreshDeadline(std::chrono::milliseconds budget);
    // Stores tokens that arrived; a file that can't be written keeps them in
    // memory for this session and says so through storageProblem.
    void keepTokens(const TokenResponse &tokens);
    void keepSite(const CloudSite &site);
    void setStorageProblem(const QString &problem);
    // Ends a sign-in that stored tokens but chose no site: the tokens go.
    void dropUnusedTokens(const QString &accessToken);
    void dropTokensWithoutSite();
    void endExpiredSession();
    // The stored access token is good for a little while yet.
    bool accessTokenUsable();
    // The refresh token was refused after an answer for it was lost: the
    // rotated one went with that answer. Keeps the session while its access
    // token is good (gives the error to report), ends it otherwise.
    std::exception_ptr rotationLost(std::exception_ptr refusal);
    // After a failed refresh: true when callers may go on with the access
    // token they have (an answer was lost and that token is still good).
    bool canGoOnAfterFailedRefresh();
    void setRefreshing(bool refreshing);
    void endSignIn();
    // Forgets the browser session of the sign-in; what it reports later is ignored.
    void dropAuthSession();
    void sendEvent(AnalyticsEvent event);
    QUrl authEndpoint(const QString &path) const;

    AuthState m_authState = AuthState::loggedOut();
    std::unique_ptr<TokenStore> m_tokenStore;
    std::unique_ptr<CloudSiteManager> m_siteManager;
    Credentials m_credentials;
    QUrl m_authBaseUrl;
    QUrl m_gatewayBaseUrl;
    QNetworkAccessManager *m_network;
    AnalyticsClient *m_analytics;
    CloudSiteListModel *m_siteModel;

    std::optional<QString> m_codeVerifier;
    std::optional<QString> m_pendingState; // the "state" of the sign-in in progress
    quint64 m_signInGeneration = 0;        // bumped by every start, cancel and logout
    quint64 m_sessionGeneration = 0;       // bumped by logout: refreshes started before it stop
    QPointer<WebAuthSession> m_authSession;
    SessionFactory m_sessionFactory;

    bool m_isRefreshing = false;
    QString m_storageProblem;
    std::optional<QFuture<void>> m_refreshTask;
    QDeadlineTimer m_refreshDeadline{QDeadlineTimer::Forever};
    QPointer<QNetworkReply> m_refreshReply; // the refresh's request in flight
    std::chrono::milliseconds m_pauses[2] = {std::chrono::seconds(1), std::chrono::seconds(2)};
    // A refresh token sent whose answer was lost: the server may have rotated
    // it. Sent again (the authorization server accepts a just-rotated token
    // for a short while), until an answer arrives.
    std::optional<QString> m_uncertainRefreshToken;
    // A refresh token refused after its answer was lost: never sent again.
    std::optional<QString> m_spentRefreshToken;
    // While an answer is lost and the access token is good, no new refresh
    // starts before this.
    QDeadlineTimer m_uncertainRetryAt;
    std::chrono::milliseconds m_uncertainRetryDelay = std::chrono::seconds(30);
};
