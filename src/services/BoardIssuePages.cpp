#include "services/BoardIssuePages.h"

#include "api/APIError.h"
#include "api/JiraAPIClient.h"
#include "api/JiraEndpoint.h"
#include "services/ServiceLogging.h"
#include "services/ServiceSupport.h"

#include <coroutine>
#include <exception>
#include <map>
#include <memory>
#include <set>

namespace {

struct PageResult
{
    std::optional<AgileBoardIssuesResponse> reply;
    std::exception_ptr error;
};

// What the page requests share with the loop that puts them together. Kept
// alive by the requests still running after the loop has ended.
struct FanOut
{
    std::map<qint64, PageResult> arrived; // by start
    // Pages whose bytes are not in yet: a page that is being decoded no
    // longer holds back the next request.
    std::set<qint64> transferring;
    int inFlight = 0;
    std::coroutine_handle<> waiter;

    // The page's transfer ended (its bytes are in, or it failed).
    void transferEnded(qint64 startAt)
    {
        if (transferring.erase(startAt))
            --inFlight;
    }

    void wake()
    {
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }

    auto nextArrival()
    {
        struct Awaiter
        {
            FanOut *state;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }
};

QCoro::Task<void> fetchPage(std::shared_ptr<FanOut> state, QPointer<JiraAPIClient> client, qint64 boardId,
                            qint64 startAt, int pageSize, std::optional<QString> jql,
                            std::shared_ptr<BoardIssuePages::PageMemo> memo, QPointer<RequestWatch> watch)
{
    PageResult result;
    try {
        qCDebug(lcBoardService, "Agile API: requesting board/%lld/issue with startAt=%lld",
                static_cast<long long>(boardId), static_cast<long long>(startAt));
        auto pageTask = ServiceSupport::client(client).request<AgileBoardIssuesResponse>(
            JiraEndpoint::boardIssues(boardId, startAt, pageSize, jql), {}, [state, startAt] {
                // The next request goes out while this page is decoded.
                state->transferEnded(startAt);
                state->wake();
            }, std::move(memo), std::move(watch));
        result.reply = co_await std::move(pageTask);
    } catch (...) {
        result.error = std::current_exception();
    }
    state->transferEnded(startAt);
    state->arrived[startAt] = std::move(result);
    state->wake();
}

} // namespace

QCoro::Task<BoardIssuePages::Loaded> BoardIssuePages::fetchAll(QPointer<JiraAPIClient> client, qint64 boardId,
                                                                std::optional<QString> jql, int pageSize,
                                                                int maxPages, std::optional<Layout> expected,
                                                                std::function<bool()> stillWanted,
                                                                std::shared_ptr<PageMemo> memo,
                                                                QPointer<RequestWatch> watch)
{
    if (memo)
        memo->beginRound();
    auto state = std::make_shared<FanOut>();
    std::set<qint64> requested;
    QList<JiraIssue> issues;
    qint64 startAt = 0;      // issues put together so far
    int pagesTaken = 0;
    qint64 latestTotal = -1; // unknown until page 0
    qint64 step = pageSize;  // the server's page size, once page 0 shows it
    // On a reload, how far to ask ahead until a page tells the total: as far
    // as the board reached last time, in its pages.
    qint64 reach = -1;
    if (expected && expected->step > 0) {
        reach = expected->total;
        step = expected->step;
    }

    const auto launch = [&](qint64 start) {
        requested.insert(start);
        state->transferring.insert(start);
        ++state->inFlight;
        fetchPage(state, client, boardId, start, pageSize, jql, memo, watch);
    };

    launch(0);
    // A reload: the pages after page 0 as the board paged last time, without
    // waiting for page 0 to tell the total.
    if (expected && expected->step > 0) {
        int pagesAhead = 1;
        for (qint64 start = expected->step; start < expected->total && state->inFlight < maxInFlight
             && pagesAhead < maxPages;
             start += expected->step, ++pagesAhead)
            launch(start);
    }
    for (;;) {
        if (state->arrived.find(startAt) == state->arrived.end())
            co_await state->nextArrival();
        if (stillWanted && !stillWanted())
            throw ServiceSupport::cancelled();

        bool done = false;
        for (auto it = state->arrived.find(startAt); it != state->arrived.end(); it = state->arrived.find(startAt)) {
            PageResult page = std::move(it->second);
            state->arrived.erase(it);
            if (page.error)
                std::rethrow_exception(page.error);
            const AgileBoardIssuesResponse &reply = *page.reply;
            issues.append(reply.issues);
            // Advance by what arrived: a server may send fewer than asked for.
            startAt += reply.issues.size();
            ++pagesTaken;
            latestTotal = reply.total;
            reach = latestTotal;
            if (pagesTaken == 1 && !reply.issues.isEmpty())
                step = reply.issues.size();
            qCDebug(lcBoardService, "Agile API: fetched %lld/%lld issues", static_cast<long long>(issues.size()),
                    static_cast<long long>(reply.total));
            if (watch)
                watch->reportProgress(issues.size(), reply.total);
            if (startAt >= reply.total) {
                done = true;
                break;
            }
            // A page that brings nothing would ask for the same start for ever.
            if (reply.issues.isEmpty()) {
                qCWarning(lcBoardService, "Agile API: empty page at startAt=%lld below total %lld; stopping",
                          static_cast<long long>(startAt), static_cast<long long>(reply.total));
                done = true;
                break;
            }
            if (pagesTaken >= maxPages) {
                qCWarning(lcBoardService, "Agile API: stopped after %d pages of board %lld", maxPages,
                          static_cast<long long>(boardId));
                done = true;
                break;
            }
        }
        if (done)
            break;

        // Replies for starts behind what is put together no longer line up.
        state->arrived.erase(state->arrived.begin(), state->arrived.lower_bound(startAt));
        // The page the load needs next, then the ones after it, as far as the
        // latest total (or, before page 0 is in, last time's) and the page
        // cap reach.
        if (!requested.count(startAt) && state->arrived.find(startAt) == state->arrived.end())
            launch(startAt);
        int pagesAhead = 0;
        for (qint64 start = startAt; start < reach && state->inFlight < maxInFlight
             && pagesTaken + pagesAhead < maxPages;
             start += step, ++pagesAhead) {
            if (!requested.count(start))
                launch(start);
        }
    }
    if (memo)
        memo->endRound();
    // The server's page size is known only when page 0 was not the last.
    co_return Loaded{std::move(issues), Layout{latestTotal, pagesTaken > 1 ? step : 0}};
}
