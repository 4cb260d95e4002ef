// BoardViewModel: observable state, the change rule, loading and edits from
// elsewhere.
#include "board/BoardViewModel.h"

#include "api/RequestWatch.h"

#include "board/BoardColumnLookup.h"
#include "board/BoardColumnOrder.h"
#include "board/BoardLogging.h"
#include "board/BoardPreferences.h"
#include "board/CardFaceBatch.h"
#include "core/ChangeRule.h"
#include "model/SpareMemory.h"
#include "services/AbstractBoardService.h"
#include "services/Attempt.h"
#include "services/Jql.h"
#include "services/StoryPointsField.h"

#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

using namespace BoardColumnLookup;

namespace {

constexpr int expiryTickMs = 60 * 1000;
constexpr int quietAfterLoadMs = 3000;

// The board's issues come from the agile API, which adds fields that an issue
// fetched on its own (as the detail panel does after a save) lacks: the epic
// link, the sprint and the flag. An updated issue keeps the board's values of
// those it does not carry itself, so the card keeps its epic chip.
JiraIssue withBoardAdditions(JiraIssue updated, const JiraIssue &onBoard)
{
    static const QStringList agileKeys{QStringLiteral("epic"), QStringLiteral("sprint"),
                                       QStringLiteral("closedSprints"), QStringLiteral("flagged")};
    const JiraIssueFields &board = onBoard.fields();
    JiraIssueFields &merged = updated.mutableFields();
    if (!merged.epic)
        merged.epic = board.epic;
    if (!merged.sprint)
        merged.sprint = board.sprint;
    for (const QString &key : agileKeys) {
        const auto kept = board.additionalFields.constFind(key);
        if (kept != board.additionalFields.cend() && !merged.additionalFields.contains(key))
            merged.additionalFields.insert(key, *kept);
    }
    return updated;
}

// Whether two boards are equal: the shape of the columns and the keys of
// their issues first, so that a board that changed is told apart without
// comparing thousands of issues field by field. A refresh of an unchanged
// board does compare them all: in stretches, on the worker threads at once.
bool sameBoard(const QList<BoardColumn> &a, const QList<BoardColumn> &b)
{
    if (a.size() != b.size())
        return false;
    struct Stretch
    {
        const JiraIssue *x;
        const JiraIssue *y;
        qsizetype count;
    };
    constexpr qsizetype stretchLength = 200;
    QList<Stretch> stretches;
    for (qsizetype c = 0; c < a.size(); ++c) {
        const BoardColumn &left = a.at(c);
        const BoardColumn &right = b.at(c);
        const QList<JiraIssue> &x = left.issues;
        const QList<JiraIssue> &y = right.issues;
        if (x.size() != y.size() || left.id != right.id || left.name != right.name
            || left.statusIds != right.statusIds || left.minLimit != right.minLimit
            || left.maxLimit != right.maxLimit)
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (x.at(i).key() != y.at(i).key())
                return false;
        }
        for (qsizetype start = 0; start < x.size(); start += stretchLength)
            stretches.append({x.constData() + start, y.constData() + start,
                              std::min(stretchLength, x.size() - start)});
    }
    std::atomic<bool> same = true;
    QtConcurrent::blockingMap(stretches, [&same](const Stretch &stretch) {
        for (qsizetype i = 0; i < stretch.count && same.load(std::memory_order_relaxed); ++i) {
            if (!(stretch.x[i] == stretch.y[i]))
                same.store(false, std::memory_order_relaxed);
        }
    });
    return same;
}

} // namespace

BoardViewModel::BoardViewModel(AbstractBoardService *boardService, AbstractIssueService *issueService,
                               BoardPreferences *preferences, AnalyticsClient *analytics, QObject *parent)
    : QObject(parent),
      m_boardService(boardService),
      m_issueService(issueService),
      m_preferences(preferences),
      m_analytics(analytics),
      m_clock([] { return QDateTime::currentDateTime(); }),
      m_columnsModel(new BoardColumnListModel(this))
{
    if (m_preferences) {
        m_choiceBoardId = m_preferences->selectedBoardId();
        if (m_choiceBoardId) {
            m_hasStartedLoading = true;
            m_isLoading = true;
        }
        m_filterState.hiddenIssueTypeIds = m_preferences->hiddenIssueTypeIds();
        m_filterState.hiddenStatusIds = m_preferences->hiddenStatusIds();
        connect(m_preferences, &BoardPreferences::doneColumnExpirationDaysChanged, this, [this] {
            updateExpiryTimer();
            recompute();
        });
        connect(m_preferences, &BoardPreferences::selectedBoardIdChanged, this, &BoardViewModel::boardChosen);
        connect(m_preferences, &BoardPreferences::cardDisplayChanged, this, [this] {
            updateCardContext();
            emit cardDisplayChanged();
        });
    }
    connect(&m_factsWatcher, &QFutureWatcherBase::finished, this, &BoardViewModel::factsPrepared);
    m_expiryTimer.setInterval(expiryTickMs);
    connect(&m_expiryTimer, &QTimer::timeout, this, &BoardViewModel::clockTicked);
    m_loadSilence.setSingleShot(true);
    m_loadSilence.setInterval(m_silenceLimit);
    connect(&m_loadSilence, &QTimer::timeout, this, &BoardViewModel::loadFellSilent);
    // A load lets go of its pages and of the board it replaced; at the quiet
    // moment after it, that memory and the JSON readers' buffers (about
    // fifteen times a page for each page read at once) go back to the system,
    // off the main thread. Not at once: a refresh right after would fault
    // them in again.
    m_quietAfterLoad.setSingleShot(true);
    m_quietAfterLoad.setInterval(quietAfterLoadMs);
    connect(&m_quietAfterLoad, &QTimer::timeout, this, &SpareMemory::giveBackInBackground);
    updateExpiryTimer();
    updateCardContext();
    recompute();
}

BoardViewModel::~BoardViewModel() = default;

void BoardViewModel::setTuning(const BoardTuning &tuning)
{
    m_tuning = tuning;
    if (!m_tuning.givesMemoryBackAfterLoad)
        m_quietAfterLoad.stop();
}

BoardCardDisplay BoardViewModel::cardDisplay() const
{
    return m_preferences ? m_preferences->cardDisplay() : BoardCardDisplay();
}

void BoardViewModel::setFieldDefinitions(const QList<JiraField> &fields)
{
    if (m_fieldDefinitions == fields)
        return;
    m_fieldDefinitions = fields;
    updateCardContext();
}

void BoardViewModel::updateCardContext()
{
    auto context = std::make_shared<BoardCardContext>();
    context->storyPointsKey = StoryPointsField::resolveKey(m_boardConfiguration, m_fieldDefinitions);
    for (const JiraField &field : std::as_const(m_fieldDefinitions))
        context->fieldDefinitions.insert(field.id, field);
    context->extraFieldIds = cardDisplay().extraFieldIds;
    m_columnsModel->setCardContext(std::move(context));
}

// --- Change rule ----------------------------------------------------------

void BoardViewModel::setColumns(const QList<BoardColumn> &columns)
{
    const bool anotherBoard = std::exchange(m_columnsChoice, m_boardChoice) != m_boardChoice;
    if (sameBoard(m_columns, columns) && !anotherBoard)
        return;
    QList<BoardColumn> replaced = std::exchange(m_columns, columns);
    FactsByKey replacedFacts = std::exchange(m_facts, {});
    // The first frame needs no facts (unless a filter or the lanes do): a
    // worker prepares them meanwhile.
    prepareFacts();
    emit columnsChanged();
    recompute();
    // A replaced board of thousands of issues takes a while to free: a worker
    // does it, not the thread that draws the new one.
    if (!replaced.isEmpty() || !replacedFacts.empty()) {
        QThreadPool::globalInstance()->start(
            [replaced = std::move(replaced), replacedFacts = std::move(replacedFacts)]() mutable {
                replaced = {};
                replacedFacts = {};
            });
    }
}

void BoardViewModel::editColumns(const ColumnsEdit &edit)
{
    edit(m_columns);
    emit columnsChanged();
    recompute();
}

void BoardViewModel::editIssues(const QList<qsizetype> &touched, const ColumnsEdit &edit)
{
    edit(m_columns);
    emit columnsChanged();
    recompute(&touched);
}

void BoardViewModel::setSelectedIssueKey(const QString &key)
{
    assignChanged(this, m_selectedIssueKey, key, &BoardViewModel::selectedIssueKeyChanged);
}

void BoardViewModel::setIsLoading(bool value)
{
    if (!assignChanged(this, m_isLoading, value, &BoardViewModel::isLoadingChanged))
        return;
    if (value)
        m_quietAfterLoad.stop();
    else if (m_tuning.givesMemoryBackAfterLoad)
        m_quietAfterLoad.start();
    updateCanvasState();
}

void BoardViewModel::setHasStartedLoading(bool value)
{
    if (assignChanged(this, m_hasStartedLoading, value, &BoardViewModel::hasStartedLoadingChanged))
        updateCanvasState();
}

void BoardViewModel::setError(const QString &value)
{
    if (assignChanged(this, m_error, value, &BoardViewModel::errorChanged))
        updateCanvasState();
}

void BoardViewModel::setMoveError(const std::optional<MoveIssueError> &error)
{
    // An error has no equality: every assignment tells observers.
    m_moveError = error;
    emit moveErrorChanged();
}

void BoardViewModel::setDraggingIssueKey(const QString &key)
{
    assignChanged(this, m_draggingIssueKey, key, &BoardViewModel::draggingIssueKeyChanged);
}

void BoardViewModel::setFilterState(const FilterState &filter)
{
    if (assignChanged(this, m_filterState, filter, &BoardViewModel::filterStateChanged))
        recompute();
}

void BoardViewModel::editFilter(const std::function<void(FilterState &)> &edit)
{
    const FilterState before = m_filterState;
    edit(m_filterState);
    emit filterStateChanged();
    if (m_filterState != before)
        recompute();
}

void BoardViewModel::setSwimlaneStrategy(SwimlaneStrategy strategy)
{
    if (assignChanged(this, m_swimlaneStrategy, strategy, &BoardViewModel::swimlaneStrategyChanged))
        recompute();
}

void BoardViewModel::setCollapsedSwimlaneIds(const QSet<QString> &ids)
{
    if (assignChanged(this, m_collapsedSwimlaneIds, ids, &BoardViewModel::collapsedSwimlaneIdsChanged))
        recompute();
}

void BoardViewModel::setLastRefreshTime(const QDateTime &value)
{
    assignChanged(this, m_lastRefreshTime, value, &BoardViewModel::lastRefreshTimeChanged);
}

void BoardViewModel::setOnDidRefresh(std::function<void()> callback)
{
    m_onDidRefresh = std::move(callback);
    emit onDidRefreshChanged();
}

void BoardViewModel::setOnIssueTransitioned(std::function<void(const QString &)> callback)
{
    m_onIssueTransitioned = std::move(callback);
    emit onIssueTransitionedChanged();
}

void BoardViewModel::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
    recompute();
}

void BoardViewModel::clockTicked()
{
    if (m_preferences && m_preferences->doneColumnExpirationDays() >= 1)
        recompute();
}

void BoardViewModel::updateCanvasState()
{
    const bool boardSelected = m_preferences && m_preferences->selectedBoardId().has_value();
    const qint64 expiryDays = m_preferences ? m_preferences->doneColumnExpirationDays() : 0;
    CanvasState state = CanvasState::NoBoardSelected;
    // With no board chosen ("Select a board..."), the columns of the board
    // shown until then stay loaded but are no longer shown.
    if (!boardSelected)
        state = CanvasState::NoBoardSelected;
    // A failure stays on screen while the timer's load tries again.
    else if (m_columns.isEmpty() && (m_isLoading || !m_hasStartedLoading) && m_error.isEmpty())
        state = CanvasState::Loading;
    else if (!m_error.isEmpty() && m_columns.isEmpty())
        state = CanvasState::LoadError;
    else if (!m_columns.isEmpty() && (m_filterState.isActive() || expiryDays >= 1) && m_visibleIssueCount == 0)
        state = CanvasState::NoMatchingIssues;
    else if (!m_columns.isEmpty())
        state = CanvasState::Board;
    assignChanged(this, m_canvasState, state, &BoardViewModel::canvasStateChanged);
}

// --- Filter members edited by the toolbar -----------------------------------------

void BoardViewModel::setSearchText(const QString &text)
{
    if (m_filterState.searchText == text)
        return;
    editFilter([&](FilterState &f) { f.searchText = text; });
}

QStringList BoardViewModel::filterUserAccountIds() const
{
    QStringList ids(m_filterState.userAccountIds.begin(), m_filterState.userAccountIds.end());
    ids.sort();
    return ids;
}

void BoardViewModel::setFilterUserAccountIds(const QStringList &ids)
{
    const QSet<QString> set(ids.begin(), ids.end());
    if (m_filterState.userAccountIds == set)
        return;
    editFilter([&](FilterState &f) { f.userAccountIds = set; });
}

void BoardViewModel::setIncludeUnassigned(bool include)
{
    if (m_filterState.includeUnassigned == include)
        return;
    editFilter([&](FilterState &f) { f.includeUnassigned = include; });
}

void BoardViewModel::clearFilters()
{
    editFilter([](FilterState &f) {
        f.userAccountIds.clear();
        f.includeUnassigned = false;
        f.searchText.clear();
    });
}

void BoardViewModel::saveHiddenFilters()
{
    if (!m_preferences)
        return;
    m_preferences->setHiddenIssueTypeIds(m_filterState.hiddenIssueTypeIds);
    m_preferences->setHiddenStatusIds(m_filterState.hiddenStatusIds);
}

void BoardViewModel::setHiddenFilters(const QStringList &issueTypeIds, const QStringList &statusIds)
{
    editFilter([&](FilterState &f) {
        f.hiddenIssueTypeIds = QSet<QString>(issueTypeIds.cbegin(), issueTypeIds.cend());
        f.hiddenStatusIds = QSet<QString>(statusIds.cbegin(), statusIds.cend());
    });
    saveHiddenFilters();
}

// --- Loading ------------------------------------------------------------------

void BoardViewModel::abandonLoads()
{
    ++m_loadGeneration;
    m_abandoned = true;
    m_loadingBoardId.reset();
    m_refreshAgain = false;
    releaseLoadWatch();
    setIsLoading(false);
}

void BoardViewModel::setSilenceLimit(std::chrono::milliseconds limit)
{
    m_silenceLimit = limit;
    m_loadSilence.setInterval(limit);
    if (m_loadSilence.isActive())
        m_loadSilence.start();
}

void BoardViewModel::releaseLoadWatch()
{
    m_loadSilence.stop();
    if (RequestWatch *watch = m_loadWatch.data()) {
        m_loadWatch.clear();
        watch->abort();
        watch->deleteLater();
    }
}

void BoardViewModel::loadMovedOn(const RequestWatch *watch)
{
    if (watch && watch == m_loadWatch.data() && m_loadingBoardId)
        m_loadSilence.start();
}

void BoardViewModel::setLoadProgress(qint64 received, qint64 total)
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

void BoardViewModel::boardChosen()
{
    const std::optional<qint64> chosen = m_preferences ? m_preferences->selectedBoardId() : std::nullopt;
    if (chosen && (*chosen < 0 || chosen != m_choiceBoardId)) {
        ++m_boardChoice;
        m_choiceBoardId = chosen;
    }
    updateCanvasState();
    // The board being loaded is no longer the one chosen (no board, or
    // another project): its load is given up. (A board chosen has its load
    // started before the choice is told.)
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

void BoardViewModel::loadFellSilent()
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

QCoro::Task<void> BoardViewModel::loadBoard(qint64 boardId)
{
    return runLoad(boardId, false);
}

QCoro::Task<void> BoardViewModel::runLoad(qint64 boardId, bool keepFailureShown)
{
    if (m_abandoned)
        co_return;
    const quint64 generation = ++m_loadGeneration;
    QPointer<BoardViewModel> self(this);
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
    // Another board's cards don't stand in for this one's while it loads
    // (they could be opened and moved under its name): the board area shows
    // the load's progress, as at a first load. A load of the board shown
    // keeps its cards until the new ones are in.
    if (m_columnsBoardId != boardId && !m_columns.isEmpty())
        setColumns({});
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
    if (m_lastIssueQuery && m_lastIssueQuery->boardId == boardId && m_changesUnderWay == 0) {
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
    const AgileBoardConfiguration &configuration = *configured.value;
    const QList<JiraIssue> &issues = *loaded.value;
    if (assignChanged(this, m_boardConfiguration, configuration, &BoardViewModel::boardConfigurationChanged))
        updateCardContext();
    QList<BoardColumn> built = service->buildColumns(configuration, issues);
    sortByColumnOrder(built);
    m_columnsBoardId = boardId;
    setColumns(built);
    if (m_preferences) {
        QStringList names;
        for (const BoardColumn &column : std::as_const(m_columns))
            names.append(column.name);
        m_preferences->setAvailableColumnNames(names);
    }
    discoverIssueTypes(issues);
    discoverStatuses(m_columns);
    qCInfo(lcBoardViewModel, "Board loaded: %lld columns, %lld issues", qint64(m_columns.size()),
           qint64(m_totalIssueCount));
    // The board is back: the failure shown until now goes.
    setError(QString());
    setIsLoading(false);
    setLastRefreshTime(m_clock());
    loadEnded();
}

void BoardViewModel::loadEnded()
{
    m_loadSilence.stop();
    m_loadingBoardId.reset();
    if (std::exchange(m_refreshAgain, false))
        startRefresh();
}

QCoro::Task<void> BoardViewModel::refresh()
{
    return runRefresh(false);
}

QCoro::Task<void> BoardViewModel::runRefresh(bool keepFailureShown)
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
    QPointer<BoardViewModel> self(this);
    auto load = runLoad(*boardId, keepFailureShown);
    co_await load;
    if (!self)
        co_return;
    if (m_onDidRefresh)
        m_onDidRefresh();
}

QCoro::Task<void> BoardViewModel::autoRefresh()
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

void BoardViewModel::startRefresh()
{
    // Fire and forget: refresh() never throws.
    refresh();
}

void BoardViewModel::sortByColumnOrder(QList<BoardColumn> &columns) const
{
    if (!m_preferences)
        return;
    BoardColumnOrder::sort(columns, m_preferences->columnOrder(),
                           [](const BoardColumn &column) -> const QString & { return column.name; });
}

void BoardViewModel::applyColumnOrder()
{
    if (!m_preferences || m_preferences->columnOrder().isEmpty() || m_columns.isEmpty())
        return;
    editColumns([this](QList<BoardColumn> &columns) { sortByColumnOrder(columns); });
}

void BoardViewModel::discoverIssueTypes(const QList<JiraIssue> &issues)
{
    QSet<JiraIssueType> seen;
    QList<OptionValue> types;
    for (const JiraIssue &issue : issues) {
        const auto &type = issue.fields().issuetype;
        if (type && !seen.contains(*type)) {
            seen.insert(*type);
            types.append(OptionValue::from(*type));
        }
    }
    std::sort(types.begin(), types.end(), [](const OptionValue &a, const OptionValue &b) {
        return a.name != b.name ? a.name < b.name : a.id < b.id;
    });
    assignChanged(this, m_discoveredIssueTypes, types, &BoardViewModel::discoveredIssueTypesChanged);
    qCDebug(lcBoardViewModel, "Discovered %lld issue types", qint64(m_discoveredIssueTypes.size()));
}

void BoardViewModel::discoverStatuses(const QList<BoardColumn> &columns)
{
    // The board's configuration names its columns, not their statuses:
    // the names come from the issues in them.
    QHash<QString, QString> names;
    for (const BoardColumn &column : columns) {
        for (const JiraIssue &issue : column.issues) {
            const auto &status = issue.fields().status;
            if (status && !status->name.isEmpty() && !names.contains(status->id))
                names.insert(status->id, status->name);
        }
    }
    // Each with the name of the first column listing it.
    QList<OptionValue> statuses;
    QSet<QString> seen;
    for (const BoardColumn &column : columns) {
        for (const QString &id : column.statusIds) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
            statuses.append({id, names.value(id, column.name), {}, column.name});
        }
    }
    assignChanged(this, m_discoveredStatuses, statuses, &BoardViewModel::discoveredStatusesChanged);
    qCDebug(lcBoardViewModel, "Discovered %lld statuses", qint64(m_discoveredStatuses.size()));
}

void BoardViewModel::updateIssue(const JiraIssue &saved)
{
    const auto [c, p] = locateIssue(m_columns, saved.key());
    if (c < 0)
        return;
    const JiraIssue issue = withBoardAdditions(saved, m_columns.at(c).issues.at(p));
    m_facts.insert_or_assign(issue.key(), BoardIssueFacts::of(issue));
    const auto &status = issue.fields().status;
    if (status && !m_columns.at(c).statusIds.contains(status->id)) {
        const qsizetype destination = columnOfStatus(m_columns, status->id);
        if (destination >= 0) {
            editIssues({c}, [&](QList<BoardColumn> &columns) { columns[c].issues.removeAt(p); });
            editIssues({destination}, [&](QList<BoardColumn> &columns) { columns[destination].issues.append(issue); });
            return;
        }
    }
    editIssues({c}, [&](QList<BoardColumn> &columns) { columns[c].issues[p] = issue; });
}

void BoardViewModel::removeIssue(const QString &key)
{
    const auto [c, p] = locateIssue(m_columns, key);
    if (c < 0)
        return;
    editIssues({c}, [&](QList<BoardColumn> &columns) { columns[c].issues.removeAt(p); });
}

