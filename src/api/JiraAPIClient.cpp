#include "api/JiraAPIClient.h"

#include "api/JiraErrorResponse.h"
#include "api/MultipartFormData.h"
#include "api/ApiLogging.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>

#include <QJsonDocument>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

namespace {

QCoro::Task<void> sleepFor(std::chrono::milliseconds duration)
{
    QCoro::Task<> sleeping = QCoro::sleepFor(duration);
    co_await std::move(sleeping);
}

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

// The body as text when it is valid UTF-8.
std::optional<QString> bodyText(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count) {
        if (finder.toNextBoundary() < 0)
            return text;
        ++seen;
    }
    return text.left(finder.position());
}

QString cutBody(const QByteArray &body, int count)
{
    const std::optional<QString> text = bodyText(body);
    return text ? firstCharacters(*text, count) : QStringLiteral("unknown");
}

std::optional<QString> errorMessageOf(const QByteArray &body)
{
    if (const std::optional<JiraErrorResponse> response = JiraErrorResponse::decode(body))
        return response->message();
    return std::nullopt;
}

QString urlText(const QUrl &url)
{
    return url.isEmpty() ? QStringLiteral("unknown") : url.toString(QUrl::FullyEncoded);
}

// The last path component of the URL (the query is not part of it), decoded.
QString lastPathComponent(const QUrl &url)
{
    if (url.isEmpty())
        return QStringLiteral("Resource");
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return QStringLiteral("/");
    return QUrl::fromPercentEncoding(segments.last().toUtf8());
}

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

JiraAPIClient::JiraAPIClient(QObject *parent) : JiraAPIClient(ServerConfiguration::load(), parent) {}

JiraAPIClient::JiraAPIClient(ServerConfiguration configuration, QObject *parent)
    : QObject(parent),
      m_configuration(std::move(configuration)),
      m_network(new QNetworkAccessManager(this)),
      m_pause(&sleepFor)
{
    // Never follow a redirect to another origin with our headers on it.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

JiraAPIClient::~JiraAPIClient() = default;

void JiraAPIClient::configure(const QString &cloudId, TokenProvider *tokenProvider)
{
    m_cloudId = cloudId;
    m_tokenProvider = tokenProvider;
}

void JiraAPIClient::clearConfiguration()
{
    m_cloudId.reset();
    m_tokenProvider = nullptr;
}

void JiraAPIClient::setTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds transferCap)
{
    m_idleTimeout = idle;
    m_transferCap = transferCap;
}

void JiraAPIClient::setPauseFunction(PauseFunction pause)
{
    m_pause = pause ? std::move(pause) : PauseFunction(&sleepFor);
}

JiraAPIClient::BodyEncoder JiraAPIClient::jsonBody(QJsonObject body)
{
    return [body = std::move(body)]() { return QJsonDocument(body).toJson(QJsonDocument::Compact); };
}

JiraAPIClient::BodyEncoder JiraAPIClient::jsonBody(QJsonArray body)
{
    return [body = std::move(body)]() { return QJsonDocument(body).toJson(QJsonDocument::Compact); };
}

bool JiraAPIClient::mayCarryToken(const QUrl &url, const ServerConfiguration &configuration)
{
    const QUrl &gateway = configuration.gatewayBaseUrl;
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (defaultPort(url) != defaultPort(gateway))
        return false;
    if (configuration.gatewayIsLocal())
        return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
    return gateway.scheme() == QLatin1String("https") && url.scheme() == QLatin1String("https")
           && url.host().compare(gateway.host(), Qt::CaseInsensitive) == 0;
}

namespace {

// The address of `endpoint` on the site `cloudId`, checked before a token is
// fetched for it. `invalidUrlMessage` is the error when no address can be built.
QUrl tokenSafeUrl(const JiraEndpoint &endpoint, const std::optional<QString> &cloudId,
                  const ServerConfiguration &configuration, const QString &invalidUrlMessage)
{
    if (!cloudId)
        throw APIError::invalidCloudId();
    const std::optional<QUrl> url = endpoint.url(*cloudId, configuration.gatewayBaseUrl);
    if (!url)
        throw APIError::invalidRequest(invalidUrlMessage);
    if (!JiraAPIClient::mayCarryToken(*url, configuration))
        throw APIError::invalidRequest(QStringLiteral("The API gateway address is not secure"));
    return *url;
}

} // namespace

QNetworkRequest JiraAPIClient::newRequest(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(std::min<qint64>(m_idleTimeout.count(), std::numeric_limits<int>::max())));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

QCoro::Task<QString> JiraAPIClient::freshAccessToken()
{
    QPointer<JiraAPIClient> self(this);
    if (TokenProvider *provider = m_tokenProvider) {
        QCoro::Task<void> refreshing = provider->ensureValidToken();
        co_await std::move(refreshing);
        if (!self)
            throw clientGone();
    }
    // A sign-out may have cleared the provider while the refresh ran.
    TokenProvider *provider = self->m_tokenProvider;
    if (!provider)
        throw APIError::unauthorized();
    QCoro::Task<QString> reading = provider->currentAccessToken();
    QString token = co_await std::move(reading);
    if (!self)
        throw clientGone();
    co_return token;
}

QCoro::Task<std::optional<QString>> JiraAPIClient::tokenAfterRejection(QByteArray authorization, bool renewedBefore)
{
    QPointer<JiraAPIClient> self(this);
    TokenProvider *provider = m_tokenProvider;
    if (!provider)
        co_return std::nullopt;
    const QByteArray bearer("Bearer ");
    const QString rejected = QString::fromUtf8(authorization.startsWith(bearer) ? authorization.mid(bearer.size())
                                                                                : authorization);
    std::optional<QString> token;
    try {
        QCoro::Task<std::optional<QString>> asking = provider->tokenAfterRejection(rejected, renewedBefore);
        token = co_await std::move(asking);
    } catch (const APIError &) {
        throw;
    } catch (const UserFacingError &error) {
        throw APIError::tokenRefreshFailed(error.message(), std::current_exception());
    }
    if (!self)
        throw clientGone();
    co_return token;
}

QCoro::Task<JiraRequest> JiraAPIClient::buildRequest(JiraEndpoint endpoint, BodyEncoder body)
{
    QPointer<JiraAPIClient> self(this);
    const QUrl url = tokenSafeUrl(endpoint, m_cloudId, m_configuration,
                                  QStringLiteral("Invalid URL for endpoint: ") + endpoint.description());

    QCoro::Task<QString> tokenTask = freshAccessToken();
    const QString token = co_await std::move(tokenTask);
    if (!self)
        throw clientGone();

    JiraRequest result{self->newRequest(url), endpoint.httpMethod(), QByteArray()};
    result.request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    result.request.setRawHeader("Accept", "application/json");
    if (body) {
        result.body = body();
        result.request.setRawHeader("Content-Type", "application/json");
    }
    qCDebug(lcNetworking, "%s %s", result.verb.constData(), qUtf8Printable(url.toString(QUrl::FullyEncoded)));
    co_return result;
}

QCoro::Task<void> JiraAPIClient::requestNoContent(JiraEndpoint endpoint, BodyEncoder body)
{
    QPointer<JiraAPIClient> self(this);
    QCoro::Task<JiraRequest> building = buildRequest(std::move(endpoint), std::move(body));
    JiraRequest built = co_await std::move(building);
    if (!self)
        throw clientGone();
    QCoro::Task<EmptyResponse> sending = self->performRequest<EmptyResponse>(std::move(built));
    co_await std::move(sending);
}

QCoro::Task<JiraAPIClient::RawReply> JiraAPIClient::sendOnce(JiraRequest request, bool quiet, QPointer<QObject> requester,
                                                              bool hasRequester)
{
    QPointer<JiraAPIClient> self(this);
    QNetworkReply *reply = nullptr;
    if (request.verb == "GET" && request.body.isEmpty())
        reply = m_network->get(request.request);
    else if (request.verb == "DELETE" && request.body.isEmpty())
        reply = m_network->deleteResource(request.request);
    else if (request.verb == "POST")
        reply = m_network->post(request.request, request.body);
    else if (request.verb == "PUT")
        reply = m_network->put(request.request, request.body);
    else
        reply = m_network->sendCustomRequest(request.request, request.verb, request.body);

    // setTransferTimeout only ends a transfer that stalls; this caps its whole length.
    auto capReached = std::make_shared<bool>(false);
    auto *cap = new QTimer(reply);
    cap->setSingleShot(true);
    connect(cap, &QTimer::timeout, reply, [reply, capReached] {
        *capReached = true;
        reply->abort();
    });
    cap->start(static_cast<int>(std::min<qint64>(m_transferCap.count(), std::numeric_limits<int>::max())));

    if (hasRequester) {
        if (requester)
            connect(requester, &QObject::destroyed, reply, &QNetworkReply::abort);
        else
            reply->abort();
    }

    QPointer<QNetworkReply> guard(reply);
    co_await reply;
    if (!self || !guard)
        throw clientGone();
    const std::unique_ptr<QNetworkReply, DeleteLater> owner(reply);
    cap->stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // error() is also set for 4xx/5xx; a connection-level code (below 200)
    // means the transfer itself failed, even after a status line arrived.
    const bool transportFailure = !status.isValid() || (error != QNetworkReply::NoError && error < 200);
    if (transportFailure && error != QNetworkReply::NoError) {
        const bool timedOut = *capReached || error == QNetworkReply::OperationCanceledError
                              || error == QNetworkReply::TimeoutError;
        const QString description = timedOut ? QStringLiteral("The request timed out.") : reply->errorString();
        if (!quiet)
            qCWarning(lcNetworking, "Network error: %s", qUtf8Printable(description));
        throw APIError::networkError(description, timedOut ? QNetworkReply::TimeoutError : error, timedOut);
    }
    if (!status.isValid())
        throw APIError::invalidRequest(QStringLiteral("Invalid response type"));

    RawReply result;
    result.statusCode = status.toInt();
    result.body = reply->readAll();
    if (reply->hasRawHeader("Retry-After"))
        result.retryAfter = reply->rawHeader("Retry-After");
    result.redirectTarget = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    result.url = request.url();
    if (!quiet)
        qCDebug(lcNetworking, "Response status: %ld, body size: %ld bytes", static_cast<long>(result.statusCode),
                static_cast<long>(result.body.size()));
    co_return result;
}

APIError JiraAPIClient::errorForStatus(const RawReply &reply)
{
    const int status = reply.statusCode;
    const auto longStatus = static_cast<long>(status);
    if (status == 401) {
        const std::optional<QString> message = errorMessageOf(reply.body);
        qCWarning(lcNetworking, "Unauthorized request (401): %s - %s", qUtf8Printable(urlText(reply.url)),
                  qUtf8Printable(message.value_or(QStringLiteral("no details"))));
        qCDebug(lcNetworking, "401 response body: %s",
                qUtf8Printable(bodyText(reply.body).value_or(QStringLiteral("unknown"))));
        return APIError::unauthorized();
    }
    if (status == 403) {
        qCWarning(lcNetworking, "Forbidden request (403): %s", qUtf8Printable(urlText(reply.url)));
        const std::optional<QString> message = errorMessageOf(reply.body);
        qCDebug(lcNetworking, "403 response body: %s", qUtf8Printable(message.value_or(QStringLiteral("unknown"))));
        return APIError::httpError(403, message);
    }
    if (status == 404) {
        qCWarning(lcNetworking, "Not found (404): %s", qUtf8Printable(urlText(reply.url)));
        return APIError::notFound(lastPathComponent(reply.url));
    }
    if (status == 429) {
        const std::optional<double> retryAfter =
            reply.retryAfter ? parseRetryAfter(*reply.retryAfter) : std::optional<double>();
        qCWarning(lcNetworking, "Rate limited, retry after: %f seconds", retryAfter.value_or(0.0));
        return APIError::rateLimited(retryAfter);
    }
    const std::optional<QString> message = errorMessageOf(reply.body);
    if (status >= 500 && status <= 599) {
        qCWarning(lcNetworking, "Server error %ld: %s", longStatus,
                  qUtf8Printable(message.value_or(QStringLiteral("unknown"))));
        qCDebug(lcNetworking, "Server error response body: %s", qUtf8Printable(cutBody(reply.body, 500)));
        return APIError::serverError(status, message);
    }
    qCWarning(lcNetworking, "HTTP error %ld: %s", longStatus, qUtf8Printable(message.value_or(QStringLiteral("unknown"))));
    qCDebug(lcNetworking, "HTTP error response body: %s", qUtf8Printable(cutBody(reply.body, 500)));
    return APIError::httpError(status, message);
}

APIError JiraAPIClient::decodingFailure(const QByteArray &body, const QString &description, std::exception_ptr error)
{
    qCWarning(lcNetworking, "Decoding error: %s", qUtf8Printable(description));
    if (const std::optional<QString> text = bodyText(body))
        qCDebug(lcNetworking, "Response body: %s", qUtf8Printable(firstCharacters(*text, 1000)));
    return APIError::decodingError(description, std::move(error));
}

APIError JiraAPIClient::clientGone()
{
    return APIError::networkError(QStringLiteral("The request was cancelled."),
                                  QNetworkReply::OperationCanceledError);
}

std::optional<double> JiraAPIClient::retryDelaySeconds(const APIError &error, int attempt, const QByteArray &verb)
{
    if (attempt < 0 || attempt >= maxRetries)
        return std::nullopt;
    // A POST (create issue, add comment) is not idempotent: send it again only
    // when the server cannot have acted on it.
    const bool resendable = verb != "POST";
    const double n = attempt;
    switch (error.kind()) {
    case APIError::Kind::RateLimited:
        if (const std::optional<double> retryAfter = error.retryAfter(); retryAfter && !std::isnan(*retryAfter))
            return *retryAfter;
        return 2.0 * (n + 1);
    case APIError::Kind::TokenRefreshFailed:
    case APIError::Kind::Unauthorized:
        return 1.0;
    case APIError::Kind::NetworkError:
        if (!resendable && !error.failedBeforeSending())
            return std::nullopt;
        return n + 1;
    case APIError::Kind::ServerError:
        if (!resendable)
            return std::nullopt;
        return n + 1;
    default:
        return std::nullopt;
    }
}

std::chrono::milliseconds JiraAPIClient::boundedPause(double seconds)
{
    if (std::isnan(seconds) || seconds <= 0)
        return std::chrono::milliseconds(0);
    const double limit = static_cast<double>(maxRetryPause.count()) / 1000.0;
    if (seconds >= limit)
        return maxRetryPause;
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

std::optional<std::chrono::milliseconds> JiraAPIClient::prepareRetry(const APIError &error, const QByteArray &verb,
                                                                     int attempt) const
{
    const std::optional<double> seconds = retryDelaySeconds(error, attempt, verb);
    if (!seconds)
        return std::nullopt;
    const long retryNumber = attempt + 1;
    const long limit = maxRetries;
    switch (error.kind()) {
    case APIError::Kind::RateLimited:
        qCInfo(lcNetworking, "Rate limited, retrying after %f seconds (attempt %ld/%ld)", *seconds, retryNumber, limit);
        break;
    case APIError::Kind::NetworkError:
    case APIError::Kind::ServerError:
        qCInfo(lcNetworking, "Transient error, retrying after %f seconds (attempt %ld/%ld)", *seconds, retryNumber,
               limit);
        break;
    default:
        break;
    }
    return boundedPause(*seconds);
}

std::optional<double> JiraAPIClient::parseRetryAfter(const QByteArray &value)
{
    if (value.isEmpty())
        return std::nullopt;
    const char *begin = value.constData();
    const char *end = begin + value.size();
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end || *begin == '+' || *begin == '-')
        return std::nullopt;

    std::chars_format format = std::chars_format::general;
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        begin += 2;
        format = std::chars_format::hex;
        if (*begin == '+' || *begin == '-')
            return std::nullopt;
    }
    // from_chars skips no blanks; any blank, sign or stray character fails.
    double parsed = 0;
    const std::from_chars_result result = std::from_chars(begin, end, parsed, format);
    if (result.ptr != end)
        return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small gives zero, as strtod would.
        const QByteArray text(begin, end - begin);
        const qsizetype exponentAt = format == std::chars_format::hex ? text.indexOf('p') : text.toLower().indexOf('e');
        const qsizetype pAt = format == std::chars_format::hex ? text.toLower().indexOf('p') : exponentAt;
        const bool tiny = pAt >= 0 && text.mid(pAt + 1).startsWith('-');
        parsed = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -parsed : parsed;
}

QString JiraAPIClient::mimeType(const QString &fileName)
{
    const QString lastComponent = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = lastComponent.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : lastComponent.mid(dot + 1).toLower();
    if (!extension.isEmpty()) {
        static const QMimeDatabase database;
        const QMimeType type =
            database.mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault())
            return type.name();
    }
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("json"), QStringLiteral("application/json")},
        {QStringLiteral("xml"), QStringLiteral("application/xml")},
        {QStringLiteral("zip"), QStringLiteral("application/zip")},
    };
    for (const auto &[knownExtension, type] : table) {
        if (knownExtension == extension)
            return type;
    }
    return QStringLiteral("application/octet-stream");
}

QCoro::Task<QByteArray> JiraAPIClient::downloadData(QUrl url, QPointer<QObject> owner)
{
    QPointer<JiraAPIClient> self(this);
    const bool hasOwner = !owner.isNull();
    if (!mayCarryToken(url, m_configuration))
        throw APIError::invalidRequest(QStringLiteral("Downloads are only allowed from the Jira API gateway"));
    TokenProvider *provider = m_tokenProvider;
    if (!provider)
        throw APIError::unauthorized();
    QCoro::Task<QString> reading = provider->currentAccessToken();
    const QString token = co_await std::move(reading);
    if (!self)
        throw clientGone();

    // Redirects are followed here, one hop at a time: the token goes along
    // only while the address stays on the gateway's origin. The attachment
    // routes send the bytes from a separate media host, which must get no
    // token (it refuses a request that carries one). Off the gateway only
    // https is followed; a local gateway may also send us to a loopback host.
    QUrl current = url;
    bool withToken = true;
    for (int hop = 0; hop <= maxDownloadRedirects; ++hop) {
        JiraRequest request{self->newRequest(current), QByteArrayLiteral("GET"), QByteArray()};
        request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (withToken)
            request.request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QCoro::Task<RawReply> sending = self->sendOnce(std::move(request), true, owner, hasOwner);
        const RawReply reply = co_await std::move(sending);
        if (!self)
            throw clientGone();
        if (reply.statusCode >= 200 && reply.statusCode <= 299)
            co_return reply.body;
        if (reply.statusCode >= 300 && reply.statusCode <= 399 && reply.redirectTarget.isValid()
            && !reply.redirectTarget.isEmpty()) {
            const QUrl next = current.resolved(reply.redirectTarget);
            const bool sameOrigin = mayCarryToken(next, self->m_configuration);
            const bool plainLocal = self->m_configuration.gatewayIsLocal() && next.scheme() == QLatin1String("http")
                                    && isLoopbackHost(next.host());
            const bool secure = next.userInfo().isEmpty() && (next.scheme() == QLatin1String("https") || plainLocal);
            if (!secure)
                break;
            withToken = withToken && sameOrigin;
            current = next;
            continue;
        }
        break;
    }
    throw APIError::networkError(QStringLiteral("The server returned a bad response."),
                                 QNetworkReply::ProtocolFailure);
}

QCoro::Task<QList<JiraAttachment>> JiraAPIClient::uploadAttachment(QString issueKey, QString fileName,
                                                                   QByteArray data, std::optional<QString> mimeType)
{
    QPointer<JiraAPIClient> self(this);
    const QUrl url = tokenSafeUrl(JiraEndpoint::attachments(issueKey), m_cloudId, m_configuration,
                                  QStringLiteral("Invalid URL for attachments endpoint"));

    QCoro::Task<QString> tokenTask = freshAccessToken();
    const QString token = co_await std::move(tokenTask);
    if (!self)
        throw clientGone();

    MultipartFormData form;
    form.boundary = MultipartFormData::makeBoundary();
    form.parts.append({QStringLiteral("file"), fileName,
                       mimeType ? *mimeType : JiraAPIClient::mimeType(fileName), std::move(data)});

    JiraRequest request{self->newRequest(url), QByteArrayLiteral("POST"), form.encode()};
    request.request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + form.boundary.toUtf8());
    request.request.setRawHeader("X-Atlassian-Token", "no-check");
    qCDebug(lcNetworking, "Uploading attachment: %s to %s", qUtf8Printable(fileName), qUtf8Printable(issueKey));
    QCoro::Task<QList<JiraAttachment>> sending = self->performRequest<QList<JiraAttachment>>(std::move(request));
    co_return co_await std::move(sending);
}
