// BoardViewModel: observable state, the change rule, what a load brings and
// edits from elsewhere.
#include "board/BoardViewModel.h"

#include "board/BoardColumnLookup.h"
#include "board/BoardColumnOrder.h"
#include "board/BoardLogging.h"
#include "board/BoardPreferences.h"
#include "core/ChangeRule.h"
#include "model/SpareMemory.h"
#include "services/AbstractBoardService.h"
#include "services/StoryPointsField.h"

#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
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
      m_columnsModel(new BoardColumnListModel(this)),
      m_loader(boardService, preferences)
{
    m_loader.setClock([this] { return m_clock(); });
    m_loader.setChangesUnderWay([this] { return hasChangesUnderWay(); });
    m_loader.setStartSink([this](qint64 boardId) { loadStarting(boardId); });
    m_loader.setBoardSink(
        [this](qint64 boardId, const AgileBoardConfiguration &configuration, const QList<JiraIssue> &issues) {
            showLoadedBoard(boardId, configuration, issues);
        });
    connect(&m_loader, &BoardLoader::isLoadingChanged, this, &BoardViewModel::loadingChanged);
    connect(&m_loader, &BoardLoader::hasStartedLoadingChanged, this, [this] {
        emit hasStartedLoadingChanged();
        updateCanvasState();
    });
    connect(&m_loader, &BoardLoader::errorChanged, this, [this] {
        emit errorChanged();
        updateCanvasState();
    });
    connect(&m_loader, &BoardLoader::lastRefreshTimeChanged, this, &BoardViewModel::lastRefreshTimeChanged);
    connect(&m_loader, &BoardLoader::loadProgressChanged, this, &BoardViewModel::loadProgressChanged);
    if (m_preferences) {
        m_choiceBoardId = m_preferences->selectedBoardId();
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

void BoardViewModel::loadingChanged()
{
    emit isLoadingChanged();
    if (m_loader.isLoading())
        m_quietAfterLoad.stop();
    else if (m_tuning.givesMemoryBackAfterLoad)
        m_quietAfterLoad.start();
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

void BoardViewModel::setOnDidRefresh(std::function<void()> callback)
{
    m_loader.setOnDidRefresh(std::move(callback));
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
    const bool loading = m_loader.isLoading();
    const QString &failure = m_loader.error();
    const qint64 expiryDays = m_preferences ? m_preferences->doneColumnExpirationDays() : 0;
    CanvasState state = CanvasState::NoBoardSelected;
    // With no board chosen ("Select a board..."), the columns of the board
    // shown until then stay loaded but are no longer shown.
    if (!boardSelected)
        state = CanvasState::NoBoardSelected;
    // A failure stays on screen while the timer's load tries again.
    else if (m_columns.isEmpty() && (loading || !m_loader.hasStartedLoading()) && failure.isEmpty())
        state = CanvasState::Loading;
    else if (!failure.isEmpty() && m_columns.isEmpty())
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

// --- What a load brings -------------------------------------------------------

void BoardViewModel::boardChosen()
{
    const std::optional<qint64> chosen = m_preferences ? m_preferences->selectedBoardId() : std::nullopt;
    if (chosen && (*chosen < 0 || chosen != m_choiceBoardId)) {
        ++m_boardChoice;
        m_choiceBoardId = chosen;
    }
    updateCanvasState();
    m_loader.boardChosen(chosen);
}

void BoardViewModel::loadStarting(qint64 boardId)
{
    // Another board's cards don't stand in for this one's while it loads
    // (they could be opened and moved under its name): the board area shows
    // the load's progress, as at a first load. A load of the board shown
    // keeps its cards until the new ones are in.
    if (m_columnsBoardId != boardId && !m_columns.isEmpty())
        setColumns({});
}

void BoardViewModel::showLoadedBoard(qint64 boardId, const AgileBoardConfiguration &configuration,
                                     const QList<JiraIssue> &issues)
{
    if (assignChanged(this, m_boardConfiguration, configuration, &BoardViewModel::boardConfigurationChanged))
        updateCardContext();
    QList<BoardColumn> built = m_boardService->buildColumns(configuration, issues);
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

