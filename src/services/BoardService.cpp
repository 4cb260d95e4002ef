/*
 * Answers three awaitable requests, the list of boards, a board's columns and its issues, first
 * over the agile endpoints and, when those are switched off or fail for good, from data of the
 * project. The three share a shape: take a QPointer to the service and the session generation, try
 * the agile call, sort the failure in the catch block, and run the fallback after it. Two counters
 * tie the calls together: the session generation, raised by clearSession, and the load generation,
 * raised at the start of all three, so a later request overtakes an issue load still under way.
 * The fallbacks need a project key, so setCurrentProjectKey has to come before a fallback that is
 * given none.
 */
#include "services/BoardService.h"

#include "services/BoardIssuePages.h"
#include "services/ServiceLogging.h"
#include "model/AgileBoardIssuesResponse.h"
#include "model/AgileBoardsResponse.h"
#include "model/JiraIssueTypeStatuses.h"
#include "services/JQLSearchResponse.h"
#include "services/Jql.h"
#include "services/LocalizedOrder.h"
#include "services/ServiceSupport.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace {

// 0 for "new", 2 for "done", 1 for every other key and for no category.
int categoryRank(const JiraStatus &status)
{
    // A status without a category sorts into the middle, so it lands neither before the open
    // columns nor after the finished ones.
    if (!status.statusCategory)
        return 1;
    if (status.statusCategory->key == QLatin1String("new"))
        return 0;
    if (status.statusCategory->key == QLatin1String("done"))
        return 2;
    return 1;
}

// For the log only: tells a missing filter from one that is set but empty, which would print as
// nothing.
QString jqlOrNone(const std::optional<QString> &jql)
{
    return jql ? *jql : QStringLiteral("none");
}

} // namespace

BoardService::BoardService(JiraAPIClient *client, QObject *parent)
    : AbstractBoardService(parent), m_client(client)
{
}

// Leaves both generations alone, so calls under way go on. Their fallbacks read the key only after
// the agile call has failed, and so use the one set last.
void BoardService::setCurrentProjectKey(std::optional<QString> projectKey)
{
    m_currentProjectKey = std::move(projectKey);
}

// Puts the service back to its first state, except for the project key and the page reuse setting.
// Raising the generation is what shuts out calls still running from the old session: their late
// 401 or page layout is compared with the new number and dropped.
void BoardService::clearSession()
{
    m_agileAPIAvailable = true;
    ++m_sessionGeneration;
    m_lastPaging.reset();
    // Emptied in place and not replaced, so whoever got the pointer from pageMemo() goes on
    // sharing the same memo with the service.
    m_pageMemo->clear();
}

// Turning reuse off also drops the pages held, so turning it on again starts from an empty memo. A
// load takes the setting when it starts its paging.
void BoardService::setReusesUnchangedPages(bool reuse)
{
    m_reusesUnchangedPages = reuse;
    if (!reuse)
        m_pageMemo->clear();
}

// The id is -1 as no board of the site stands behind it. The fallbacks work from the project key
// and not from this id; the configuration only copies it.
AgileBoard BoardService::virtualBoard(const QString &projectKey)
{
    AgileBoard board;
    board.id = -1;
    board.name = projectKey + QStringLiteral(" Board");
    board.type = QStringLiteral("kanban");
    AgileBoard::BoardLocation location;
    location.projectKey = projectKey;
    board.location = location;
    return board;
}

QString BoardService::projectIssuesJql(const QString &projectKey)
{
    return QStringLiteral("project = ") + Jql::projectValue(projectKey) + QStringLiteral(" ORDER BY rank ASC");
}

// The caller passes the generation it read before its request went out. Example: a call starts at
// generation 3, clearSession makes it 4, then the 401 arrives: 3 is not 4, so the new session
// keeps its agile API. Failures other than a 401 change nothing here, and the next call tries the
// agile API again.
void BoardService::noteAgileFailure(const std::exception &error, const char *what, quint64 generation)
{
    if (ServiceSupport::isUnauthorized(error) && generation == m_sessionGeneration) {
        qCCritical(lcBoardService, "Agile API returned 401 for %s, falling back to Platform API", what);
        m_agileAPIAvailable = false;
    }
}

// --- boards ------------------------------------------------------------------

QCoro::Task<QList<AgileBoard>> BoardService::fetchAllBoards()
{
    // The board list is paged: a site with many boards would otherwise lose
    // every board beyond the first page. Advance by what arrived and stop on
    // the last page, an empty page or the page bound.
    const QPointer<JiraAPIClient> client = m_client;
    // From here on only locals are used, the client through its own QPointer, so the loop does not
    // touch the service after a suspension, when it may be gone.
    QList<AgileBoard> boards;
    qint64 startAt = 0;
    for (int page = 0; page < maxBoardPages; ++page) {
        auto boardsRequestTask =
            ServiceSupport::client(client).buildRequest(JiraEndpoint::boards(startAt, boardPageSize));
        JiraRequest request = co_await std::move(boardsRequestTask);
        auto boardsPageTask = ServiceSupport::client(client).executeWithRetry<AgileBoardsResponse>(std::move(request));
        const auto reply =
            co_await std::move(boardsPageTask);
        boards.append(reply.values);
        // Counting what arrived, not the size asked for, leaves no gap when the site caps its
        // pages: asked for 50 and given 20, the next page starts at 20. The bound of 200 pages of
        // 50 ends the loop at 10,000 boards at most.
        startAt += reply.values.size();
        if (reply.isLast || reply.values.isEmpty())
            break;
    }
    co_return boards;
}

QCoro::Task<QList<AgileBoard>> BoardService::fetchBoards(std::optional<QString> projectKey)
{
    qCDebug(lcBoardService, "Fetching boards for project: %s", qUtf8Printable(projectKey.value_or(QStringLiteral("all"))));
    const QPointer<BoardService> self(this);
    const quint64 generation = m_sessionGeneration;
    // Ends a load of board issues still running.
    ++m_issueLoadGeneration;

    if (m_agileAPIAvailable) {
        // Set only on success, so an empty list of boards is still an answer and does not lead to
        // the fallback. The fallback stands after the try block since a coroutine cannot await
        // inside a catch handler.
        std::optional<QList<AgileBoard>> all;
        try {
            auto allBoardsTask = fetchAllBoards();
            all = co_await std::move(allBoardsTask);
        } catch (const std::exception &error) {
            qCCritical(lcBoardService, "Agile API failed for boards: %s",
                       qUtf8Printable(ServiceSupport::describe(error)));
            // Comes before anything that goes through self: with the service gone, the original
            // error is passed on and no member is read.
            if (!self)
                throw;
            // A server or network failure says nothing about the site's boards:
            // the user is told and may retry, rather than shown a made-up board.
            if (ServiceSupport::isTransient(error)) {
                qCWarning(lcBoardService, "Boards not loaded: the failure is transient, no fallback");
                throw;
            }
            if (!ServiceSupport::isUnauthorized(error))
                qCDebug(lcBoardService, "Agile API error was not 401, checking if we should fallback anyway: %s",
                        qUtf8Printable(ServiceSupport::describe(error)));
            self->noteAgileFailure(error, "boards", generation);
        }
        if (all) {
            QList<AgileBoard> kept;
            for (const AgileBoard &board : std::as_const(*all)) {
                // Without a key every board stays. With one, a board that names no project is left
                // out, and the keys are compared exactly, case included.
                if (!projectKey
                    || (board.location && board.location->projectKey && *board.location->projectKey == *projectKey))
                    kept.append(board);
            }
            qCInfo(lcBoardService, "Fetched %lld boards via Agile API", static_cast<long long>(kept.size()));
            LocalizedOrder::sortBy(kept, [](const AgileBoard &b) -> const QString & { return b.name; });
            co_return kept;
        }
    }

    if (!self)
        throw ServiceSupport::cancelled();
    // The project asked for wins over the current one. With neither, there is nothing to build a
    // board from, and the call fails.
    const std::optional<QString> key = projectKey ? projectKey : self->m_currentProjectKey;
    if (!key)
        throw APIError::invalidRequest(QCoreApplication::translate("BoardService", "Project key required for fallback board listing"));
    qCInfo(lcBoardService, "Created virtual board for project %s", qUtf8Printable(*key));
    QList<AgileBoard> boards;
    boards.append(virtualBoard(*key));
    co_return boards;
}

// --- configuration -----------------------------------------------------------

QCoro::Task<AgileBoardConfiguration> BoardService::fetchBoardConfiguration(qint64 boardId,
                                                                          QPointer<RequestWatch> watch)
{
    qCDebug(lcBoardService, "Fetching configuration for board: %lld", static_cast<long long>(boardId));
    const QPointer<BoardService> self(this);
    const quint64 generation = m_sessionGeneration;
    // Ends a load of board issues still running.
    ++m_issueLoadGeneration;

    if (m_agileAPIAvailable) {
        std::optional<AgileBoardConfiguration> configuration;
        try {
            auto boardConfigurationTask = ServiceSupport::client(m_client).request<AgileBoardConfiguration>(
                JiraEndpoint::boardConfiguration(boardId), {}, {}, {}, watch);
            configuration = co_await std::move(boardConfigurationTask);
        } catch (const std::exception &error) {
            // Given up: nothing failed that anyone waits for.
            if (watch && watch->isAborted()) {
                qCInfo(lcBoardService, "Board config load given up");
                throw;
            }
            qCCritical(lcBoardService, "Agile API failed for board config: %s",
                       qUtf8Printable(ServiceSupport::describe(error)));
            if (!self)
                throw;
            if (ServiceSupport::isTransient(error)) {
                qCWarning(lcBoardService, "Board config not loaded: the failure is transient, no fallback");
                throw;
            }
            self->noteAgileFailure(error, "board config", generation);
        }
        if (configuration)
            co_return std::move(*configuration);
    }

    if (!self)
        throw ServiceSupport::cancelled();
    // Read after the agile attempt and through self, since the service may have changed or gone
    // while the call was suspended.
    const std::optional<QString> key = self->m_currentProjectKey;
    if (!key)
        throw APIError::invalidRequest(QCoreApplication::translate("BoardService", "Project key required for fallback board configuration"));
    auto buildFallbackConfigurationTask = self->buildFallbackConfiguration(*key, boardId, watch);
    co_return co_await std::move(buildFallbackConfigurationTask);
}

// Makes one column per distinct status of the project, ordered by category. The member client is
// used only before the first suspension; after it the code works on its own copies of the
// parameters.
QCoro::Task<AgileBoardConfiguration> BoardService::buildFallbackConfiguration(QString projectKey, qint64 boardId,
                                                                             QPointer<RequestWatch> watch)
{
    auto projectStatusesTask = ServiceSupport::client(m_client).request<QList<JiraIssueTypeStatuses>>(
        JiraEndpoint::projectStatuses(projectKey), {}, {}, {}, watch);
    const auto issueTypes = co_await std::move(projectStatusesTask);

    struct Record
    {
        QString name;
        QString id;
        int rank;
    };
    QList<Record> records;
    QSet<QString> seen;
    for (const JiraIssueTypeStatuses &type : issueTypes) {
        for (const JiraStatus &status : type.statuses) {
            // Issue types often share statuses, so a status counts once, where it first appears.
            // Ids decide, not names: two statuses of the same name with different ids give two
            // columns.
            if (seen.contains(status.id))
                continue;
            seen.insert(status.id);
            records.append({status.name, status.id, categoryRank(status)});
        }
    }
    // Stable, so statuses of equal rank keep the order the site gave them. Example: Closed (done),
    // Review (no category), Open (new) have ranks 2, 1, 0 and come out as Open, Review, Closed.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record &a, const Record &b) { return a.rank < b.rank; });

    AgileBoardConfiguration configuration;
    configuration.id = boardId;
    configuration.name = projectKey + QStringLiteral(" Board");
    for (const Record &record : std::as_const(records)) {
        AgileBoardConfiguration::Column column;
        column.name = record.name;
        AgileBoardConfiguration::ColumnStatus status;
        status.id = record.id;
        column.statuses.append(status);
        configuration.columnConfig.columns.append(column);
    }
    qCInfo(lcBoardService, "Built fallback board config with %lld columns from %lld statuses",
           static_cast<long long>(records.size()), static_cast<long long>(seen.size()));
    co_return configuration;
}

// --- issues --------------------------------------------------------------------

QCoro::Task<QList<JiraIssue>> BoardService::fetchBoardIssues(qint64 boardId, std::optional<QString> jql,
                                                             QPointer<RequestWatch> watch)
{
    qCDebug(lcBoardService, "Fetching issues for board: %lld, jql: %s", static_cast<long long>(boardId),
            qUtf8Printable(jqlOrNone(jql)));
    const QPointer<BoardService> self(this);
    const quint64 generation = m_sessionGeneration;
    // A newer load of board issues, or a new session, ends this one.
    const quint64 load = ++m_issueLoadGeneration;

    if (m_agileAPIAvailable) {
        qCDebug(lcBoardService, "Attempting Agile API for board issues, boardId: %lld", static_cast<long long>(boardId));
        std::optional<QList<JiraIssue>> issues;
        try {
            auto agileIssuesTask = fetchIssuesViaAgile(boardId, jql, load, watch);
            issues = co_await std::move(agileIssuesTask);
        } catch (const std::exception &error) {
            // Superseded or given up: nothing failed that anyone waits for,
            // so no fallback and no failure in the log.
            if (!self || self->m_issueLoadGeneration != load || self->m_sessionGeneration != generation
                || (watch && watch->isAborted())) {
                qCInfo(lcBoardService, "Board issues load given up, a newer one took over: %s",
                       qUtf8Printable(ServiceSupport::describe(error)));
                throw;
            }
            qCCritical(lcBoardService, "Agile API failed for board issues: %s",
                       qUtf8Printable(ServiceSupport::describe(error)));
            // A page that failed for a while says nothing about the agile
            // API: a project-wide search would bring issues the board's
            // filter leaves out.
            if (ServiceSupport::isTransient(error)) {
                qCWarning(lcBoardService, "Board issues not loaded: the failure is transient, no fallback");
                throw;
            }
            self->noteAgileFailure(error, "board issues", generation);
        }
        if (issues)
            co_return std::move(*issues);
    }

    if (!self)
        throw ServiceSupport::cancelled();
    // The fallback searches the whole project by this key; the board id and the filter passed in
    // play no part in it.
    const std::optional<QString> key = self->m_currentProjectKey;
    if (!key)
        throw APIError::invalidRequest(QCoreApplication::translate("BoardService", "Project key required for fallback issue fetching"));
    auto fetchIssuesViaJQLTask = self->fetchIssuesViaJQL(*key, watch);
    co_return co_await std::move(fetchIssuesViaJQLTask);
}

QCoro::Task<QList<JiraIssue>> BoardService::fetchIssuesViaAgile(qint64 boardId, std::optional<QString> jql,
                                                                quint64 load, QPointer<RequestWatch> watch)
{
    qCDebug(lcBoardService, "Fetching issues via Agile API for board: %lld, jql: %s", static_cast<long long>(boardId),
            qUtf8Printable(jqlOrNone(jql)));
    const quint64 session = m_sessionGeneration;
    const QPointer<BoardService> self(this);
    // The old layout is a hint for the same board and the same filter only; no filter matches no
    // filter. Otherwise the load starts without an expectation.
    std::optional<BoardIssuePages::Layout> expected;
    if (m_lastPaging && m_lastPaging->boardId == boardId && m_lastPaging->jql == jql)
        expected = m_lastPaging->layout;
    // The callback lets the paging ask whether this load still counts: it says no once the service
    // is gone, a newer request has started or the session has changed. A null memo means no
    // decoded page is reused.
    auto pagesTask = BoardIssuePages::fetchAll(m_client, boardId, jql, issuePageSize, maxIssuePages, expected,
                                               [self, load, session] {
                                                   return self && self->m_issueLoadGeneration == load
                                                          && self->m_sessionGeneration == session;
                                               },
                                               m_reusesUnchangedPages ? m_pageMemo : nullptr, watch);
    BoardIssuePages::Loaded loaded = co_await std::move(pagesTask);
    // Without the session check, a load that ends after clearSession would put back the layout
    // just reset.
    if (self && self->m_sessionGeneration == session)
        self->m_lastPaging = LastPaging{boardId, jql, loaded.layout};
    qCInfo(lcBoardService, "Fetched total %lld issues for board %lld via Agile API",
           static_cast<long long>(loaded.issues.size()), static_cast<long long>(boardId));
    // The move is spelled out because a member of a local is not moved from on its own when
    // returned; the issue list would be copied.
    co_return std::move(loaded.issues);
}

QCoro::Task<QList<JiraIssue>> BoardService::fetchIssuesViaJQL(QString projectKey, QPointer<RequestWatch> watch)
{
    // The key goes in bare only when it looks like a project key.
    const QString jql = projectIssuesJql(projectKey);
    const QPointer<JiraAPIClient> client = m_client;
    // The fields the agile API gives a board's issues: every navigable one,
    // so that the cards show the same (story points, the custom fields a
    // card shows) whichever API the board came from.
    static const QStringList boardFields{QStringLiteral("*navigable")};
    QList<JiraIssue> issues;
    // Unset for the first page, then the token of the reply before it. Pages can therefore only be
    // fetched one after another.
    std::optional<QString> token;
    QSet<QString> tokensSeen;
    for (int page = 0;; ++page) {
        auto searchJQLTask = ServiceSupport::client(client).request<JQLSearchResponse>(
            JiraEndpoint::searchJQL(jql, issuePageSize, token, boardFields), {}, {}, {}, watch);
        const auto reply = co_await std::move(searchJQLTask);
        issues.append(reply.issues);
        // The search tells no total.
        if (watch)
            watch->reportProgress(issues.size(), -1);
        qCDebug(lcBoardService, "Fetched %lld issues via JQL (isLast: %d)", static_cast<long long>(issues.size()),
                int(reply.isLast.value_or(true)));
        // A missing token is what ends the search; isLast goes to the log only.
        if (!reply.nextPageToken)
            break;
        // A token already sent would start the same pages again.
        if (tokensSeen.contains(*reply.nextPageToken)) {
            qCWarning(lcBoardService, "JQL search repeated a page token; stopping after %lld issues",
                      static_cast<long long>(issues.size()));
            break;
        }
        // Pages count from 0, so index 1999 is the 2000th and last, at 50 issues asked for in
        // each. The issues gathered so far are returned, as they are after a repeated token.
        if (page + 1 >= maxIssuePages) {
            qCWarning(lcBoardService, "JQL search stopped after %d pages", maxIssuePages);
            break;
        }
        // Noted before it is sent, so a reply that hands back the very token it was asked with is
        // caught too. Example: replies naming A, B, then A stop the loop after the third page,
        // with the issues of all three kept.
        tokensSeen.insert(*reply.nextPageToken);
        token = reply.nextPageToken;
    }
    qCInfo(lcBoardService, "Fetched total %lld issues via JQL for project %s", static_cast<long long>(issues.size()),
           qUtf8Printable(projectKey));
    co_return issues;
}
