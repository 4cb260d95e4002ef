// The token endpoint, the token provider and the shared refresh of
// OAuthManager.

#include "auth/OAuthManager.h"

#include "auth/AuthLogging.h"
#include "auth/AuthNetworkError.h"
#include "auth/OAuthError.h"
#include "auth/SignInMessages.h"
#include "auth/TokenStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>

namespace {

constexpr double validityBufferSeconds = 300.0;
constexpr int refreshAttempts = 3;
// A bounded refresh starts no attempt with less time than this left.
constexpr qint64 shortestAttemptMs = 500;
// A Retry-After beyond this is not waited for by a refresh without a budget.
constexpr std::chrono::seconds longestRetryPause(60);

// Only the standard members of a token endpoint's error body reach the
// screen and the log, without control characters and cut to a sane length.
struct ErrorBody
{
    std::optional<QString> summary;     // "error: error_description" (or an excerpt), for the log
    std::optional<QString> description; // error_description, for the user
};

ErrorBody readErrorBody(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return {};
    QJsonParseError parseError{};
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8(), &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        // An error page or plain text: a short excerpt of it.
        ErrorBody excerpt;
        if (const QString words = SignInMessages::plainExcerpt(body); !words.isEmpty())
            excerpt.summary = words;
        return excerpt;
    }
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

} // namespace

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
    // The last refresh lost its answer: go on with the token there is and
    // try again a little later.
    if (!m_refreshTask && !m_uncertainRetryAt.hasExpired() && canGoOnAfterFailedRefresh())
        co_return;
    QPointer<OAuthManager> self(this);
    // Every caller that comes while a refresh runs waits for that same one.
    const QFuture<void> refresh = m_refreshTask ? *m_refreshTask : startRefresh();
    try {
        co_await qCoro(refresh).waitForFinished();
    } catch (...) {
        if (!self || !self->canGoOnAfterFailedRefresh())
            throw;
        qCInfo(lcAuth, "Going on with the current access token until the refresh can be tried again");
    }
}

bool OAuthManager::accessTokenUsable()
{
    // Enough left for a request to reach Jira with it.
    constexpr double usableMarginSeconds = 10.0;
    return !m_tokenStore->isTokenExpired(usableMarginSeconds);
}

bool OAuthManager::canGoOnAfterFailedRefresh()
{
    if (m_authState.kind() != AuthStateKind::Authenticated)
        return false;
    const std::optional<QString> refreshToken = m_tokenStore->load().refreshToken;
    if (!refreshToken || (m_uncertainRefreshToken != refreshToken && m_spentRefreshToken != refreshToken))
        return false;
    return accessTokenUsable();
}

std::exception_ptr OAuthManager::rotationLost(std::exception_ptr refusal)
{
    if (accessTokenUsable())
        return std::make_exception_ptr(UserFacingError(SignInMessages::sessionNotRenewed()));
    qCCritical(lcAuth, "The session can't be renewed and its access token has expired: the session has ended");
    endExpiredSession();
    return refusal;
}

bool OAuthManager::needsRefresh()
{
    return m_tokenStore->isTokenExpired(validityBufferSeconds);
}

std::optional<QString> OAuthManager::accessTokenIfFresh()
{
    if (m_authState.kind() != AuthStateKind::Authenticated || needsRefresh())
        return std::nullopt;
    return m_tokenStore->load().accessToken;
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
    std::exception_ptr failure;
    try {
        co_await qCoro(refresh).waitForFinished(); // a refused refresh has signed out and throws
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        // Without a refresh token to renew it, the refused token ends the session.
        const std::optional<QString> refreshToken = m_tokenStore->load().refreshToken;
        if (refreshToken && m_spentRefreshToken == refreshToken) {
            qCCritical(lcAuth, "Jira refused the access token and the session can't be renewed: the session has ended");
            endExpiredSession();
        }
        std::rethrow_exception(failure);
    }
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
    if (m_spentRefreshToken == record.refreshToken) {
        // Sending it again only tells the server to revoke the whole grant.
        qCDebug(lcAuth, "No refresh: the refresh token went with a lost answer");
        std::rethrow_exception(rotationLost(std::make_exception_ptr(OAuthError::missingCredentials())));
    }
    // An earlier refresh with this token lost its answer: a refusal now
    // means the server rotated it then, not that the grant was revoked.
    bool answerLost = m_uncertainRefreshToken == record.refreshToken;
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
            if (error.isRefusal() && answerLost && stillCurrent()) {
                qCCritical(lcAuth, "Token refresh refused after an earlier answer was lost (%s): the rotated "
                                   "refresh token went with it; the session lasts as long as its access token",
                           qPrintable(error.detail().value_or(error.message())));
                self->m_spentRefreshToken = record.refreshToken;
                self->m_uncertainRefreshToken.reset();
                std::rethrow_exception(self->rotationLost(std::current_exception()));
            }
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
            // A reply that broke off or could not be read: the server may
            // have rotated the refresh token.
            if (error.kind() == OAuthError::Kind::InvalidResponse)
                answerLost = true;
            retryAfter = error.retryAfter();
            qCCritical(lcAuth, "Token refresh error (attempt %d): %s", attempt, qPrintable(error.message()));
        } catch (const AuthNetworkError &error) {
            failure = std::current_exception();
            if (error.mayHaveArrived())
                answerLost = true;
            qCCritical(lcAuth, "Token refresh network error (attempt %d): %s", attempt,
                       qPrintable(error.message()));
        } catch (...) {
            failure = std::current_exception();
            qCCritical(lcAuth, "Token refresh error (attempt %d): %s", attempt, qPrintable(SignInMessages::logText(failure)));
        }
        lastError = failure;
        if (answerLost && stillCurrent())
            self->m_uncertainRefreshToken = record.refreshToken;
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
    if (answerLost && stillCurrent()) {
        self->m_uncertainRetryAt = QDeadlineTimer(self->m_uncertainRetryDelay);
        qCWarning(lcAuth, "Token refresh: an answer was lost; the session goes on and the refresh is tried again later");
    }
    qCCritical(lcAuth, "Token refresh failed after %d attempt(s): %s", attempts, qPrintable(SignInMessages::logText(lastError)));
    try {
        std::rethrow_exception(lastError);
    } catch (const OAuthError &error) {
        // A server error of the token endpoint, said as what the user meets:
        // the session was not renewed, and trying again may do it.
        if (error.kind() == OAuthError::Kind::TokenExchangeFailed && error.statusCode() >= 500)
            throw OAuthError::renewalFailed(error);
        throw;
    }
}
