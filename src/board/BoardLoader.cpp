#include "board/BoardLoader.h"

#include "api/RequestWatch.h"

#include "board/BoardLogging.h"
#include "board/BoardPreferences.h"
#include "board/CardFaceBatch.h"
#include "core/ChangeRule.h"
#include "services/AbstractBoardService.h"
#include "services/Attempt.h"
#include "services/Jql.h"

#include <algorithm>
#include <limits>
#include <utility>

BoardLoader::BoardLoader(AbstractBoardService *service, BoardPreferences *preferences, QObject *parent)
    : QObject(parent),
      m_boardService(service),
      m_preferences(preferences),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    if (m_preferences && m_preferences->selectedBoardId()) {
        m_hasStartedLoading = true;
        m_isLoading = true;
    }
    m_loadSilence.setSingleShot(true);
    m_loadSilence.setInterval(m_silenceLimit);
    connect(&m_loadSilence, &QTimer::timeout, this, &BoardLoader::loadFellSilent);
}

BoardLoader::~BoardLoader() = default;

void BoardLoader::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

void BoardLoader::setIsLoading(bool value)
{
    assignChanged(this, m_isLoading, value, &BoardLoader::isLoadingChanged);
}

void BoardLoader::setHasStartedLoading(bool value)
{
    assignChanged(this, m_hasStartedLoading, value, &BoardLoader::hasStartedLoadingChanged);
}

void BoardLoader::setError(const QString &value)
{
    assignChanged(this, m_error, value, &BoardLoader::errorChanged);
}

void BoardLoader::setLastRefreshTime(const QDateTime &value)
{
    assignChanged(this, m_lastRefreshTime, value, &BoardLoader::lastRefreshTimeChanged);
}

void BoardLoader::abandonLoads()
{
    ++m_loadGeneration;
    m_abandoned = true;
    m_loadingBoardId.reset();
    m_refreshAgain = false;
    releaseLoadWatch();
    setIsLoading(false);
}

void BoardLoader::setSilenceLimit(std::chrono::milliseconds limit)
{
    m_silenceLimit = limit;
    m_loadSilence.setInterval(limit);
    if (m_loadSilence.isActive())
        m_loadSilence.start();
}

void BoardLoader::releaseLoadWatch()
{
    m_loadSilence.stop();
    if (RequestWatch *watch = m_loadWatch.data()) {
        m_loadWatch.clear();
        watch->abort();
        watch->deleteLater();
    }
}

void BoardLoader::loadMovedOn(const RequestWatch *watch)
{
    if (watch && watch == m_loadWatch.data() && m_loadingBoardId)
        m_loadSilence.start();
}

void BoardLoader::setLoadProgress(qint64 received, qint64 total)
{
    const auto clamped = [](qint64 value) {
        return int(std::clamp<qint64>(value, -1, std::numeric_limits<int>::max()));
    };
    const int loaded = clamped(received);
    const int expected = clamped(total);
    if (loaded == m_loadedIssueCount && expected == m_expectedIssueCount)
        return;
    m_loadedIssueCount = loaded;
    m_expectedIssueCount = expected;
    emit loadProgressChanged();
}

void BoardLoader::boardChosen(std::optional<qint64> chosen)
{
    // The board being loaded is no longer the one chosen (no board, or
    // another project): its load is given up.
    if (!m_loadingBoardId || chosen == m_loadingBoardId)
        return;
    qCInfo(lcBoardViewModel, "Board load given up: board %lld is no longer chosen",
           static_cast<long long>(*m_loadingBoardId));
    ++m_loadGeneration;
    m_loadingBoardId.reset();
    m_refreshAgain = false;
    releaseLoadWatch();
    setIsLoading(false);
}

void BoardLoader::loadFellSilent()
{
    if (!m_loadingBoardId)
        return;
    // What its requests may still bring is dropped (the newer generation),
    // and they are ended.
    ++m_loadGeneration;
    qCCritical(lcBoardViewModel, "Failed to load board: nothing received for %lld ms",
               static_cast<long long>(m_silenceLimit.count()));
    releaseLoadWatch();
    setError(tr("The site stopped answering while the board loaded. Check your connection and try again."));
    setIsLoading(false);
    setLastRefreshTime(m_clock());
    loadEnded();
}

QCoro::Task<void> BoardLoader::loadBoard(qint64 boardId)
{
    return runLoad(boardId, false);
}

QCoro::Task<void> BoardLoader::runLoad(qint64 boardId, bool keepFailureShown)
{
    if (m_abandoned)
        co_return;
    const quint64 generation = ++m_loadGeneration;
    QPointer<BoardLoader> self(this);
    AbstractBoardService *service = m_boardService;
    // The load before, if one still runs, is superseded: its requests end.
    releaseLoadWatch();
    auto *watch = new RequestWatch(this);
    m_loadWatch = watch;
    connect(watch, &RequestWatch::activity, this, [this, watch] { loadMovedOn(watch); });
    connect(watch, &RequestWatch::progressed, this, [this, watch](qint64 received, qint64 total) {
        if (watch != m_loadWatch.data())
            return;
        setLoadProgress(received, total);
        loadMovedOn(watch);
    });
    m_loadingBoardId = boardId;
    m_refreshAgain = false;
    if (m_startSink)
        m_startSink(boardId);
    setLoadProgress(0, -1);
    setHasStartedLoading(true);
    setIsLoading(true);
    if (!keepFailureShown)
        setError(QString());
    m_loadSilence.start();
    // Cards will be painted once the board is there: the painting threads
    // load their fonts now, while the pages come (and, at a start, while
    // the window's content is made), rather than beside the first cards'
    // layout on the main thread, which then waited 16-25 ms for the font
    // database they held.
    CardFaceBatch::warmUp();

    const auto fetchIssues = [service, boardId](const std::optional<QString> &jql, QPointer<RequestWatch> by) {
        return attempt<QList<JiraIssue>>(
            [service, boardId, jql, by] { return service->fetchBoardIssues(boardId, jql, by); });
    };
    auto configuring = attempt<AgileBoardConfiguration>(
        [service, boardId, by = QPointer<RequestWatch>(watch)] { return service->fetchBoardConfiguration(boardId, by); });
    // The issues are asked for with a query made from the board's columns.
    // Loading the board shown last, they are asked for at once with its last
    // query, beside the configuration: a refresh waits a round trip less.
    // Should the columns have changed, that answer is dropped (the service
    // ends a fetch a newer one replaces, and its requests are ended) and the
    // issues are asked for again.
    // Not while a move or rank change is being sent: asked for at once, the
    // issues would more often reach the site ahead of the change and bring
    // its card back to where it was; after the configuration, as before.
    std::optional<std::optional<QString>> earlyJql;
    std::optional<QCoro::Task<Attempt<QList<JiraIssue>>>> early;
    QPointer<RequestWatch> earlyWatch;
    const bool changesUnderWay = m_changesUnderWay && m_changesUnderWay();
    if (m_lastIssueQuery && m_lastIssueQuery->boardId == boardId && !changesUnderWay) {
        earlyJql = m_lastIssueQuery->jql;
        // Its own watch, given up with the load or when its answer is dropped.
        earlyWatch = new RequestWatch(watch);
        connect(watch, &RequestWatch::aborted, earlyWatch.data(), &RequestWatch::abort);
        connect(earlyWatch.data(), &RequestWatch::activity, watch, &RequestWatch::activity);
        connect(earlyWatch.data(), &RequestWatch::progressed, watch, &RequestWatch::progressed);
        early.emplace(fetchIssues(*earlyJql, earlyWatch));
    }
    const Attempt<AgileBoardConfiguration> configured = co_await configuring;
    if (!self || generation != self->m_loadGeneration)
        co_return;
    loadMovedOn(watch);
    Attempt<QList<JiraIssue>> loaded;
    std::optional<QString> jql;
    if (configured.succeeded()) {
        jql = Jql::boardColumnStatuses(*configured.value);
        if (early && earlyJql == jql) {
            loaded = co_await *early;
        } else {
            if (earlyWatch)
                earlyWatch->abort();
            auto loading = fetchIssues(jql, watch);
            loaded = co_await loading;
        }
    } else {
        loaded.failure = configured.failure;
    }
    // A later load took over (or the board went away): leave nothing behind.
    if (!self || generation != self->m_loadGeneration)
        co_return;
    // Done with the site: whatever of its requests still runs (pages asked
    // for ahead that no longer line up, an answer dropped) ends.
    releaseLoadWatch();

    if (!loaded.succeeded()) {
        setError(loaded.failure.isEmpty() ? tr("Unknown error") : loaded.failure);
        qCCritical(lcBoardViewModel, "Failed to load board: %s", qUtf8Printable(loaded.failure));
        setIsLoading(false);
        setLastRefreshTime(m_clock());
        loadEnded();
        co_return;
    }

    m_lastIssueQuery = IssueQuery{boardId, jql};
    if (m_boardSink)
        m_boardSink(boardId, *configured.value, *loaded.value);
    // The board is back: the failure shown until now goes.
    setError(QString());
    setIsLoading(false);
    setLastRefreshTime(m_clock());
    loadEnded();
}

void BoardLoader::loadEnded()
{
    m_loadSilence.stop();
    m_loadingBoardId.reset();
    if (std::exchange(m_refreshAgain, false))
        startRefresh();
}

QCoro::Task<void> BoardLoader::refresh()
{
    return runRefresh(false);
}

QCoro::Task<void> BoardLoader::runRefresh(bool keepFailureShown)
{
    if (m_abandoned)
        co_return;
    const std::optional<qint64> boardId = m_preferences ? m_preferences->selectedBoardId() : std::nullopt;
    if (!boardId) {
        qCCritical(lcBoardViewModel, "No board selected to refresh");
        co_return;
    }
    // The load under way already fetches this board: a second one beside it
    // would fetch and decode the whole board again at the same time. One
    // more load after it brings what changed since it began. Asked for by
    // the user, the failure the timer's load kept on screen gives way to
    // the load's progress.
    if (m_loadingBoardId == boardId) {
        m_refreshAgain = true;
        if (!keepFailureShown)
            setError(QString());
        co_return;
    }
    QPointer<BoardLoader> self(this);
    auto load = runLoad(*boardId, keepFailureShown);
    co_await load;
    if (!self)
        co_return;
    if (m_onDidRefresh)
        m_onDidRefresh();
}

QCoro::Task<void> BoardLoader::autoRefresh()
{
    if (m_abandoned)
        co_return;
    if (m_loadingBoardId) {
        qCInfo(lcBoardViewModel, "Auto-refresh skipped: the board is still loading");
        co_return;
    }
    auto load = runRefresh(true);
    co_await load;
}

void BoardLoader::startRefresh()
{
    // Fire and forget: refresh() never throws.
    refresh();
}
