#pragma once

// JiraAPIClient: the one client of the Jira Cloud REST API (through the API
// gateway, addressed by the chosen site's cloud id).
//
// Usage from a service (main thread, inside a coroutine):
//
//     // read with retry (rate limits, network and server errors, 401):
//     JiraIssue issue = co_await client->request<JiraIssue>(JiraEndpoint::issue(key));
//     // write with a JSON body, sent once (once more after a 401), no reply content:
//     co_await client->requestNoContent(JiraEndpoint::editIssue(key),
//                                       JiraAPIClient::jsonBody(QJsonObject{{"fields", fields}}));
//     // write whose reply is decoded, retried (create issue, add comment, archive):
//     auto created = co_await client->request<CreateIssueResponse>(JiraEndpoint::createIssue(),
//                                                                 JiraAPIClient::jsonBody(body));
//     // or step by step:
//     JiraRequest r = co_await client->buildRequest(endpoint, JiraAPIClient::jsonBody(body));
//     T value = co_await client->executeWithRetry<T>(r);   // or performRequest<T>(r): once
//     // files:
//     QByteArray bytes = co_await client->downloadData(attachment.content);
//     QList<JiraAttachment> added = co_await client->uploadAttachment(key, name, UploadSource::file(path), mime);
//
// Every failure the client detects is an APIError; errors of the token
// provider (OAuthError) and of the JSON encoder pass through unchanged.
// Replies are decoded on a worker thread; the coroutine resumes on the
// main thread. The bearer token goes only to the configured gateway (https,
// or http on the loopback when the gateway itself is local); API requests
// follow only same-origin redirects; downloads follow redirects to other
// hosts without the Authorization header. TLS errors are never ignored.

#include "api/APIError.h"
#include "api/AttachmentUploadSender.h"
#include "api/ChangeRetryPolicy.h"
#include "api/EmptyResponse.h"
#include "api/JiraEndpoint.h"
#include "api/JiraRequest.h"
#include "api/PlainGetMaker.h"
#include "api/ReplyMemo.h"
#include "api/RequestWatch.h"
#include "api/ResendPause.h"
#include "api/RetryPolicy.h"
#include "api/ServerConfiguration.h"
#include "api/TokenProvider.h"
#include "api/TokenRenewal.h"
#include "api/UploadSource.h"
#include "model/JiraAttachment.h"
#include "model/JsonCodec.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class PrefetchedReplies;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

class JiraAPIClient : public QObject
{
    Q_OBJECT
public:
    // Produces the JSON bytes of a request body; called once, while the
    // request is built. It may throw (the encoder's error reaches the caller).
    using BodyEncoder = std::function<QByteArray()>;
    // Told once the bytes of a 2xx reply are in, before they are decoded (a
    // caller that keeps a number of transfers running starts the next one).
    // Runs on the main thread and must not throw.
    using ReceivedCallback = std::function<void()>;
    // Suspends the calling coroutine for the given time (injectable for tests).
    using PauseFunction = ResendPause::PauseFunction;

    // The retry routine's rules: see RetryPolicy.
    static constexpr int maxRetries = RetryPolicy::maxRetries;
    static constexpr std::chrono::milliseconds maxRetryPause = RetryPolicy::maxRetryPause;
    static constexpr std::chrono::milliseconds defaultIdleTimeout{60'000};
    static constexpr std::chrono::milliseconds defaultTransferCap{300'000};
    static constexpr int maxDownloadRedirects = 5;

    // Reads the gateway address from ServerConfiguration::load().
    explicit JiraAPIClient(QObject *parent = nullptr);
    explicit JiraAPIClient(ServerConfiguration configuration, QObject *parent = nullptr);
    ~JiraAPIClient() override;

    // --- configuration -------------------------------------------------
    void configure(const QString &cloudId, TokenProvider *tokenProvider);
    void clearConfiguration();
    std::optional<QString> cloudId() const { return m_cloudId; }
    TokenProvider *tokenProvider() const { return m_tokens->provider(); }
    const ServerConfiguration &serverConfiguration() const { return m_configuration; }

    // Idle timeout per request (no data for this long ends it) and the cap
    // on a whole transfer.
    void setTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds transferCap);
    void setPauseFunction(PauseFunction pause);

    // GET requests as this client makes them, with the given token, for a
    // prefetch on another thread; nothing without a cloud id.
    std::optional<PlainGetMaker> plainGets(const QString &accessToken) const;
    // Replies fetched ahead: a GET this client would send that is among
    // them is answered from there (once), without a request of its own.
    void setPrefetchedReplies(std::shared_ptr<PrefetchedReplies> replies);
    // The whole body of a finished reply, read once into a buffer with room
    // for the JSON reader.
    static QByteArray readReplyBody(QNetworkReply *reply);
    // Whether a finished reply's body is as long as it announced. A
    // connection closed mid-body can end a reply without an error; such a
    // body was cut, not sent malformed. (A compressed body is not measured:
    // its announced length is of the compressed bytes.)
    static bool cameWhole(QNetworkReply *reply, const QByteArray &body);
    // A request as this client sends it: the idle timeout, and redirects
    // kept to the same origin.
    static QNetworkRequest plainRequest(const QUrl &url, std::chrono::milliseconds idleTimeout);
    // plainRequest to the API, with the token and JSON asked for.
    static QNetworkRequest apiRequest(const QUrl &url, const QString &accessToken,
                                      std::chrono::milliseconds idleTimeout);

    // --- request steps -------------------------------------------------
    // Checks, in order: cloud id (invalidCloudId), URL (invalidRequest
    // "Invalid URL for endpoint: " + description), the provider's
    // ensureValidToken, the provider again (unauthorized), its
    // currentAccessToken; then the request with Authorization, Accept and,
    // with a body, Content-Type: application/json. Sends nothing.
    QCoro::Task<JiraRequest> buildRequest(JiraEndpoint endpoint, BodyEncoder body = {});

    // Sends once; maps the status to APIError; decodes T. With a memo, a
    // reply whose bytes it knows is not decoded again.
    template<class T>
    QCoro::Task<T> performRequest(JiraRequest request, ReceivedCallback received = {},
                                  std::shared_ptr<ReplyMemo<T>> memo = {});

    // performRequest with up to three resends after rateLimited (pause
    // Retry-After, else 2, 4, 6 s), networkError and serverError (1, 2, 3 s),
    // unauthorized and tokenRefreshFailed (1 s). A POST (create issue, add
    // comment) is resent only when it cannot have reached the server: after
    // 429, 401 or a connection that failed before sending. A POST that was
    // sent but got no whole reply fails with outcomeUnknown, never resent.
    template<class T>
    QCoro::Task<T> executeWithRetry(JiraRequest request, int attempt = 0, ReceivedCallback received = {},
                                    std::shared_ptr<ReplyMemo<T>> memo = {});
    // After a 401: asks the token provider which token to resend with
    // (nothing: the request fails as it is). A failed refresh becomes
    // tokenRefreshFailed.
    QCoro::Task<std::optional<QString>> tokenAfterRejection(QByteArray authorization, bool renewedBefore)
    {
        return m_tokens->tokenAfterRejection(std::move(authorization), renewedBefore);
    }

    // buildRequest + executeWithRetry; `received`, when given, is told when
    // the reply's bytes are in; `memo`, when given, spares decoding a reply
    // it has seen; `watch`, when given, sees the reply's bytes arrive and can
    // give the request up (no resend after that).
    template<class T>
    QCoro::Task<T> request(JiraEndpoint endpoint, BodyEncoder body = {}, ReceivedCallback received = {},
                           std::shared_ptr<ReplyMemo<T>> memo = {}, QPointer<RequestWatch> watch = {});
    // Sends a change once, without the retry routine. Two answers mean the
    // site carried nothing out, and the change goes once more (each at most
    // once), with a fresh one-shot body:
    // - a 429: after the pause its Retry-After asks for (else 2 s; at most
    //   maxRetryPause), during which the client's other requests wait too;
    //   limited again, the 429 is thrown;
    // - a 401: the token provider renews the token (one shared refresh);
    //   refused again, or when the token can't be renewed, the provider ends
    //   the session and the 401 (or the refresh's failure) is thrown.
    template<class T>
    QCoro::Task<T> performChange(JiraRequest request);

    // buildRequest + performChange (no retry; once more only after a 401).
    template<class T>
    QCoro::Task<T> requestOnce(JiraEndpoint endpoint, BodyEncoder body = {});
    // buildRequest + performChange<EmptyResponse> (edit, delete, transition).
    QCoro::Task<void> requestNoContent(JiraEndpoint endpoint, BodyEncoder body = {});

    // GET of an absolute URL with the stored token (no refresh); the body of
    // a 2xx reply. Only addresses on the configured gateway are accepted
    // (invalidRequest otherwise); redirects are followed, and the token is
    // dropped for good once one leaves the gateway (the media host that
    // attachment bytes come from refuses it); other statuses give networkError. With an
    // owner, the transfer is aborted when the owner is destroyed (a view that
    // went away); the task then fails with networkError.
    QCoro::Task<QByteArray> downloadData(QUrl url, QPointer<QObject> owner = {});

    // multipart/form-data POST of one file to the issue's attachments, sent
    // once (once more after a 401, as performChange). Without mimeType, the
    // type comes from the file name (FileMimeType), else
    // "application/octet-stream". A file on disk is read as the body
    // goes out, so memory does not grow with it, and the upload has no time
    // limit but the idle timeout; `progress` is told how much has gone.
    QCoro::Task<QList<JiraAttachment>> uploadAttachment(QString issueKey, QString fileName, UploadSource source,
                                                        std::optional<QString> mimeType = std::nullopt,
                                                        UploadProgress progress = {});

    // --- body helpers ----------------------------------------------------
    template<class B>
    static BodyEncoder jsonBody(B body)
    {
        return [body = std::move(body)]() { return encodeJson<B>(body); };
    }
    static BodyEncoder jsonBody(QJsonObject body);
    static BodyEncoder jsonBody(QJsonArray body);

    // --- rules, public for their tests -----------------------------------
    // RetryPolicy::retryDelaySeconds for a request with this verb.
    static std::optional<double> retryDelaySeconds(const APIError &error, int attempt, const QByteArray &verb)
    {
        return RetryPolicy::retryDelaySeconds(error, attempt, !mustNotRepeat(verb));
    }
    // RetryPolicy::mustNotRepeat: such requests are sent at most once, on a
    // connection of their own, and reported as outcomeUnknown when the
    // reply does not come whole.
    static bool mustNotRepeat(const QByteArray &verb) { return RetryPolicy::mustNotRepeat(verb); }
    // The verb's rule, or a request marked to be sent once (an archive, whose
    // repeat after a lost reply finds the issue archived and is refused).
    static bool mustNotRepeat(const JiraRequest &request);
    static std::chrono::milliseconds boundedPause(double seconds) { return RetryPolicy::boundedPause(seconds); }
    // May a request carrying the bearer token go to `url`? Only to the
    // gateway's own origin over https, or over http when the gateway itself
    // is on the loopback.
    static bool mayCarryToken(const QUrl &url, const ServerConfiguration &configuration);

private:
    struct RawReply
    {
        int statusCode = 0;
        QByteArray body;
        std::optional<QByteArray> retryAfter;
        QUrl redirectTarget;
        QUrl url;
        // ReplyMemo's digest of body, when it came worked out with a reply
        // fetched ahead: a memo that knows it hands its value out at once.
        QByteArray memoDigest;
    };

    // Replies up to this size are decoded on the calling thread: the trip to
    // the decoding pool and back costs more than their decoding, and a reply
    // fetched ahead is then read without waiting for a turn of the event
    // loop, which a frame being drawn can hold up.
    static constexpr qsizetype decodedInPlace = 64 * 1024;

    template<class T>
    struct DecodeOutcome
    {
        std::optional<T> value;
        QString error;
        std::exception_ptr exception;
    };

    template<class T>
    static DecodeOutcome<T> decodeBody(const QByteArray &body)
    {
        DecodeOutcome<T> outcome;
        try {
            outcome.value = decodeJson<T>(body);
        } catch (const std::exception &e) {
            outcome.error = QString::fromUtf8(e.what());
            outcome.exception = std::current_exception();
        }
        return outcome;
    }
    template<class T>
    static DecodeOutcome<T> decodeBodyWithMemo(const QByteArray &body, std::shared_ptr<ReplyMemo<T>> memo)
    {
        const QByteArray digest = ReplyMemo<T>::digest(body);
        if (std::optional<T> known = memo->find(digest)) {
            DecodeOutcome<T> outcome;
            outcome.value = std::move(known);
            return outcome;
        }
        DecodeOutcome<T> outcome = decodeBody<T>(body);
        if (outcome.value)
            memo->keep(digest, *outcome.value);
        return outcome;
    }

    QNetworkRequest newRequest(const QUrl &url) const;
    // The reply made ahead for a GET (PrefetchedReplies), once it is in;
    // nothing when there is none or it failed.
    QCoro::Task<std::optional<RawReply>> fetchedAhead(JiraRequest request, bool quiet);
    // With a requester (hasRequester), the reply is aborted when the
    // requester is destroyed, or at once when it is already gone.
    QCoro::Task<RawReply> sendOnce(JiraRequest request, bool quiet = false, QPointer<QObject> requester = {},
                                   bool hasRequester = false);
    // The APIError for a non-2xx reply, with its log lines.
    static APIError errorForStatus(const RawReply &reply);
    static APIError decodingFailure(const QByteArray &body, const QString &description, std::exception_ptr error);
    static APIError clientGone();
    // The agile API refused the renewed token as well (logged).
    static APIError agileRefusedRenewedToken();
    // The threads replies are decoded on.
    static QThreadPool *decodePool();

    ServerConfiguration m_configuration;
    QNetworkAccessManager *m_network = nullptr;
    // Only for requests that must not be repeated: every connection of its
    // carries one request and is closed after it, so none is ever reused.
    QNetworkAccessManager *m_onceNetwork = nullptr;
    // The token the requests carry, and its renewal after a 401.
    TokenRenewal *m_tokens = nullptr;
    std::optional<QString> m_cloudId;
    // The pauses before resends; a 429's holds back all the requests in flight.
    ResendPause *m_resendPause = nullptr;
    std::chrono::milliseconds m_idleTimeout = defaultIdleTimeout;
    std::chrono::milliseconds m_transferCap = defaultTransferCap;
    std::shared_ptr<PrefetchedReplies> m_prefetched;
    // The requests that send files to an issue's attachments.
    AttachmentUploadSender m_uploads;
};

template<class T>
QCoro::Task<T> JiraAPIClient::performRequest(JiraRequest request, ReceivedCallback received,
                                             std::shared_ptr<ReplyMemo<T>> memo)
{
    QPointer<JiraAPIClient> self(this);
    // (Every awaited task is a named local: GCC 12 mishandles temporaries
    // that live across a suspension.)
    QCoro::Task<RawReply> sending = sendOnce(std::move(request));
    const RawReply reply = co_await std::move(sending);
    if (!self)
        throw clientGone();
    if (reply.statusCode < 200 || reply.statusCode > 299)
        throw errorForStatus(reply);
    if (received) {
        received();
        if (!self)
            throw clientGone();
    }

    if constexpr (std::is_same_v<T, EmptyResponse>) {
        if (reply.body.isEmpty() || EmptyResponse::isWellFormedJson(reply.body))
            co_return EmptyResponse{};
        throw decodingFailure(reply.body, tr("The reply is not valid JSON."), {});
    } else {
        // A reply that came with its memo digest (fetched ahead) may be known
        // already, or be decoding ahead: then its decoding is waited for (or
        // run here, when no thread has taken it up), which a start does
        // before its window's first frame rather than after it.
        DecodeOutcome<T> outcome;
        if (memo && !reply.memoDigest.isEmpty())
            outcome.value = memo->findOrWait(reply.memoDigest);
        if (!outcome.value) {
            if (reply.body.size() <= decodedInPlace) {
                outcome = memo ? decodeBodyWithMemo<T>(reply.body, std::move(memo)) : decodeBody<T>(reply.body);
            } else {
                // Big pages (several MB) must not stall the UI: decode on a worker.
                QFuture<DecodeOutcome<T>> decoding =
                    memo ? QtConcurrent::run(decodePool(), &JiraAPIClient::decodeBodyWithMemo<T>, reply.body,
                                             std::move(memo))
                         : QtConcurrent::run(decodePool(), &JiraAPIClient::decodeBody<T>, reply.body);
                outcome = co_await decoding;
                if (!self)
                    throw clientGone();
            }
        }
        if (!outcome.value)
            throw decodingFailure(reply.body, outcome.error, outcome.exception);
        // Replies whose meaning depends on the exact 2xx status (a 207
        // "partly done") take it through setHttpStatus.
        if constexpr (requires(T &value) { value.setHttpStatus(reply.statusCode); })
            outcome.value->setHttpStatus(reply.statusCode);
        co_return std::move(*outcome.value);
    }
}

template<class T>
QCoro::Task<T> JiraAPIClient::executeWithRetry(JiraRequest request, int attempt, ReceivedCallback received,
                                               std::shared_ptr<ReplyMemo<T>> memo)
{
    QPointer<JiraAPIClient> self(this);
    RetryPolicy policy(!mustNotRepeat(request), request.judgesToken, attempt);
    for (;;) {
        // Another request's rate-limit pause holds this one back too.
        if (self->m_resendPause->holdsBack()) {
            QCoro::Task<void> waiting = self->m_resendPause->waitUntilClear();
            co_await std::move(waiting);
            if (!self)
                throw clientGone();
        }
        std::exception_ptr failure;
        RetryStep step;
        try {
            QCoro::Task<T> sending = self->performRequest<T>(request, received, memo);
            co_return co_await std::move(sending);
        } catch (const APIError &error) {
            failure = std::current_exception();
            // The work the request belongs to was given up: no resend.
            if (self && !request.givenUp())
                step = policy.afterFailure(error);
        }
        if (step.action == RetryStep::Action::AgileRefused)
            throw agileRefusedRenewedToken();
        if (!step.resends())
            std::rethrow_exception(failure);
        if (step.action == RetryStep::Action::RenewTokenAndResend) {
            const QByteArray rejected = request.request.rawHeader("Authorization");
            QCoro::Task<std::optional<QByteArray>> renewing =
                self->m_tokens->renewedAuthorization(rejected, step.renewedBefore);
            const std::optional<QByteArray> bearer = co_await std::move(renewing);
            if (!self)
                throw clientGone();
            if (!bearer)
                std::rethrow_exception(failure);
            policy.tokenRenewed(rejected, *bearer);
            request.request.setRawHeader("Authorization", *bearer);
        }
        QCoro::Task<void> pausing = self->m_resendPause->pauseBeforeResend(step.pause, step.holdsOthersBack);
        co_await std::move(pausing);
        if (!self)
            throw clientGone();
    }
}

template<class T>
QCoro::Task<T> JiraAPIClient::performChange(JiraRequest request)
{
    QPointer<JiraAPIClient> self(this);
    ChangeRetryPolicy policy(request.judgesToken);
    for (;;) {
        if (self->m_resendPause->holdsBack()) {
            QCoro::Task<void> waiting = self->m_resendPause->waitUntilClear();
            co_await std::move(waiting);
            if (!self)
                throw clientGone();
        }
        std::exception_ptr failure;
        RetryStep step;
        // sendOnce gives every send a body of its own, so a one-shot body that
        // went out with a refused send does not stand in the way.
        try {
            QCoro::Task<T> sending = self->performRequest<T>(request);
            co_return co_await std::move(sending);
        } catch (const APIError &error) {
            failure = std::current_exception();
            if (self)
                step = policy.afterFailure(error, request.request.rawHeader("Authorization"));
        }
        if (!self)
            throw clientGone();
        if (step.action == RetryStep::Action::Resend) {
            AttachmentUploadSender::waitsToResend(request);
            QCoro::Task<void> pausing = self->m_resendPause->pauseBeforeResend(step.pause, step.holdsOthersBack);
            co_await std::move(pausing);
            if (!self)
                throw clientGone();
            continue;
        }
        if (step.action == RetryStep::Action::AgileRefused)
            throw agileRefusedRenewedToken();
        if (step.action == RetryStep::Action::EndSession) {
            // The 401 says what happened to the change.
            QCoro::Task<void> ending =
                self->m_tokens->endSession(request.request.rawHeader("Authorization"), step.renewedBefore);
            co_await std::move(ending);
            std::rethrow_exception(failure);
        }
        if (step.action != RetryStep::Action::RenewTokenAndResend)
            std::rethrow_exception(failure);
        QCoro::Task<std::optional<QByteArray>> renewing =
            self->m_tokens->renewedAuthorization(request.request.rawHeader("Authorization"), step.renewedBefore);
        const std::optional<QByteArray> bearer = co_await std::move(renewing);
        if (!self)
            throw clientGone();
        if (!bearer)
            std::rethrow_exception(failure);
        request.request.setRawHeader("Authorization", *bearer);
    }
}

template<class T>
QCoro::Task<T> JiraAPIClient::request(JiraEndpoint endpoint, BodyEncoder body, ReceivedCallback received,
                                      std::shared_ptr<ReplyMemo<T>> memo, QPointer<RequestWatch> watch)
{
    QPointer<JiraAPIClient> self(this);
    const bool watched = !watch.isNull();
    QCoro::Task<JiraRequest> building = buildRequest(std::move(endpoint), std::move(body));
    JiraRequest built = co_await std::move(building);
    if (!self)
        throw clientGone();
    built.watch = watch;
    built.watched = watched;
    QCoro::Task<T> sending = self->executeWithRetry<T>(std::move(built), 0, std::move(received), std::move(memo));
    co_return co_await std::move(sending);
}

template<class T>
QCoro::Task<T> JiraAPIClient::requestOnce(JiraEndpoint endpoint, BodyEncoder body)
{
    QPointer<JiraAPIClient> self(this);
    QCoro::Task<JiraRequest> building = buildRequest(std::move(endpoint), std::move(body));
    JiraRequest built = co_await std::move(building);
    if (!self)
        throw clientGone();
    QCoro::Task<T> sending = self->performChange<T>(std::move(built));
    co_return co_await std::move(sending);
}
