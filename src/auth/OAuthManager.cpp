/*
 * Drives a browser sign-in to Jira Cloud up to a chosen site, and ends it on cancel, failure or
 * logout. startAuthorization() makes a PKCE verifier and a random state and hands the authorize
 * URL to a session; handleCallback() accepts only a redirect with that state and passes its code
 * to exchangeCodeForTokens(), which stores the tokens, lists the sites and takes a single one or
 * waits for selectSiteAt(). The exchange can resume long after the user moved on, so it carries
 * the m_signInGeneration it began with and stops once that differs. Outcomes reach the screens
 * through setAuthState().
 */
#include "auth/OAuthManager.h"

#include "core/AnalyticsClient.h"
#include "core/ChangeRule.h"
#include "auth/AuthLogging.h"
#include "auth/BrowserWebAuthSession.h"
#include "auth/CloudSiteListModel.h"
#include "auth/CloudSiteManager.h"
#include "auth/OAuthCallback.h"
#include "auth/OAuthError.h"
#include "auth/RedirectWebAuthSession.h"
#include "auth/SignInMessages.h"
#include "auth/TokenStore.h"
#include "auth/WebAuthSession.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUuid>

// Construction, the sign-in in the browser, the site choice and sign-out;
// the token endpoint, the token provider and the refresh are in
// OAuthManagerTokens.cpp.

namespace {

// The unpadded URL-safe alphabet that PKCE prescribes: 32 bytes give 43 characters, with the
// closing "=" left off.
QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Percent-encodes a query value the way URL query items are: spaces as %20,
// the characters a query may hold unencoded (":", "/", "?", "@" ...) kept,
// and the query's own delimiters ("&", "=", "+", "#") encoded.
QByteArray encodeQueryValue(const QString &value)
{
    // "read:jira-work offline_access" becomes "read:jira-work%20offline_access", and "a+b" becomes
    // "a%2Bb", so that the plus is not read as a space.
    return QUrl::toPercentEncoding(value, ":/?@!$'()*,;");
}

} // namespace

OAuthManager::OAuthManager(const ServerConfiguration &configuration,
                           std::unique_ptr<TokenStore> tokenStore,
                           std::unique_ptr<CloudSiteManager> siteManager, QNetworkAccessManager *network,
                           AnalyticsClient *analytics, QObject *parent)
    : QObject(parent), m_tokenStore(std::move(tokenStore)), m_siteManager(std::move(siteManager)),
      m_authBaseUrl(configuration.authBaseUrl), m_gatewayBaseUrl(configuration.gatewayBaseUrl),
      m_network(network), m_analytics(analytics), m_siteModel(new CloudSiteListModel(this))
{
    m_credentials.clientId = configuration.clientId;
    m_credentials.clientSecret = configuration.clientSecret;

    const bool local = authServerIsLocal(m_authBaseUrl);
    // Captures no `this`: the session's parent comes in as `owner` with each call.
    // setSessionFactory() can replace this choice later.
    m_sessionFactory = [local, network](QObject *owner) -> WebAuthSession * {
        if (local)
            return new RedirectWebAuthSession(network, owner);
        return new BrowserWebAuthSession(owner);
    };

    m_tokenStore->setProblemHandler([self = QPointer<OAuthManager>(this)](const QString &problem) {
        if (self)
            self->setStorageProblem(problem);
    });
    // Has to run before load(), so that the record read below reflects whatever the check removed.
    // It is the counterpart of saveScopeHash() in exchangeCodeForTokens().
    m_tokenStore->clearIfScopesChanged(scopeString());
    const TokenStore::AuthData record = m_tokenStore->load();
    // All three are needed: tokens without a cloud id, as left by quitting at the site choice,
    // start logged out. Assigned directly, since nobody can be connected to authStateChanged
    // during construction.
    if (record.accessToken && record.refreshToken && record.cloudId)
        m_authState = AuthState::authenticated();
    // Said until the next sign-in.
    m_storageProblem = m_tokenStore->readProblem();
}

// Defined here because the header only forward-declares TokenStore and CloudSiteManager, and
// unique_ptr needs the complete types to delete them.
OAuthManager::~OAuthManager() = default;

// The joined text of this list is both what the authorize URL asks for and what the stored scope
// hash is taken from, so an edit here, even of the order, affects existing sessions too.
// "offline_access" asks for the refresh token, without which a stored record does not count as
// signed in.
const QStringList &OAuthManager::scopes()
{
    static const QStringList list = {
        QStringLiteral("read:jira-work"),
        QStringLiteral("write:jira-work"),
        QStringLiteral("read:jira-user"),
        QStringLiteral("read:issue-details:jira"),
        QStringLiteral("read:project:jira"),
        QStringLiteral("read:jql:jira"),
        QStringLiteral("read:board-scope.admin:jira-software"),
        QStringLiteral("read:board-scope:jira-software"),
        QStringLiteral("read:issue:jira-software"),
        QStringLiteral("read:sprint:jira-software"),
        QStringLiteral("write:issue:jira-software"),
        QStringLiteral("offline_access"),
    };
    return list;
}

const QString &OAuthManager::scopeString()
{
    static const QString text = scopes().join(QLatin1Char(' '));
    return text;
}

bool OAuthManager::authServerIsLocal(const QUrl &authBaseUrl)
{
    const QString host = authBaseUrl.host();
    return authBaseUrl.scheme() == QLatin1String("http")
           && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")
               || host == QLatin1String("::1"));
}

void OAuthManager::setAuthState(const AuthState &state)
{
    if (state == m_authState)
        return;
    m_authState = state;
    // The model is filled before the signal, so that a handler of authStateChanged finds the rows
    // that go with the new state.
    m_siteModel->setSites(state.sites());
    emit authStateChanged();
}

QString OAuthManager::stateName() const
{
    switch (m_authState.kind()) {
    case AuthStateKind::SelectingSite: return QStringLiteral("selectingSite");
    case AuthStateKind::Error: return QStringLiteral("error");
    case AuthStateKind::LoggedOut: return QStringLiteral("loggedOut");
    case AuthStateKind::Authenticating: return QStringLiteral("authenticating");
    case AuthStateKind::Authenticated: return QStringLiteral("authenticated");
    }
    // Reached only by a value outside the enum. Leaving out a default case lets the compiler warn
    // when a new kind is not handled above.
    return {};
}

void OAuthManager::setRefreshing(bool refreshing)
{
    assignChanged(this, m_isRefreshing, refreshing, &OAuthManager::isRefreshingChanged);
}

void OAuthManager::setRefreshPauses(std::chrono::milliseconds first, std::chrono::milliseconds second)
{
    m_pauses[0] = first;
    m_pauses[1] = second;
}

void OAuthManager::sendEvent(AnalyticsEvent event)
{
    // Analytics is optional: with a null client the event is dropped.
    if (m_analytics)
        m_analytics->capture(event, {});
}

// Keeps a path prefix of the base URL and joins it with exactly one slash: a base path "/auth/"
// and "/authorize" give "/auth/authorize", a bare "/" gives "/authorize". `path` must start with a
// slash. A query on the base URL is removed.
QUrl OAuthManager::authEndpoint(const QString &path) const
{
    QUrl url = m_authBaseUrl;
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    url.setQuery(QString());
    return url;
}

// ---- PKCE and the authorize URL ----

QString OAuthManager::generateCodeVerifier()
{
    // Eight 32-bit words from the system's random source are 32 bytes, hence a verifier of 43
    // characters, the shortest PKCE allows.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return base64Url(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)));
}

QString OAuthManager::codeChallenge(const QString &verifier)
{
    // Hashes the verifier's encoded text, not the random bytes behind it, because the server
    // repeats this on the text it gets as code_verifier.
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QUrl OAuthManager::authorizationURL(const QString &challenge, const QString &state) const
{
    const QList<QPair<const char *, QString>> items = {
        {"audience", m_gatewayBaseUrl.host()},
        {"client_id", m_credentials.clientId},
        {"scope", scopeString()},
        {"redirect_uri", m_credentials.callbackURL},
        {"state", state},
        {"response_type", QStringLiteral("code")},
        {"prompt", QStringLiteral("consent")},
        {"code_challenge", challenge},
        {"code_challenge_method", QStringLiteral("S256")},
    };
    QByteArray query;
    for (const auto &[name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += name;
        query += '=';
        query += encodeQueryValue(value);
    }
    QUrl url = authEndpoint(QStringLiteral("/authorize"));
    // The values are percent-encoded already. TolerantMode keeps "%20" as it is, where DecodedMode
    // would turn it into "%2520".
    url.setQuery(QString::fromLatin1(query), QUrl::TolerantMode);
    return url;
}

// ---- Sign-in ----

void OAuthManager::startAuthorization()
{
    if (m_credentials.clientId == QLatin1String(ServerConfiguration::placeholderClientId)
        || m_credentials.clientId.isEmpty()) {
        setAuthState(AuthState::error(tr("OAuth credentials not configured")));
        qCCritical(lcAuth, "OAuth credentials not configured");
        return;
    }
    setAuthState(AuthState::authenticating());

    // Makes an earlier exchange stale: one started under generation 1 wakes up, finds 2 and stops
    // without touching the new sign-in's state.
    ++m_signInGeneration;
    m_codeVerifier = generateCodeVerifier();
    const QString challenge = codeChallenge(*m_codeVerifier);
    const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QUrl url = authorizationURL(challenge, state);
    if (!url.isValid() || url.host().isEmpty()) {
        m_pendingState.reset();
        setAuthState(AuthState::error(tr("Failed to build authorization URL")));
        return;
    }
    // Set before the session starts, because handleCallback() ignores a redirect that arrives
    // while no state is pending.
    m_pendingState = state;
    qCInfo(lcAuth, "Starting OAuth flow");

    dropAuthSession();
    WebAuthSession *session = m_sessionFactory(this);
    m_authSession = session;
    // The lambda keeps the pointer only to tell sessions apart: handleSessionCompleted() compares
    // it with m_authSession, which is therefore assigned before start().
    connect(session, &WebAuthSession::completed, this,
            [this, session](WebAuthSession::Outcome outcome, const QUrl &callback, const QString &message) {
                handleSessionCompleted(session, int(outcome), callback, message);
            });
    session->start(url, QString::fromLatin1("tavolin"));
}

// The outcome travels as an int because the header only forward-declares WebAuthSession and cannot
// name its nested enum.
void OAuthManager::handleSessionCompleted(WebAuthSession *session, int outcome, const QUrl &url,
                                          const QString &errorMessage)
{
    if (session != m_authSession)
        return; // a replaced session
    switch (WebAuthSession::Outcome(outcome)) {
    case WebAuthSession::Outcome::Cancelled:
        // The pending state goes when a callback is accepted or the sign-in ends, so a late report
        // cannot overwrite the outcome already shown.
        if (!m_pendingState)
            return; // the sign-in had already ended
        endSignIn();
        dropTokensWithoutSite();
        setAuthState(AuthState::loggedOut());
        qCInfo(lcAuth, "User cancelled authentication");
        return;
    case WebAuthSession::Outcome::Failed:
        if (!m_pendingState)
            return;
        endSignIn();
        setAuthState(AuthState::error(errorMessage));
        qCCritical(lcAuth, "Auth session error: %s", qPrintable(errorMessage));
        return;
    case WebAuthSession::Outcome::Callback:
        if (url.isEmpty()) {
            endSignIn();
            setAuthState(AuthState::error(tr("No callback URL received")));
            return;
        }
        handleCallback(url); // never throws; runs on by itself
        return;
    }
}

void OAuthManager::cancelAuthorization()
{
    // If cancel() reports Cancelled at once, handleSessionCompleted() has already moved the state
    // to loggedOut and the block below is skipped.
    if (m_authSession)
        m_authSession->cancel();
    // A browser session does not know when the exchange already runs: end
    // the sign-in here too, whatever the session reported.
    if (m_authState.kind() == AuthStateKind::Authenticating) {
        // Raises the generation before the tokens go, so that an exchange still waiting for its
        // answer does not store new ones afterwards.
        endSignIn();
        dropTokensWithoutSite();
        setAuthState(AuthState::loggedOut());
        qCInfo(lcAuth, "User cancelled authentication");
    }
}

// Can run inside the session's own completed signal, by way of handleSessionCompleted() and
// handleCallback(). The session is therefore disconnected and deleted later; deleting it on the
// spot would destroy the object that is still emitting.
void OAuthManager::dropAuthSession()
{
    if (!m_authSession)
        return;
    WebAuthSession *session = m_authSession;
    m_authSession = nullptr;
    session->disconnect(this);
    session->deleteLater();
}

// Makes the running exchange stale and forgets the state and verifier. The published state, the
// stored tokens and the browser session are left to the caller.
void OAuthManager::endSignIn()
{
    ++m_signInGeneration;
    m_pendingState.reset();
    m_codeVerifier.reset();
}

void OAuthManager::handleOpenURL(const QString &url)
{
    if (!OAuthCallback::isCallbackURL(url)) {
        qCInfo(lcAuth, "Ignoring a URL that is not the sign-in callback");
        return;
    }
    handleCallback(QUrl(url)); // never throws; runs on by itself
}

QCoro::Task<void> OAuthManager::handleCallback(QUrl url)
{
    if (!m_pendingState) {
        qCWarning(lcAuth, "Ignoring a sign-in callback: no sign-in in progress");
        co_return;
    }
    const OAuthCallback callback(url);
    const std::optional<QString> state = callback.item(QStringLiteral("state"));
    // Checked before anything else in the URL is used. A mismatch leaves the pending state alone,
    // so a stray redirect cannot end the sign-in and the right one can still arrive.
    if (!state || *state != *m_pendingState) {
        qCWarning(lcAuth, "Ignoring a sign-in callback whose state does not match the sign-in in progress");
        co_return;
    }
    // The callback belongs to this sign-in; it is used once.
    m_pendingState.reset();
    dropAuthSession();

    const std::optional<QString> error = callback.item(QStringLiteral("error"));
    // The user said no on the consent page, which is a cancel and not a failure: back to loggedOut
    // without an error message.
    if (error && *error == QLatin1String("access_denied")) {
        endSignIn();
        setAuthState(AuthState::loggedOut());
        qCInfo(lcAuth, "User cancelled authentication");
        co_return;
    }
    // An "error" item with an empty value does not count as an error; the code is looked for next.
    if (error && !error->isEmpty()) {
        const std::optional<QString> description = callback.item(QStringLiteral("error_description"));
        const OAuthError failure = OAuthError::authorizationFailed(*error, description);
        endSignIn();
        setAuthState(AuthState::error(failure.message()));
        qCCritical(lcAuth, "Authorization failed: %s: %s", qPrintable(SignInMessages::cleanServerText(*error)),
                   qPrintable(description ? SignInMessages::cleanServerText(*description)
                                          : QStringLiteral("no description")));
        co_return;
    }
    const std::optional<QString> code = callback.item(QStringLiteral("code"));
    if (!code) {
        endSignIn();
        setAuthState(AuthState::error(OAuthError::noAuthorizationCode().message()));
        co_return;
    }
    // Passes the generation without raising it, since this sign-in goes on. A cancel, logout or
    // new start during the exchange raises it and so makes this copy stale.
    QCoro::Task<void> exchanging = exchangeCodeForTokens(*code, m_signInGeneration);
    co_await exchanging;
}

QCoro::Task<void> OAuthManager::exchangeCodeForTokens(QString code, quint64 signIn)
{
    // The manager can be destroyed while a request is awaited. After each co_await, `self` is
    // checked before any member is touched.
    QPointer<OAuthManager> self(this);
    if (!m_codeVerifier) {
        setAuthState(AuthState::error(tr("Missing code verifier")));
        co_return;
    }
    qCDebug(lcAuth, "Exchanging authorization code for tokens");
    // The verifier goes out in the clear here, for the server to compare with the challenge from
    // the authorize URL. OAuth also wants the same redirect_uri as in that URL.
    const QMap<QString, QString> body = {
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("client_id"), m_credentials.clientId},
        {QStringLiteral("client_secret"), m_credentials.clientSecret},
        {QStringLiteral("code"), code},
        {QStringLiteral("redirect_uri"), m_credentials.callbackURL},
        {QStringLiteral("code_verifier"), *m_codeVerifier},
    };

    std::exception_ptr failure;
    QList<CloudSite> sites;
    QString accessToken; // set once the exchange stored tokens
    try {
        QCoro::Task<TokenResponse> exchanging = postTokenRequest(body, tokenRequestTimeoutMs);
        const TokenResponse tokens = co_await exchanging;
        // Nothing of this exchange is stored yet, so a stale one can simply leave. After the site
        // request below, its tokens must be removed as well.
        if (!self || signIn != m_signInGeneration)
            co_return; // cancelled, signed out or started again meanwhile
        keepTokens(tokens);
        m_tokenStore->saveScopeHash(scopeString());
        m_codeVerifier.reset();
        accessToken = tokens.accessToken;
    } catch (...) {
        // Kept for after the catch block, so that a destroyed manager or a stale sign-in is ruled
        // out before the error is shown.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (signIn != m_signInGeneration)
            co_return;
        setAuthState(AuthState::error(SignInMessages::forFailure(failure)));
        qCCritical(lcAuth, "Token exchange failed: %s", qPrintable(SignInMessages::logText(failure)));
        co_return;
    }
    try {
        QCoro::Task<QList<CloudSite>> listing = m_siteManager->fetchAccessibleSites(accessToken);
        sites = co_await listing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Whatever ends the sign-in before a site is chosen takes its tokens along.
    if (signIn != m_signInGeneration) {
        dropUnusedTokens(accessToken);
        co_return;
    }
    if (failure || sites.isEmpty()) {
        dropUnusedTokens(accessToken);
        const QString message = failure ? SignInMessages::forFailure(failure) : OAuthError::noSitesAvailable().message();
        setAuthState(AuthState::error(message));
        qCCritical(lcAuth, "Listing the accessible sites failed: %s",
                   qPrintable(failure ? SignInMessages::logText(failure) : message));
        co_return;
    }
    if (sites.size() == 1) {
        QCoro::Task<void> selecting = selectSite(sites.first());
        co_await selecting;
    } else {
        // The tokens are stored without a site while the user chooses; selectSiteAt() finishes the
        // sign-in.
        setAuthState(AuthState::selectingSite(sites));
    }
}

void OAuthManager::dropTokensWithoutSite()
{
    // While signing in, tokens without a site belong to this sign-in.
    const TokenStore::AuthData record = m_tokenStore->load();
    if (record.accessToken && !record.cloudId) {
        m_tokenStore->clearAll();
        qCInfo(lcAuth, "Sign-in ended without a site: its tokens were removed");
    }
}

// For an exchange that may be stale: a newer sign-in can have stored tokens of its own by now, so
// the token must match. dropTokensWithoutSite() has no such check and serves the cancel paths.
void OAuthManager::dropUnusedTokens(const QString &accessToken)
{
    const TokenStore::AuthData record = m_tokenStore->load();
    // Only this sign-in's own tokens, and only while no site is stored.
    if (record.cloudId || record.accessToken != accessToken)
        return;
    m_tokenStore->clearAll();
    qCInfo(lcAuth, "Sign-in ended without a site: its tokens were removed");
}

void OAuthManager::keepTokens(const TokenResponse &tokens)
{
    // An answer arrived: whatever was lost before no longer matters.
    m_uncertainRefreshToken.reset();
    m_spentRefreshToken.reset();
    m_uncertainRetryAt = QDeadlineTimer();
    try {
        m_tokenStore->saveTokens(tokens.accessToken, tokens.refreshToken, tokens.expiresIn);
    } catch (const TokenStore::WriteError &error) {
        // The store holds them in memory already: the session goes on.
        setStorageProblem(error.message());
    }
}

// As in keepTokens(), a failed write becomes a storage problem and does not stop the sign-in.
void OAuthManager::keepSite(const CloudSite &site)
{
    try {
        m_tokenStore->saveSite(site.id, site.url);
    } catch (const TokenStore::WriteError &error) {
        setStorageProblem(error.message());
    }
}

void OAuthManager::setStorageProblem(const QString &problem)
{
    assignChanged(this, m_storageProblem, problem, &OAuthManager::storageProblemChanged);
}

// Takes the site by value: selectSiteAt() passes a row of the list inside m_authState, which
// setAuthState() replaces below. There is no co_await, so all of it runs within the call.
QCoro::Task<void> OAuthManager::selectSite(CloudSite site)
{
    // A new sign-in replaces the one that could not be read.
    if (m_storageProblem == m_tokenStore->readProblem())
        setStorageProblem(QString());
    // Comes after the old problem is cleared, so that a write failure reported here stays visible,
    // and before the authenticated state, so that its listeners find the site stored.
    keepSite(site);
    setAuthState(AuthState::authenticated());
    sendEvent(AnalyticsEvent::SignedIn);
    qCInfo(lcAuth, "Site selected: %s", qPrintable(site.name));
    co_return;
}

void OAuthManager::selectSiteAt(int row)
{
    const QList<CloudSite> &sites = m_authState.sites();
    // Also covers a press that arrives after the state has moved on, when the row no longer stands
    // for a choice.
    if (m_authState.kind() != AuthStateKind::SelectingSite || row < 0 || row >= sites.size())
        return;
    selectSite(sites.at(row)); // never throws; runs on by itself
}

void OAuthManager::logout()
{
    // Tells a refresh that began earlier to stop; endSignIn() below does the same for a code
    // exchange, so neither brings tokens back after the store is cleared.
    ++m_sessionGeneration;
    m_uncertainRefreshToken.reset();
    m_spentRefreshToken.reset();
    m_uncertainRetryAt = QDeadlineTimer();
    m_tokenStore->clearAll();
    setStorageProblem(QString());
    endSignIn();
    setAuthState(AuthState::loggedOut());
    sendEvent(AnalyticsEvent::SignedOut);
    qCInfo(lcAuth, "User logged out");
}
