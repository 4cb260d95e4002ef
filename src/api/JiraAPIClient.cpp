#include "api/JiraAPIClient.h"

#include "api/OneShotBody.h"
#include "api/PrefetchedReplies.h"
#include "api/ApiLogging.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

// The JSON reader reads a little past the end of a text; a body with that
// much room after it is read where it lies instead of being copied first.
constexpr qsizetype jsonReadPadding = 64;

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
      m_onceNetwork(new QNetworkAccessManager(this)),
      m_tokens(new TokenRenewal(this)),
      m_resendPause(new ResendPause(this))
{
    // Never follow a redirect to another origin with our headers on it.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_onceNetwork->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_uploads.setIdleTimeout(m_idleTimeout);
}

bool JiraAPIClient::mustNotRepeat(const JiraRequest &request)
{
    return request.sentOnce || request.openBody || mustNotRepeat(request.verb);
}

JiraAPIClient::~JiraAPIClient() = default;

void JiraAPIClient::configure(const QString &cloudId, TokenProvider *tokenProvider)
{
    m_cloudId = cloudId;
    m_tokens->setProvider(tokenProvider);
}

void JiraAPIClient::clearConfiguration()
{
    m_cloudId.reset();
    m_tokens->setProvider(nullptr);
}

std::optional<PlainGetMaker> JiraAPIClient::plainGets(const QString &accessToken) const
{
    if (!m_cloudId)
        return std::nullopt;
    return PlainGetMaker(m_configuration, *m_cloudId, accessToken, m_idleTimeout);
}

void JiraAPIClient::setPrefetchedReplies(std::shared_ptr<PrefetchedReplies> replies)
{
    m_prefetched = std::move(replies);
}

bool JiraAPIClient::cameWhole(QNetworkReply *reply, const QByteArray &body)
{
    if (reply->hasRawHeader("Content-Encoding"))
        return true;
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return !known || announced <= body.size();
}

QByteArray JiraAPIClient::readReplyBody(QNetworkReply *reply)
{
    QByteArray body;
    const qint64 available = reply->bytesAvailable();
    if (available > 0 && available < std::numeric_limits<qsizetype>::max() - jsonReadPadding) {
        body.reserve(qsizetype(available) + jsonReadPadding);
        body.resize(qsizetype(available));
        const qint64 read = reply->read(body.data(), available);
        body.resize(qsizetype(std::max<qint64>(read, 0)));
    }
    if (!reply->atEnd())
        body += reply->readAll();
    return body;
}

void JiraAPIClient::setTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds transferCap)
{
    m_idleTimeout = idle;
    m_transferCap = transferCap;
    m_uploads.setIdleTimeout(idle);
}

void JiraAPIClient::setPauseFunction(PauseFunction pause)
{
    m_resendPause->setPauseFunction(std::move(pause));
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
        throw APIError::invalidRequest(QCoreApplication::translate("JiraAPIClient", "The API gateway address is not secure"));
    return *url;
}

} // namespace

QNetworkRequest JiraAPIClient::plainRequest(const QUrl &url, std::chrono::milliseconds idleTimeout)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(std::min<qint64>(idleTimeout.count(), std::numeric_limits<int>::max())));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

QNetworkRequest JiraAPIClient::apiRequest(const QUrl &url, const QString &accessToken,
                                          std::chrono::milliseconds idleTimeout)
{
    QNetworkRequest request = plainRequest(url, idleTimeout);
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.setRawHeader("Accept", "application/json");
    return request;
}

QNetworkRequest JiraAPIClient::newRequest(const QUrl &url) const
{
    return plainRequest(url, m_idleTimeout);
}

QCoro::Task<JiraRequest> JiraAPIClient::buildRequest(JiraEndpoint endpoint, BodyEncoder body)
{
    QPointer<JiraAPIClient> self(this);
    const QUrl url = tokenSafeUrl(endpoint, m_cloudId, m_configuration,
                                  tr("Invalid URL for endpoint: %1").arg(endpoint.description()));

    QCoro::Task<QString> tokenTask = m_tokens->freshToken();
    const QString token = co_await std::move(tokenTask);
    if (!self)
        throw clientGone();

    JiraRequest result{apiRequest(url, token, self->m_idleTimeout), endpoint.httpMethod(), QByteArray()};
    result.sentOnce = endpoint.mustNotRepeat();
    result.judgesToken = !endpoint.isAgile();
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
    QCoro::Task<EmptyResponse> sending = self->performChange<EmptyResponse>(std::move(built));
    co_await std::move(sending);
}

QCoro::Task<std::optional<JiraAPIClient::RawReply>> JiraAPIClient::fetchedAhead(JiraRequest request, bool quiet)
{
    if (!m_prefetched || request.verb != "GET" || !request.body.isEmpty())
        co_return std::nullopt;
    std::optional<QFuture<PrefetchedReplies::Body>> ahead =
        m_prefetched->take(request.request.url(), request.request.rawHeader("Authorization"));
    if (!ahead)
        co_return std::nullopt;
    QFuture<PrefetchedReplies::Body> arriving = *ahead;
    co_await qCoro(arriving).waitForFinished();
    if (arriving.isCanceled() || arriving.resultCount() == 0)
        co_return std::nullopt;
    PrefetchedReplies::Body body = arriving.result();
    if (!body)
        co_return std::nullopt;
    RawReply made;
    made.statusCode = 200;
    made.body = std::move(body->body);
    made.memoDigest = std::move(body->digest);
    made.url = request.url();
    if (!quiet)
        qCDebug(lcNetworking, "Fetched ahead: %ld bytes", static_cast<long>(made.body.size()));
    co_return made;
}

QCoro::Task<JiraAPIClient::RawReply> JiraAPIClient::sendOnce(JiraRequest request, bool quiet, QPointer<QObject> requester,
                                                              bool hasRequester)
{
    QPointer<JiraAPIClient> self(this);
    // The work it belongs to was given up: nothing more goes out for it.
    if (request.givenUp())
        throw clientGone();
    if (m_prefetched && !hasRequester) {
        QCoro::Task<std::optional<RawReply>> taking = fetchedAhead(request, quiet);
        std::optional<RawReply> ahead = co_await std::move(taking);
        if (!self)
            throw clientGone();
        if (ahead)
            co_return std::move(*ahead);
    }
    QNetworkReply *reply = nullptr;
    QPointer<OneShotBody> oneShot;
    const bool once = mustNotRepeat(request);
    // A body read as it goes out (a file): however long it takes, only
    // silence ends it (see the timer below).
    const bool streamed = static_cast<bool>(request.openBody);
    if (once) {
        // A fresh connection, closed after this one request: a keep-alive
        // connection the server has quietly dropped would otherwise make Qt
        // send the request again, and a reply cut short could not be told
        // from such a drop. HTTP/1.1 only, whose behaviour here is known.
        QNetworkRequest single = request.request;
        single.setRawHeader("Connection", "close");
        single.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        single.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        oneShot = streamed ? request.openBody() : new OneShotBody(request.body);
        single.setHeader(QNetworkRequest::ContentLengthHeader, oneShot->size());
        if (streamed)
            single.setTransferTimeout(0);
        reply = m_onceNetwork->sendCustomRequest(single, request.verb, oneShot);
        oneShot->setParent(reply);
        // A body that can't be read to its end gives the send up; queued, as
        // it fails while the network layer reads it.
        connect(oneShot, &OneShotBody::failed, reply, &QNetworkReply::abort, Qt::QueuedConnection);
    } else if (request.verb == "GET" && request.body.isEmpty())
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
    if (streamed)
        m_uploads.waitWhileBytesMove(reply, cap);
    else
        cap->start(static_cast<int>(std::min<qint64>(m_transferCap.count(), std::numeric_limits<int>::max())));
    AttachmentUploadSender::reportProgress(reply, request, oneShot ? oneShot->size() : request.body.size());

    if (hasRequester) {
        if (requester)
            connect(requester, &QObject::destroyed, reply, &QNetworkReply::abort);
        else
            reply->abort();
    }
    if (request.watched) {
        if (request.watch)
            request.watch->watchReply(reply);
        else
            reply->abort();
    }

    QPointer<QNetworkReply> guard(reply);
    co_await reply;
    if (!self || !guard)
        throw clientGone();
    const std::unique_ptr<QNetworkReply, DeleteLater> owner(reply);
    cap->stop();

    if (oneShot && !oneShot->failure().isEmpty()) {
        // Cut off mid-body: the server has no whole request to act on.
        qCWarning(lcNetworking, "%s %s: the body could not be read to its end: %s", request.verb.constData(),
                  qUtf8Printable(request.url().toString(QUrl::RemoveQuery)), qUtf8Printable(oneShot->failure()));
        throw APIError::networkError(oneShot->failure(), QNetworkReply::OperationCanceledError);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // error() is also set for 4xx/5xx; a connection-level code (below 200)
    // means the transfer itself failed, even after a status line arrived.
    const bool transportFailure = !status.isValid() || (error != QNetworkReply::NoError && error < 200);
    if (transportFailure && error != QNetworkReply::NoError) {
        // Ended because its work was given up: not a failure of the site.
        if (request.givenUp() && error == QNetworkReply::OperationCanceledError && !*capReached)
            throw clientGone();
        const bool timedOut = *capReached || error == QNetworkReply::OperationCanceledError
                              || error == QNetworkReply::TimeoutError;
        const QString description = timedOut ? tr("The request timed out.") : reply->errorString();
        if (!quiet)
            qCWarning(lcNetworking, "Network error: %s", qUtf8Printable(description));
        const QNetworkReply::NetworkError code = timedOut ? QNetworkReply::TimeoutError : error;
        if (once) {
            // Not a byte of the body left: the server cannot have acted on it.
            const bool sentNothing = oneShot && !oneShot->wasRead() && oneShot->size() > 0;
            const APIError refused = APIError::networkError(description, code, timedOut, sentNothing);
            if (refused.failedBeforeSending())
                throw refused;
            qCWarning(lcNetworking, "%s %s was sent, but its reply did not come whole", request.verb.constData(),
                      qUtf8Printable(request.url().toString(QUrl::RemoveQuery)));
            throw APIError::outcomeUnknown(description, code, timedOut);
        }
        throw APIError::networkError(description, code, timedOut);
    }
    if (!status.isValid())
        throw APIError::invalidRequest(tr("Invalid response type"));

    RawReply result;
    result.statusCode = status.toInt();
    result.body = readReplyBody(reply);
    if (!cameWhole(reply, result.body)) {
        // A reply that ends before the length it announced was cut: a
        // network failure, not a reply that can't be read. After a request
        // sent once, the server may have acted on it.
        qCWarning(lcNetworking, "%s %s was sent, but its reply did not come whole", request.verb.constData(),
                  qUtf8Printable(request.url().toString(QUrl::RemoveQuery)));
        if (once)
            throw APIError::outcomeUnknown(tr("The reply was cut short."),
                                           QNetworkReply::RemoteHostClosedError, false);
        throw APIError::networkError(tr("The reply was cut short."), QNetworkReply::RemoteHostClosedError,
                                     false);
    }
    if (reply->hasRawHeader("Retry-After"))
        result.retryAfter = reply->rawHeader("Retry-After");
    result.redirectTarget = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    result.url = request.url();
    if (!quiet)
        qCDebug(lcNetworking, "Response status: %ld, body size: %ld bytes", static_cast<long>(result.statusCode),
                static_cast<long>(result.body.size()));
    co_return result;
}

QThreadPool *JiraAPIClient::decodePool()
{
    // Two cores are left to the main thread (which reads the transfers and
    // draws the window) and the network thread, so a board of many pages
    // decodes beside its transfers instead of slowing them down; at least
    // two threads decode.
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool; // lives as long as the process
        threads->setMaxThreadCount(std::max(2, QThread::idealThreadCount() - 2));
        return threads;
    }();
    return pool;
}

QCoro::Task<QByteArray> JiraAPIClient::downloadData(QUrl url, QPointer<QObject> owner)
{
    QPointer<JiraAPIClient> self(this);
    const bool hasOwner = !owner.isNull();
    if (!mayCarryToken(url, m_configuration))
        throw APIError::invalidRequest(tr("Downloads are only allowed from the Jira API gateway"));
    QCoro::Task<QString> reading = m_tokens->storedToken();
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
            if (!secure) {
                qCWarning(lcNetworking, "Refused a download redirect to an address that is not safe to follow");
                throw APIError::invalidRequest(tr("The file is sent from an address Tavolin does not fetch from"));
            }
            withToken = withToken && sameOrigin;
            current = next;
            continue;
        }
        if (reply.statusCode >= 400)
            throw errorForStatus(reply);
        break;
    }
    throw APIError::networkError(tr("The server returned a bad response."),
                                 QNetworkReply::ProtocolFailure);
}

QCoro::Task<QList<JiraAttachment>> JiraAPIClient::uploadAttachment(QString issueKey, QString fileName,
                                                                   UploadSource source, std::optional<QString> mimeType,
                                                                   UploadProgress progress)
{
    QPointer<JiraAPIClient> self(this);
    const QUrl url = tokenSafeUrl(JiraEndpoint::attachments(issueKey), m_cloudId, m_configuration,
                                  tr("Invalid URL for attachments endpoint"));

    QCoro::Task<QString> tokenTask = m_tokens->freshToken();
    const QString token = co_await std::move(tokenTask);
    if (!self)
        throw clientGone();

    QNetworkRequest attachments = self->newRequest(url);
    attachments.setRawHeader("Authorization", TokenRenewal::bearer(token));
    JiraRequest request = AttachmentUploadSender::uploadRequest(std::move(attachments), fileName, std::move(source),
                                                                mimeType, std::move(progress));
    qCDebug(lcNetworking, "Uploading attachment: %s to %s", qUtf8Printable(fileName), qUtf8Printable(issueKey));
    QCoro::Task<QList<JiraAttachment>> sending = self->performChange<QList<JiraAttachment>>(std::move(request));
    co_return co_await std::move(sending);
}
