#include "auth/OAuthManager.h"

#include "core/AnalyticsClient.h"
#include "auth/AuthLogging.h"
#include "auth/AuthNetworkError.h"
#include "auth/BrowserWebAuthSession.h"
#include "auth/CloudSiteListModel.h"
#include "auth/CloudSiteManager.h"
#include "auth/OAuthError.h"
#include "auth/RedirectWebAuthSession.h"
#include "auth/SignInMessages.h"
#include "auth/TokenStore.h"
#include "auth/WebAuthSession.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QTimer>

namespace {

constexpr double validityBufferSeconds = 300.0;
constexpr int refreshAttempts = 3;
constexpr int tokenRequestTimeoutMs = 60000;
// A bounded refresh starts no attempt with less time than this left.
constexpr qint64 shortestAttemptMs = 500;
// A Retry-After beyond this is not waited for by a refresh without a budget.
constexpr std::chrono::seconds longestRetryPause(60);

// What a failure says in the log.
QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UserFacingError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// What a failure says to the user: the sentence of our own errors; anything
// else (its text is for the log) in general words.
QString userMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UserFacingError &e) {
        return e.message();
    } catch (...) {
        return QCoreApplication::translate("SignInMessages", "Signing in failed. Try again.");
    }
}

// Only the standard members of a token endpoint's error body reach the
// screen and the log, without control characters and cut to a sane length.
struct ErrorBody
{
    std::optional<QString> summary;     // "error: error_description", for the log
    std::optional<QString> description; // error_description, for the user
};

ErrorBody readErrorBody(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return {};
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString error = SignInMessages::cleanServerText(object.value(QLatin1String("error")).toString());
    const QString description =
        SignInMessages::cleanServerText(object.value(QLatin1String("error_description")).toString());
    ErrorBody result;
    if (!description.isEmpty())
        result.description = description;
    if (!error.isEmpty() && !description.isEmpty())
        result.summary = error + QStringLiteral(": ") + description;
    else if (!error.isEmpty() || !description.isEmpty())
        result.summary = error.isEmpty() ? description : error;
    return result;
}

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
    m_sessionFactory = [local, network](QObject *owner) -> WebAuthSession * {
        if (local)
            return new RedirectWebAuthSession(network, owner);
        return new BrowserWebAuthSession(owner);
    };

    m_tokenStore->clearIfScopesChanged(scopeString());
    const TokenStore::AuthData record = m_tokenStore->load();
    if (record.accessToken && record.refreshToken && record.cloudId)
        m_authState = AuthState::authenticated();
}

OAuthManager::~OAuthManager() = default;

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
    return {};
}

void OAuthManager::setRefreshing(bool refreshing)
{
    if (refreshing == m_isRefreshing)
        return;
    m_isRefreshing = refreshing;
    emit isRefreshingChanged();
}

void OAuthManager::setRefreshPauses(std::chrono::milliseconds first, std::chrono::milliseconds second)
{
    m_pauses[0] = first;
    m_pauses[1] = second;
}

void OAuthManager::sendEvent(AnalyticsEvent event)
{
    if (m_analytics)
        m_analytics->capture(event, {});
}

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
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return base64Url(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)));
}

QString OAuthManager::codeChallenge(const QString &verifier)
{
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
    url.setQuery(QString::fromLatin1(query), QUrl::TolerantMode);
    return url;
}

// ---- Sign-in ----

void OAuthManager::startAuthorization()
{
    if (m_credentials.clientId == QLatin1String(ServerConfiguration::placeholderClientId)
        || m_credentials.clientId.isEmpty()) {
        setAuthState(AuthState::error(QStringLiteral("OAuth credentials not configured")));
        qCCritical(lcAuth, "OAuth credentials not configured");
        return;
    }
    setAuthState(AuthState::authenticating());

    ++m_signInGeneration;
    m_codeVerifier = generateCodeVerifier();
    const QString challenge = codeChallenge(*m_codeVerifier);
    const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QUrl url = authorizationURL(challenge, state);
    if (!url.isValid() || url.host().isEmpty()) {
        m_pendingState.reset();
        setAuthState(AuthState::error(QStringLiteral("Failed to build authorization URL")));
        return;
    }
    m_pendingState = state;
    qCInfo(lcAuth, "Starting OAuth flow");

    if (m_authSession) {
        WebAuthSession *previous = m_authSession;
        m_authSession = nullptr;
        previous->disconnect(this);
        previous->deleteLater();
    }
    WebAuthSession *session = m_sessionFactory(this);
    m_authSession = session;
    connect(session, &WebAuthSession::completed, this,
            [this, session](WebAuthSession::Outcome outcome, const QUrl &callback, const QString &message) {
                handleSessionCompleted(session, int(outcome), callback, message);
            });
    session->start(url, QString::fromLatin1("tavolin"));
}

void OAuthManager::handleSessionCompleted(WebAuthSession *session, int outcome, const QUrl &url,
                                          const QString &errorMessage)
{
    if (session != m_authSession)
        return; // a replaced session
    switch (WebAuthSession::Outcome(outcome)) {
    case WebAuthSession::Outcome::Cancelled:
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
            setAuthState(AuthState::error(QStringLiteral("No callback URL received")));
            return;
        }
        handleCallback(url); // never throws; runs on by itself
        return;
    }
}

void OAuthManager::cancelAuthorization()
{
    if (m_authSession)
        m_authSession->cancel();
    // A browser session does not know when the exchange already runs: end
    // the sign-in here too, whatever the session reported.
    if (m_authState.kind() == AuthStateKind::Authenticating) {
        endSignIn();
        dropTokensWithoutSite();
        setAuthState(AuthState::loggedOut());
        qCInfo(lcAuth, "User cancelled authentication");
    }
}

void OAuthManager::endSignIn()
{
    ++m_signInGeneration;
    m_pendingState.reset();
    m_codeVerifier.reset();
}

bool OAuthManager::isCallbackURL(const QString &url)
{
    // Judged on the raw text: QUrl would lower-case scheme and host.
    const QLatin1String prefix("tavolin://");
    if (!url.startsWith(prefix, Qt::CaseSensitive))
        return false;
    QString authority = url.mid(prefix.size());
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0)
        authority.truncate(end);
    return authority == QLatin1String("callback") && QUrl(url, QUrl::StrictMode).isValid();
}

void OAuthManager::handleOpenURL(const QString &url)
{
    if (!isCallbackURL(url)) {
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
    // Query items in order; an item written without "=" has no value.
    QList<QPair<QString, std::optional<QString>>> items;
    if (url.isValid() && url.hasQuery()) {
        const QString query = url.query(QUrl::FullyEncoded);
        for (const QString &part : query.split(QLatin1Char('&'))) {
            const qsizetype equals = part.indexOf(QLatin1Char('='));
            const QString name = QUrl::fromPercentEncoding(part.left(equals < 0 ? part.size() : equals).toLatin1());
            std::optional<QString> value;
            if (equals >= 0)
                value = QUrl::fromPercentEncoding(part.mid(equals + 1).toLatin1());
            items.append({name, value});
        }
    }
    auto first = [&items](const QString &name) -> const std::optional<QString> * {
        for (const auto &item : items) {
            if (item.first == name)
                return &item.second;
        }
        return nullptr;
    };
    const std::optional<QString> *state = first(QStringLiteral("state"));
    if (!state || !*state || **state != *m_pendingState) {
        qCWarning(lcAuth, "Ignoring a sign-in callback whose state does not match the sign-in in progress");
        co_return;
    }
    // The callback belongs to this sign-in; it is used once.
    m_pendingState.reset();
    if (m_authSession) {
        WebAuthSession *session = m_authSession;
        m_authSession = nullptr;
        session->disconnect(this);
        session->deleteLater();
    }

    const std::optional<QString> *error = first(QStringLiteral("error"));
    if (error && *error && **error == QLatin1String("access_denied")) {
        endSignIn();
        setAuthState(AuthState::loggedOut());
        qCInfo(lcAuth, "User cancelled authentication");
        co_return;
    }
    if (error && *error && !(*error)->isEmpty()) {
        const std::optional<QString> *description = first(QStringLiteral("error_description"));
        const OAuthError failure =
            OAuthError::authorizationFailed(**error, description && *description ? **description : std::optional<QString>());
        endSignIn();
        setAuthState(AuthState::error(failure.message()));
        qCCritical(lcAuth, "Authorization failed: %s: %s", qPrintable(SignInMessages::cleanServerText(**error)),
                   qPrintable(description && *description ? SignInMessages::cleanServerText(**description)
                                                          : QStringLiteral("no description")));
        co_return;
    }
    const std::optional<QString> *code = first(QStringLiteral("code"));
    if (!code || !*code) {
        endSignIn();
        setAuthState(AuthState::error(OAuthError::noAuthorizationCode().message()));
        co_return;
    }
    QCoro::Task<void> exchanging = exchangeCodeForTokens(**code, m_signInGeneration);
    co_await exchanging;
}

QCoro::Task<void> OAuthManager::exchangeCodeForTokens(QString code, quint64 signIn)
{
    QPointer<OAuthManager> self(this);
    if (!m_codeVerifier) {
        setAuthState(AuthState::error(QStringLiteral("Missing code verifier")));
        co_return;
    }
    qCDebug(lcAuth, "Exchanging authorization code for tokens");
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
        if (!self || signIn != m_signInGeneration)
            co_return; // cancelled, signed out or started again meanwhile
        keepTokens(tokens);
        m_tokenStore->saveScopeHash(scopeString());
        m_codeVerifier.reset();
        accessToken = tokens.accessToken;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (signIn != m_signInGeneration)
            co_return;
        setAuthState(AuthState::error(userMessage(failure)));
        qCCritical(lcAuth, "Token exchange failed: %s", qPrintable(describe(failure)));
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
        const QString message = failure ? userMessage(failure) : OAuthError::noSitesAvailable().message();
        setAuthState(AuthState::error(message));
        qCCritical(lcAuth, "Listing the accessible sites failed: %s",
                   qPrintable(failure ? describe(failure) : message));
        co_return;
    }
    if (sites.size() == 1) {
        QCoro::Task<void> selecting = selectSite(sites.first());
        co_await selecting;
    } else {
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
    try {
        m_tokenStore->saveTokens(tokens.accessToken, tokens.refreshToken, tokens.expiresIn);
    } catch (const TokenStore::WriteError &error) {
        // The store holds them in memory already: the session goes on.
        setStorageProblem(error.message());
    }
}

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
    if (problem == m_storageProblem)
        return;
    m_storageProblem = problem;
    emit storageProblemChanged();
}

QCoro::Task<void> OAuthManager::selectSite(CloudSite site)
{
    keepSite(site);
    setAuthState(AuthState::authenticated());
    sendEvent(AnalyticsEvent::SignedIn);
    qCInfo(lcAuth, "Site selected: %s", qPrintable(site.name));
    co_return;
}

void OAuthManager::selectSiteAt(int row)
{
    const QList<CloudSite> &sites = m_authState.sites();
    if (m_authState.kind() != AuthStateKind::SelectingSite || row < 0 || row >= sites.size())
        return;
    selectSite(sites.at(row)); // never throws; runs on by itself
}

void OAuthManager::logout()
{
    ++m_sessionGeneration;
    m_tokenStore->clearAll();
    setStorageProblem(QString());
    endSignIn();
    setAuthState(AuthState::loggedOut());
    sendEvent(AnalyticsEvent::SignedOut);
    qCInfo(lcAuth, "User logged out");
}

// ---- Token endpoint ----

QCoro::Task<TokenResponse> OAuthManager::postTokenRequest(QMap<QString, QString> body, int timeoutMs,
                                                          bool forRefresh)
{
    QJsonObject object;
    for (auto it = body.cbegin(); it != body.cend(); ++it)
        object.insert(it.key(), it.value());
    QNetworkRequest request(authEndpoint(QStringLiteral("/oauth/token")));
    request.setTransferTimeout(std::max(1, timeoutMs));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        m_network->post(request, QJsonDocument(object).toJson(QJsonDocument::Compact)),
        [](QNetworkReply *r) { r->deleteLater(); });
    if (forRefresh)
        m_refreshReply = reply.get();
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    AuthNetworkError::throwIfTransportFailed(*reply, "Token endpoint");
    const QByteArray bytes = reply->readAll();
    if (status.toInt() != 200) {
        const ErrorBody error = readErrorBody(bytes);
        const std::optional<int> retryAfter = AuthNetworkError::retryAfterSeconds(*reply);
        qCWarning(lcAuth, "Token endpoint answered HTTP %d: %s", status.toInt(),
                  qPrintable(error.summary.value_or(QStringLiteral("no details"))));
        throw OAuthError::tokenExchangeFailed(status.toInt(), error.summary, error.description, retryAfter);
    }
    TokenResponse tokens;
    try {
        tokens = decodeJson<TokenResponse>(bytes);
    } catch (const DecodingError &error) {
        qCWarning(lcAuth, "Token endpoint reply could not be read: %s", error.what());
        throw OAuthError::invalidResponse();
    }
    co_return tokens;
}

// ---- Token provider and refresh ----

QCoro::Task<QString> OAuthManager::currentAccessToken()
{
    const TokenStore::AuthData record = m_tokenStore->load();
    if (!record.accessToken)
        throw OAuthError::missingCredentials();
    co_return *record.accessToken;
}

QCoro::Task<void> OAuthManager::ensureValidToken()
{
    if (!m_tokenStore->isTokenExpired(validityBufferSeconds))
        co_return;
    // Every caller that comes while a refresh runs waits for that same one.
    const QFuture<void> refresh = m_refreshTask ? *m_refreshTask : startRefresh();
    co_await qCoro(refresh).waitForFinished();
}

bool OAuthManager::needsRefresh()
{
    return m_tokenStore->isTokenExpired(validityBufferSeconds);
}

QCoro::Task<bool> OAuthManager::refreshIfNeededWithin(std::chrono::milliseconds budget)
{
    if (!m_tokenStore->isTokenExpired(validityBufferSeconds))
        co_return false;
    if (m_refreshTask)
        tightenRefreshDeadline(budget);
    const QFuture<void> refresh = m_refreshTask ? *m_refreshTask : startRefresh(QDeadlineTimer(budget));
    co_await qCoro(refresh).waitForFinished();
    co_return true;
}

QCoro::Task<std::optional<QString>> OAuthManager::tokenAfterRejection(QString rejectedToken, bool renewedBefore)
{
    QPointer<OAuthManager> self(this);
    if (m_authState.kind() != AuthStateKind::Authenticated)
        co_return std::nullopt;
    const std::optional<QString> current = m_tokenStore->load().accessToken;
    if (!current)
        co_return std::nullopt;
    // Someone refreshed since this request was built: try the newer token.
    if (*current != rejectedToken)
        co_return current;
    if (renewedBefore) {
        qCCritical(lcAuth, "Jira refused a freshly refreshed access token: the session has ended");
        endExpiredSession();
        co_return std::nullopt;
    }
    qCInfo(lcAuth, "Jira refused the access token; refreshing it once");
    const QFuture<void> refresh = m_refreshTask ? *m_refreshTask : startRefresh();
    co_await qCoro(refresh).waitForFinished(); // a refused refresh has signed out and throws
    if (!self)
        co_return std::nullopt;
    co_return m_tokenStore->load().accessToken;
}

void OAuthManager::endExpiredSession()
{
    const bool wasSignedIn = m_authState.kind() == AuthStateKind::Authenticated;
    logout();
    if (wasSignedIn)
        emit sessionExpired();
}

QFuture<void> OAuthManager::startRefresh(QDeadlineTimer deadline)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> future = promise->future();
    m_refreshTask = future;
    setRefreshing(true);
    m_refreshDeadline = deadline;
    runRefresh(promise); // completes the promise; never throws
    return future;
}

void OAuthManager::tightenRefreshDeadline(std::chrono::milliseconds budget)
{
    const QDeadlineTimer tighter(budget);
    if (!m_refreshDeadline.isForever() && m_refreshDeadline.deadline() <= tighter.deadline())
        return;
    m_refreshDeadline = tighter;
    // The attempt in flight ends by then too.
    if (QNetworkReply *reply = m_refreshReply)
        QTimer::singleShot(budget, reply, [reply] { reply->abort(); });
}

QCoro::Task<void> OAuthManager::runRefresh(std::shared_ptr<QPromise<void>> promise)
{
    QPointer<OAuthManager> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> refreshing = refreshAccessToken();
        co_await refreshing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        m_refreshTask.reset();
        setRefreshing(false);
    } else if (!failure) {
        failure = std::make_exception_ptr(OAuthError::missingCredentials());
    }
    if (failure)
        promise->setException(failure);
    promise->finish();
}

QCoro::Task<void> OAuthManager::refreshAccessToken()
{
    QPointer<OAuthManager> self(this);
    const quint64 session = m_sessionGeneration;
    const std::chrono::milliseconds pauses[2] = {m_pauses[0], m_pauses[1]};
    const TokenStore::AuthData record = m_tokenStore->load();
    if (!record.refreshToken)
        throw OAuthError::missingCredentials();
    qCDebug(lcAuth, "Refreshing access token");
    const QMap<QString, QString> body = {
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("client_id"), m_credentials.clientId},
        {QStringLiteral("client_secret"), m_credentials.clientSecret},
        {QStringLiteral("refresh_token"), *record.refreshToken},
    };
    // A refresh that outlives its session (signed out meanwhile) writes nothing.
    auto stillCurrent = [&self, session] { return self && self->m_sessionGeneration == session; };

    std::exception_ptr lastError;
    int attempts = 0;
    for (int attempt = 1; attempt <= refreshAttempts; ++attempt) {
        // Read each time: a caller with a time limit may have shortened it.
        const QDeadlineTimer deadline = self->m_refreshDeadline;
        const qint64 left = deadline.isForever() ? tokenRequestTimeoutMs : deadline.remainingTime();
        if (left < shortestAttemptMs)
            break;
        ++attempts;
        std::exception_ptr failure;
        std::optional<int> retryAfter;
        try {
            QCoro::Task<TokenResponse> posting =
                postTokenRequest(body, int(std::min<qint64>(left, tokenRequestTimeoutMs)), true);
            const TokenResponse tokens = co_await posting;
            if (!stillCurrent())
                throw OAuthError::missingCredentials();
            // The old refresh token is spent now: these tokens are kept even
            // when the file can't take them, and the request is never re-sent.
            self->keepTokens(tokens);
            qCInfo(lcAuth, "Access token refreshed successfully (attempt %d)", attempt);
            co_return;
        } catch (const OAuthError &error) {
            if (error.isRefusal() || error.kind() == OAuthError::Kind::MissingCredentials) {
                if (error.isRefusal()) {
                    qCCritical(lcAuth, "Token refresh rejected by server: %s",
                               qPrintable(error.detail().value_or(error.message())));
                    if (stillCurrent())
                        self->endExpiredSession();
                }
                throw;
            }
            // 5xx, 429 and the like: the server may recover, the session stays.
            failure = std::current_exception();
            retryAfter = error.retryAfter();
            qCCritical(lcAuth, "Token refresh error (attempt %d): %s", attempt, qPrintable(error.message()));
        } catch (const AuthNetworkError &error) {
            failure = std::current_exception();
            qCCritical(lcAuth, "Token refresh network error (attempt %d): %s", attempt,
                       qPrintable(error.message()));
        } catch (...) {
            failure = std::current_exception();
            qCCritical(lcAuth, "Token refresh error (attempt %d): %s", attempt, qPrintable(describe(failure)));
        }
        lastError = failure;
        if (attempt == refreshAttempts)
            break;
        std::chrono::milliseconds pause = retryAfter ? std::chrono::seconds(*retryAfter) : pauses[attempt - 1];
        const QDeadlineTimer limit = self->m_refreshDeadline;
        if (limit.isForever()) {
            pause = std::min<std::chrono::milliseconds>(pause, longestRetryPause);
        } else if (pause.count() >= limit.remainingTime()) {
            qCWarning(lcAuth, "Token refresh gives up: waiting %lld ms more would pass its time limit",
                      qlonglong(pause.count()));
            break;
        }
        QCoro::Task<void> pausing = QCoro::sleepFor(pause);
        co_await pausing;
        if (!stillCurrent())
            throw OAuthError::missingCredentials();
    }
    if (!lastError)
        lastError = std::make_exception_ptr(AuthNetworkError(SignInMessages::timedOut()));
    qCCritical(lcAuth, "Token refresh failed after %d attempt(s): %s", attempts, qPrintable(describe(lastError)));
    std::rethrow_exception(lastError);
}
