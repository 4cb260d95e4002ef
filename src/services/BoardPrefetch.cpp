#include "services/BoardPrefetch.h"

#include "api/JiraAPIClient.h"
#include "api/PrefetchedReplies.h"
#include "model/AgileBoardConfiguration.h"
#include "model/AgileBoardIssuesResponse.h"
#include "services/BoardIssuePages.h"
#include "services/BoardService.h"
#include "services/Jql.h"
#include "services/ServiceLogging.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

#include <exception>
#include <functional>
#include <optional>

namespace {

// Decodes a page on the pool into the memo, which expects it: a load that
// comes for the page first waits for it (or decodes it itself, when no
// thread has taken it up yet).
void decodeAhead(const QByteArray &page, const QByteArray &digest,
                 const std::shared_ptr<BoardIssuePages::PageMemo> &memo)
{
    if (!memo)
        return;
    memo->expect(digest, QtConcurrent::run(QThreadPool::globalInstance(), [page, digest, memo] {
        try {
            memo->keep(digest, decodeJson<AgileBoardIssuesResponse>(page));
        } catch (const std::exception &error) {
            qCDebug(lcBoardService, "A page fetched ahead was not decoded: %s", error.what());
        }
    }));
}

} // namespace

BoardPrefetch::BoardPrefetch(PlainGetMaker gets, qint64 boardId, std::shared_ptr<PrefetchedReplies> into,
                             std::shared_ptr<BoardIssuePages::PageMemo> decodeInto, QObject *parent)
    : QObject(parent),
      m_gets(std::move(gets)),
      m_boardId(boardId),
      m_into(std::move(into)),
      m_decodeInto(std::move(decodeInto))
{
}

BoardPrefetch::~BoardPrefetch()
{
    stop();
}

void BoardPrefetch::start()
{
    if (m_thread)
        return;
    m_thread = QThread::create([gets = m_gets, boardId = m_boardId, into = m_into, memo = m_decodeInto] {
        run(gets, boardId, *into, memo, QThread::currentThread());
    });
    m_thread->setObjectName(QStringLiteral("board prefetch"));
    m_thread->start(QThread::LowPriority);
}

void BoardPrefetch::stop()
{
    if (!m_thread)
        return;
    m_thread->requestInterruption();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

bool BoardPrefetch::isFinished() const
{
    return m_thread && m_thread->isFinished();
}

void BoardPrefetch::run(const PlainGetMaker &gets, qint64 boardId, PrefetchedReplies &into,
                        const std::shared_ptr<BoardIssuePages::PageMemo> &decodeInto, QThread *thread)
{
    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    QEventLoop loop;
    // Checks for a stop while transfers run.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&loop, thread] {
        if (thread->isInterruptionRequested())
            loop.quit();
    });
    watch.start();

    int inFlight = 0;
    bool stopped = false;
    std::optional<QString> jql;
    qint64 total = 0;
    qint64 step = 0;
    qint64 next = 0;
    int pages = 0;
    constexpr int pageSize = BoardService::issuePageSize;

    // Sends a GET the store expects; `done` gets its body (and the page
    // memo's digest of it) when it is a 200, once the body is in the store.
    using Done = std::function<void(const QByteArray &, const QByteArray &)>;
    std::function<bool(const JiraEndpoint &, Done)> send =
        [&](const JiraEndpoint &endpoint, Done done) {
            const std::optional<QNetworkRequest> request = gets.make(endpoint);
            if (stopped || !request)
                return false;
            std::shared_ptr<PrefetchedReplies::Entry> entry =
                into.announce(request->url(), request->rawHeader("Authorization"));
            if (!entry)
                return false;
            QNetworkReply *reply = network.get(*request);
            ++inFlight;
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply, entry, done = std::move(done)] {
                --inFlight;
                std::optional<QByteArray> body;
                if (reply->error() == QNetworkReply::NoError
                    && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                    body = JiraAPIClient::readReplyBody(reply);
                if (body && !JiraAPIClient::cameWhole(reply, *body))
                    body.reset();
                reply->deleteLater();
                if (!body) {
                    entry->fulfil(std::nullopt);
                    stopped = true;
                } else {
                    // With the memo's digest, the load finds a page decoded
                    // ahead without working it out on its own thread. The
                    // page's decoding is under way (expected by the memo)
                    // before the body is handed out.
                    const QByteArray digest = BoardIssuePages::PageMemo::digest(*body);
                    try {
                        done(*body, digest);
                    } catch (const std::exception &error) {
                        qCDebug(lcBoardService, "Board prefetch stopped: %s", error.what());
                        stopped = true;
                    }
                    entry->fulfil(PrefetchedReplies::Answer(*body, digest));
                }
                if (inFlight == 0)
                    loop.quit();
            });
            return true;
        };
    // The pages after page 0 as the load asks for them: by the size of page
    // 0, up to the total and the page cap, as many in flight as it allows.
    std::function<void()> more = [&] {
        while (!stopped && step > 0 && next < total && pages < BoardService::maxIssuePages
               && inFlight < BoardIssuePages::maxInFlight) {
            if (!send(JiraEndpoint::boardIssues(boardId, next, pageSize, jql),
                      [&](const QByteArray &page, const QByteArray &digest) {
                          decodeAhead(page, digest, decodeInto);
                          more();
                      }))
                return;
            next += step;
            ++pages;
        }
    };
    // The lists the start waits for before it loads the board.
    const Done kept = [](const QByteArray &, const QByteArray &) {};
    for (const JiraEndpoint &list : {JiraEndpoint::projects(), JiraEndpoint::fields(),
                                     JiraEndpoint::boards(0, BoardService::boardPageSize)})
        send(list, kept);
    const bool sent =
        send(JiraEndpoint::boardConfiguration(boardId),
             [&](const QByteArray &configuration, const QByteArray &) {
                 jql = Jql::boardColumnStatuses(decodeJson<AgileBoardConfiguration>(configuration));
                 send(JiraEndpoint::boardIssues(boardId, 0, pageSize, jql),
                      [&](const QByteArray &page, const QByteArray &digest) {
                          const auto first = decodeJson<AgileBoardIssuesResponse>(page);
                          if (decodeInto)
                              decodeInto->keep(digest, first);
                          total = first.total;
                          step = first.issues.size();
                          next = step;
                          pages = 1;
                          more();
                      });
             });
    if (sent || inFlight > 0)
        loop.exec();
    // Stopped (or done): what is still in transfer ends with nothing.
    stopped = true;
    for (QNetworkReply *reply : network.findChildren<QNetworkReply *>())
        reply->abort();
}
