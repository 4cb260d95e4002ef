#include "board/BoardViewModel.h"

#include "core/AnalyticsClient.h"
#include "board/BoardLogging.h"
#include "board/BoardColumnOrder.h"
#include "board/BoardColumnsModel.h"
#include "board/BoardPreferences.h"
#include "board/BoardRankPlan.h"
#include "services/AbstractBoardService.h"
#include "services/AbstractIssueService.h"
#include "services/Jql.h"

#include <QVariantMap>

#include <algorithm>

namespace {

constexpr int expiryTickMs = 60 * 1000;

QString keyOfIssue(const JiraIssue &issue)
{
    return issue.key();
}

QString describe(const std::exception &error)
{
    return MoveIssueError::describe(error);
}

const QString unknownError = QStringLiteral("Unknown error");

// The grouping values of one issue, as the lanes name them.
std::optional<BoardGroupValue> epicOf(const JiraIssueFields &fields)
{
    if (fields.parent && fields.parent->fields && fields.parent->fields->issuetype) {
        const JiraIssueType &type = *fields.parent->fields->issuetype;
        const bool isEpic = type.name.compare(QLatin1String("epic"), Qt::CaseInsensitive) == 0
            || (type.hierarchyLevel && *type.hierarchyLevel >= 1);
        if (isEpic) {
            const QString &key = fields.parent->key;
            return BoardGroupValue{key, fields.parent->fields->summary.value_or(key), std::nullopt};
        }
    }
    if (fields.epic && fields.epic->key) {
        const auto &epic = *fields.epic;
        QString name = epic.name ? *epic.name : epic.summary ? *epic.summary : *epic.key;
        std::optional<QString> color;
        if (epic.color && epic.color->key)
            color = *epic.color->key;
        return BoardGroupValue{*epic.key, name, color};
    }
    return std::nullopt;
}

BoardIssueFacts prepareFacts(const JiraIssue &issue)
{
    const JiraIssueFields &fields = issue.fields();
    BoardIssueFacts facts;
    facts.key = issue.key();
    facts.rowKey = QStringLiteral("c:") + issue.key();
    facts.searchKey = BoardIssueFacts::searchForm(issue.key());
    facts.searchSummary = BoardIssueFacts::searchForm(fields.summary);
    if (fields.issuetype)
        facts.issueTypeId = fields.issuetype->id;
    if (fields.assignee) {
        facts.assigneeAccountId = fields.assignee->accountId;
        facts.assignee = BoardGroupValue{fields.assignee->accountId, fields.assignee->displayName, std::nullopt};
    }
    facts.statusCategoryDone = fields.status && fields.status->statusCategory
        && fields.status->statusCategory->key == QLatin1String("done");
    if (facts.statusCategoryDone) {
        std::optional<QDateTime> date;
        if (fields.resolutiondate)
            date = JiraIssue::parseTimestamp(*fields.resolutiondate);
        if (!date && fields.updated)
            date = JiraIssue::parseTimestamp(*fields.updated);
        if (date)
            facts.expiryDateMs = date->toMSecsSinceEpoch();
    }
    facts.epic = epicOf(fields);
    if (fields.parent) {
        const QString &key = fields.parent->key;
        QString name = key;
        if (fields.parent->fields && fields.parent->fields->summary)
            name = *fields.parent->fields->summary;
        facts.parent = BoardGroupValue{key, name, std::nullopt};
    }
    return facts;
}

qsizetype indexOfColumn(const QList<BoardColumn> &columns, const QString &id)
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i).id == id)
            return i;
    }
    return -1;
}

qsizetype indexOfIssue(const QList<JiraIssue> &issues, const QString &key)
{
    for (qsizetype i = 0; i < issues.size(); ++i) {
        if (issues.at(i).key() == key)
            return i;
    }
    return -1;
}

// The first column holding the key and the issue's position in it.
std::pair<qsizetype, qsizetype> locateIssue(const QList<BoardColumn> &columns, const QString &key)
{
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const qsizetype i = indexOfIssue(columns.at(c).issues, key);
        if (i >= 0)
            return {c, i};
    }
    return {-1, -1};
}

bool sameIssues(const QList<JiraIssue> &a, const QList<JiraIssue> &b)
{
    return a == b;
}

QString uniqueKey(QHash<QString, int> &seen, const QString &key)
{
    const int n = seen[key]++;
    return n == 0 ? key : key + QLatin1Char('#') + QString::number(n);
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
      m_columnsModel(new BoardColumnsModel(this))
{
    if (m_preferences) {
        if (m_preferences->selectedBoardId()) {
            m_hasStartedLoading = true;
            m_isLoading = true;
        }
        m_filterState.hiddenIssueTypeIds = m_preferences->hiddenIssueTypeIds();
        m_filterState.hiddenStatusIds = m_preferences->hiddenStatusIds();
        connect(m_preferences, &BoardPreferences::doneColumnExpirationDaysChanged, this, [this] {
            updateExpiryTimer();
            recompute();
        });
    }
    m_expiryTimer.setInterval(expiryTickMs);
    connect(&m_expiryTimer, &QTimer::timeout, this, &BoardViewModel::clockTicked);
    updateExpiryTimer();
    recompute();
}

BoardViewModel::~BoardViewModel() = default;

// --- Change rule ----------------------------------------------------------

void BoardViewModel::setColumns(const QList<BoardColumn> &columns)
{
    if (m_columns == columns)
        return;
    m_columns = columns;
    rebuildFacts();
    emit columnsChanged();
    recompute();
}

template<class Edit>
void BoardViewModel::editColumns(Edit edit)
{
    edit(m_columns);
    emit columnsChanged();
    recompute();
}

template<class Edit>
void BoardViewModel::editIssues(const QList<qsizetype> &touched, Edit edit)
{
    edit(m_columns);
    emit columnsChanged();
    recompute(&touched);
}

void BoardViewModel::setSelectedIssueKey(const std::optional<QString> &key)
{
    if (m_selectedIssueKey == key)
        return;
    m_selectedIssueKey = key;
    emit selectedIssueKeyChanged();
}

void BoardViewModel::setSelectedIssueKeyText(const QString &key)
{
    setSelectedIssueKey(key.isEmpty() ? std::nullopt : std::optional<QString>(key));
}

void BoardViewModel::setIsLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit isLoadingChanged();
}

void BoardViewModel::setHasStartedLoading(bool value)
{
    if (m_hasStartedLoading == value)
        return;
    m_hasStartedLoading = value;
    emit hasStartedLoadingChanged();
}

void BoardViewModel::setError(const std::optional<QString> &value)
{
    if (m_error == value)
        return;
    m_error = value;
    emit errorChanged();
}

void BoardViewModel::setMoveError(const std::optional<MoveIssueError> &error)
{
    // An error has no equality: every assignment tells observers.
    m_moveError = error;
    emit moveErrorChanged();
}

void BoardViewModel::setDraggingIssueKey(const std::optional<QString> &key)
{
    if (m_draggingIssueKey == key)
        return;
    m_draggingIssueKey = key;
    emit draggingIssueKeyChanged();
}

void BoardViewModel::setDraggingIssueKeyText(const QString &key)
{
    setDraggingIssueKey(key.isEmpty() ? std::nullopt : std::optional<QString>(key));
}

void BoardViewModel::setFilterState(const FilterState &filter)
{
    if (m_filterState == filter)
        return;
    m_filterState = filter;
    emit filterStateChanged();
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

void BoardViewModel::setBoardConfiguration(const std::optional<AgileBoardConfiguration> &value)
{
    if (m_boardConfiguration == value)
        return;
    m_boardConfiguration = value;
    emit boardConfigurationChanged();
}

void BoardViewModel::setSwimlaneStrategy(SwimlaneStrategy strategy)
{
    if (m_swimlaneStrategy == strategy)
        return;
    m_swimlaneStrategy = strategy;
    emit swimlaneStrategyChanged();
    recompute();
}

void BoardViewModel::setCollapsedSwimlaneIds(const QSet<QString> &ids)
{
    if (m_collapsedSwimlaneIds == ids)
        return;
    m_collapsedSwimlaneIds = ids;
    emit collapsedSwimlaneIdsChanged();
    recompute();
}

void BoardViewModel::setDiscoveredIssueTypes(const QSet<JiraIssueType> &value)
{
    if (m_discoveredIssueTypes == value)
        return;
    m_discoveredIssueTypes = value;
    emit discoveredIssueTypesChanged();
}

void BoardViewModel::setDiscoveredStatusesArray(const QList<StatusEntry> &value)
{
    // A list of pairs has no equality here: every assignment tells observers.
    m_discoveredStatusesArray = value;
    emit discoveredStatusesArrayChanged();
}

void BoardViewModel::setLastRefreshTime(const std::optional<QDateTime> &value)
{
    if (m_lastRefreshTime == value)
        return;
    m_lastRefreshTime = value;
    emit lastRefreshTimeChanged();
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

// --- QML-facing filter setters ----------------------------------------------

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

QString BoardViewModel::swimlaneStrategyName() const
{
    switch (m_swimlaneStrategy) {
    case SwimlaneStrategy::None: return QStringLiteral("none");
    case SwimlaneStrategy::Epic: return QStringLiteral("epic");
    case SwimlaneStrategy::Assignee: return QStringLiteral("assignee");
    case SwimlaneStrategy::ParentChild: return QStringLiteral("parentChild");
    case SwimlaneStrategy::Story: return QStringLiteral("story");
    case SwimlaneStrategy::Custom: return QStringLiteral("custom");
    }
    return QStringLiteral("none");
}

void BoardViewModel::setSwimlaneStrategyName(const QString &name)
{
    static const QHash<QString, SwimlaneStrategy> byName{
        {QStringLiteral("none"), SwimlaneStrategy::None},
        {QStringLiteral("epic"), SwimlaneStrategy::Epic},
        {QStringLiteral("assignee"), SwimlaneStrategy::Assignee},
        {QStringLiteral("parentChild"), SwimlaneStrategy::ParentChild},
        {QStringLiteral("story"), SwimlaneStrategy::Story},
        {QStringLiteral("custom"), SwimlaneStrategy::Custom},
    };
    const auto it = byName.constFind(name);
    if (it == byName.constEnd()) {
        qCWarning(lcBoardViewModel, "Unknown swimlane strategy %s", qUtf8Printable(name));
        return;
    }
    setSwimlaneStrategy(it.value());
}

QStringList BoardViewModel::collapsedSwimlaneIdList() const
{
    QStringList ids(m_collapsedSwimlaneIds.begin(), m_collapsedSwimlaneIds.end());
    ids.sort();
    return ids;
}

QVariantList BoardViewModel::discoveredIssueTypesVariant() const
{
    QList<JiraIssueType> types(m_discoveredIssueTypes.begin(), m_discoveredIssueTypes.end());
    std::sort(types.begin(), types.end(), [](const JiraIssueType &a, const JiraIssueType &b) {
        return a.name != b.name ? a.name < b.name : a.id < b.id;
    });
    QVariantList result;
    for (const JiraIssueType &type : types) {
        result.append(QVariantMap{{QStringLiteral("id"), type.id},
                                  {QStringLiteral("name"), type.name},
                                  {QStringLiteral("iconUrl"), type.iconUrl.value_or(QString())}});
    }
    return result;
}

QVariantList BoardViewModel::discoveredStatusesVariant() const
{
    QVariantList result;
    for (const StatusEntry &entry : m_discoveredStatusesArray) {
        result.append(QVariantMap{{QStringLiteral("id"), entry.first}, {QStringLiteral("name"), entry.second}});
    }
    return result;
}

// --- Loading ------------------------------------------------------------------

QCoro::Task<void> BoardViewModel::loadBoard(qint64 boardId)
{
    const quint64 generation = ++m_loadGeneration;
    QPointer<BoardViewModel> self(this);
    AbstractBoardService *service = m_boardService;
    setHasStartedLoading(true);
    setIsLoading(true);
    setError(std::nullopt);

    AgileBoardConfiguration configuration;
    QList<JiraIssue> issues;
    std::optional<QString> failure;
    try {
        configuration = co_await service->fetchBoardConfiguration(boardId);
        if (!self || generation != self->m_loadGeneration)
            co_return;
        QStringList statusIds;
        for (const auto &column : configuration.columnConfig.columns) {
            for (const auto &status : column.statuses)
                statusIds.append(status.id);
        }
        const std::optional<QString> jql = Jql::statusIn(statusIds);
        issues = co_await service->fetchBoardIssues(boardId, jql);
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    // A later load took over (or the board went away): leave nothing behind.
    if (!self || generation != self->m_loadGeneration)
        co_return;

    if (failure) {
        setError(failure);
        qCCritical(lcBoardViewModel, "Failed to load board: %s", qUtf8Printable(*failure));
        setIsLoading(false);
        setLastRefreshTime(m_clock());
        co_return;
    }

    setBoardConfiguration(configuration);
    QList<BoardColumn> built = service->buildColumns(configuration, issues);
    sortByColumnOrder(built);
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
    setIsLoading(false);
    setLastRefreshTime(m_clock());
}

QCoro::Task<void> BoardViewModel::refresh()
{
    const std::optional<qint64> boardId = m_preferences ? m_preferences->selectedBoardId() : std::nullopt;
    if (!boardId) {
        qCCritical(lcBoardViewModel, "No board selected to refresh");
        co_return;
    }
    QPointer<BoardViewModel> self(this);
    co_await loadBoard(*boardId);
    if (!self)
        co_return;
    if (m_onDidRefresh)
        m_onDidRefresh();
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
    QSet<JiraIssueType> types;
    for (const JiraIssue &issue : issues) {
        if (issue.fields().issuetype)
            types.insert(*issue.fields().issuetype);
    }
    setDiscoveredIssueTypes(types);
    qCDebug(lcBoardViewModel, "Discovered %lld issue types", qint64(m_discoveredIssueTypes.size()));
}

void BoardViewModel::discoverStatuses(const QList<BoardColumn> &columns)
{
    QList<StatusEntry> statuses;
    QSet<QString> seen;
    for (const BoardColumn &column : columns) {
        for (const QString &id : column.statusIds) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
            statuses.append({id, column.name});
        }
    }
    setDiscoveredStatusesArray(statuses);
    qCDebug(lcBoardViewModel, "Discovered %lld statuses", qint64(m_discoveredStatusesArray.size()));
}

void BoardViewModel::updateIssue(const JiraIssue &issue)
{
    const auto [c, p] = locateIssue(m_columns, issue.key());
    if (c < 0)
        return;
    m_facts.insert(issue.key(), prepareFacts(issue));
    const auto &status = issue.fields().status;
    if (status && !m_columns.at(c).statusIds.contains(status->id)) {
        qsizetype destination = -1;
        for (qsizetype d = 0; d < m_columns.size(); ++d) {
            if (m_columns.at(d).statusIds.contains(status->id)) {
                destination = d;
                break;
            }
        }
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

// --- Derived data ---------------------------------------------------------------

void BoardViewModel::rebuildFacts()
{
    m_facts.clear();
    for (const BoardColumn &column : std::as_const(m_columns)) {
        for (const JiraIssue &issue : column.issues) {
            if (!m_facts.contains(issue.key()))
                m_facts.insert(issue.key(), prepareFacts(issue));
        }
    }
}

const BoardIssueFacts &BoardViewModel::factsFor(const JiraIssue &issue) const
{
    auto it = m_facts.constFind(issue.key());
    if (it != m_facts.constEnd())
        return it.value();
    // Issues that never went through the columns (callers' own values).
    auto &facts = const_cast<QHash<QString, BoardIssueFacts> &>(m_facts);
    return facts.insert(issue.key(), prepareFacts(issue)).value();
}

BoardVisibility BoardViewModel::visibility() const
{
    const qint64 days = m_preferences ? m_preferences->doneColumnExpirationDays() : 0;
    return BoardVisibility(m_filterState, days, days >= 1 ? m_clock() : QDateTime());
}

bool BoardViewModel::matchesFilter(const JiraIssue &issue) const
{
    return visibility().matchesFilter(factsFor(issue));
}

bool BoardViewModel::isExpired(const JiraIssue &issue) const
{
    return visibility().isExpired(factsFor(issue));
}

bool BoardViewModel::isIssueVisible(const JiraIssue &issue) const
{
    return visibility().isVisible(factsFor(issue));
}

BoardLaneMode BoardViewModel::laneMode() const
{
    switch (m_swimlaneStrategy) {
    case SwimlaneStrategy::Epic: return BoardLaneMode::Epic;
    case SwimlaneStrategy::Assignee: return BoardLaneMode::Assignee;
    case SwimlaneStrategy::ParentChild: return BoardLaneMode::Parent;
    default: return BoardLaneMode::Flat;
    }
}

QList<BoardLane> BoardViewModel::lanesOf(const QList<JiraIssue> &issues,
                                         QList<const BoardIssueFacts *> &facts) const
{
    facts.clear();
    facts.reserve(issues.size());
    for (const JiraIssue &issue : issues)
        facts.append(&factsFor(issue));
    return BoardLaneGrouping::group(facts, laneMode(), BoardLaneGrouping::laneNameCollator());
}

QList<Swimlane> BoardViewModel::swimlanes(const BoardColumn &column) const
{
    const BoardVisibility rule = visibility();
    QList<JiraIssue> issues;
    if (rule.hidesAnything()) {
        for (const JiraIssue &issue : column.issues) {
            if (rule.isVisible(factsFor(issue)))
                issues.append(issue);
        }
    } else {
        issues = column.issues;
    }
    QList<const BoardIssueFacts *> facts;
    QList<Swimlane> result;
    for (const BoardLane &lane : lanesOf(issues, facts)) {
        Swimlane swimlane;
        swimlane.id = lane.id;
        swimlane.name = lane.name;
        swimlane.color = lane.color;
        for (qsizetype m : lane.members)
            swimlane.issues.append(issues.at(m));
        result.append(swimlane);
    }
    return result;
}

void BoardViewModel::toggleSwimlane(const QString &laneId)
{
    if (m_collapsedSwimlaneIds.contains(laneId))
        m_collapsedSwimlaneIds.remove(laneId);
    else
        m_collapsedSwimlaneIds.insert(laneId);
    emit collapsedSwimlaneIdsChanged();
    recompute();
}

void BoardViewModel::updateExpiryTimer()
{
    if (m_preferences && m_preferences->doneColumnExpirationDays() >= 1)
        m_expiryTimer.start();
    else
        m_expiryTimer.stop();
}

BoardViewModel::ColumnView BoardViewModel::buildColumnView(const BoardColumn &column, const BoardVisibility &rule,
                                                          BoardLaneMode mode, const QCollator &collator) const
{
    ColumnView view;
    const QSet<QString> &hiddenStatuses = m_filterState.hiddenStatusIds;
    view.hidden = rule.hidesAnything() && !hiddenStatuses.isEmpty()
        && std::any_of(column.statusIds.cbegin(), column.statusIds.cend(),
                       [&](const QString &id) { return hiddenStatuses.contains(id); });
    if (view.hidden)
        return view;

    view.shown = column;
    QList<const BoardIssueFacts *> facts;
    facts.reserve(column.issues.size());
    if (rule.hidesAnything()) {
        view.shown.issues.clear();
        for (const JiraIssue &issue : column.issues) {
            const BoardIssueFacts &f = factsFor(issue);
            if (rule.isVisible(f)) {
                view.shown.issues.append(issue);
                facts.append(&f);
            }
        }
    } else {
        for (const JiraIssue &issue : column.issues)
            facts.append(&factsFor(issue));
    }

    BoardColumnsModel::Column &entry = view.entry;
    entry.id = column.id;
    entry.name = column.name;
    entry.statusIds = column.statusIds;
    entry.minLimit = column.minLimit;
    entry.maxLimit = column.maxLimit;
    entry.issueCount = int(view.shown.issues.size());
    const QList<BoardLane> lanes = BoardLaneGrouping::group(facts, mode, collator);
    QHash<QString, int> seenCards;
    entry.rows.reserve(view.shown.issues.size() + lanes.size());
    for (const BoardLane &lane : lanes) {
        const bool hasHeader = !lane.name.isEmpty();
        const bool collapsed = hasHeader && m_collapsedSwimlaneIds.contains(lane.id);
        if (hasHeader) {
            BoardRow header;
            header.kind = BoardRow::Kind::LaneHeader;
            header.key = QStringLiteral("h:") + lane.id;
            header.laneId = lane.id;
            header.laneName = lane.name;
            header.laneColor = lane.color;
            header.laneIssueCount = int(lane.members.size());
            header.laneCollapsed = collapsed;
            entry.rows.append(std::move(header));
        }
        if (collapsed)
            continue;
        for (qsizetype m : lane.members) {
            BoardRow card;
            card.kind = BoardRow::Kind::Card;
            card.issue = view.shown.issues.at(m);
            card.key = uniqueKey(seenCards, facts.at(m)->rowKey);
            card.laneId = lane.id;
            entry.rows.append(std::move(card));
        }
    }
    return view;
}

void BoardViewModel::recompute(const QList<qsizetype> *touched)
{
    const BoardVisibility rule = visibility();
    const BoardLaneMode mode = laneMode();
    const QCollator collator = BoardLaneGrouping::laneNameCollator();

    if (!touched || m_columnViews.size() != m_columns.size()) {
        m_columnViews.clear();
        m_columnViews.reserve(m_columns.size());
        for (const BoardColumn &column : std::as_const(m_columns))
            m_columnViews.append(buildColumnView(column, rule, mode, collator));
    } else {
        // Only these columns' issue lists changed; the others keep their rows.
        for (qsizetype i : *touched) {
            if (i >= 0 && i < m_columns.size())
                m_columnViews[i] = buildColumnView(m_columns.at(i), rule, mode, collator);
        }
    }

    QList<BoardColumn> filtered;
    QList<BoardColumnsModel::Column> modelColumns;
    filtered.reserve(m_columnViews.size());
    modelColumns.reserve(m_columnViews.size());
    QHash<QString, int> seenColumns;
    int visible = 0;
    int total = 0;
    for (qsizetype i = 0; i < m_columnViews.size(); ++i) {
        total += int(m_columns.at(i).issues.size());
        const ColumnView &view = m_columnViews.at(i);
        if (view.hidden)
            continue;
        visible += int(view.shown.issues.size());
        filtered.append(view.shown);
        BoardColumnsModel::Column entry = view.entry;
        entry.key = uniqueKey(seenColumns, entry.id);
        modelColumns.append(std::move(entry));
    }

    m_filteredColumns = std::move(filtered);
    m_visibleIssueCount = visible;
    m_totalIssueCount = total;
    m_columnsModel->setColumns(modelColumns);
    emit derivedChanged();
}

// --- Moves between columns ------------------------------------------------------

void BoardViewModel::sendEvent(AnalyticsEvent event, const QString &source)
{
    if (m_analytics)
        m_analytics->capture(event, QVariantMap{{QStringLiteral("source"), source}});
}

void BoardViewModel::moveIssue(const IssueTransferItem &item, const QString &targetColumnId)
{
    const qsizetype source = indexOfColumn(m_columns, item.sourceColumnId);
    const qsizetype target = indexOfColumn(m_columns, targetColumnId);
    const qsizetype position = source >= 0 ? indexOfIssue(m_columns.at(source).issues, item.issueKey) : -1;
    if (source < 0 || target < 0 || position < 0) {
        qCCritical(lcBoardViewModel, "Could not find source/target columns or issue for move");
        return;
    }
    const BoardColumn targetCopy = m_columns.at(target);
    const JiraIssue issueCopy = m_columns.at(source).issues.at(position);
    qCDebug(lcBoardViewModel, "Moving issue %s from %s to %s", qUtf8Printable(item.issueKey),
            qUtf8Printable(item.sourceColumnId), qUtf8Printable(targetColumnId));
    editIssues({source, target}, [&](QList<BoardColumn> &columns) {
        columns[source].issues.removeAt(position);
        columns[target].issues.append(issueCopy);
    });
    runMove(item, targetCopy, issueCopy);
}

QCoro::Task<void> BoardViewModel::runMove(IssueTransferItem item, BoardColumn target, JiraIssue issue)
{
    QPointer<BoardViewModel> self(this);
    AbstractIssueService *service = m_issueService;

    QList<JiraTransition> transitions;
    std::optional<QString> failure;
    try {
        transitions = co_await service->fetchTransitions(item.issueKey);
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    if (!self)
        co_return;
    if (failure) {
        rollbackMove(issue, item.sourceColumnId);
        setMoveError(MoveIssueError::networkError(*failure));
        qCCritical(lcBoardViewModel, "Failed to move issue: %s", qUtf8Printable(*failure));
        co_return;
    }

    const auto chosen = std::find_if(transitions.cbegin(), transitions.cend(), [&](const JiraTransition &t) {
        return target.statusIds.contains(t.to.id);
    });
    if (chosen == transitions.cend()) {
        rollbackMove(issue, item.sourceColumnId);
        setMoveError(MoveIssueError::noValidTransition(item.issueKey, target.name));
        qCCritical(lcBoardViewModel, "No valid transition found for %s to %s", qUtf8Printable(item.issueKey),
                   qUtf8Printable(target.name));
        co_return;
    }
    const JiraTransition transition = *chosen;

    try {
        co_await service->performTransition(item.issueKey, transition.id);
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    if (!self)
        co_return;
    if (failure) {
        rollbackMove(issue, item.sourceColumnId);
        setMoveError(MoveIssueError::networkError(*failure));
        qCCritical(lcBoardViewModel, "Failed to move issue: %s", qUtf8Printable(*failure));
        co_return;
    }
    qCInfo(lcBoardViewModel, "Successfully moved %s via transition '%s'", qUtf8Printable(item.issueKey),
           qUtf8Printable(transition.name));
    sendEvent(AnalyticsEvent::StatusChanged, QStringLiteral("drag"));
    if (m_onIssueTransitioned)
        m_onIssueTransitioned(item.issueKey);
}

void BoardViewModel::rollbackMove(const JiraIssue &issue, const QString &sourceColumnId)
{
    const auto [holder, position] = locateIssue(m_columns, issue.key());
    const qsizetype source = indexOfColumn(m_columns, sourceColumnId);
    if (holder >= 0 || source >= 0) {
        editIssues({holder, source}, [&](QList<BoardColumn> &columns) {
            if (holder >= 0)
                columns[holder].issues.removeAt(position);
            if (source >= 0)
                columns[source].issues.append(issue);
        });
    }
    qCDebug(lcBoardViewModel, "Rolled back move for %s", qUtf8Printable(issue.key()));
}

void BoardViewModel::changeStatus(const QString &key, const JiraTransition &transition)
{
    const auto [source, position] = locateIssue(m_columns, key);
    if (source < 0) {
        qCCritical(lcBoardViewModel, "Could not find issue %s to change status", qUtf8Printable(key));
        return;
    }
    const QString sourceColumnId = m_columns.at(source).id;
    const JiraIssue issueCopy = m_columns.at(source).issues.at(position);
    qsizetype destination = -1;
    for (qsizetype d = 0; d < m_columns.size(); ++d) {
        if (m_columns.at(d).statusIds.contains(transition.to.id)) {
            destination = d;
            break;
        }
    }
    const bool moved = destination >= 0 && destination != source;
    if (moved) {
        editIssues({source, destination}, [&](QList<BoardColumn> &columns) {
            columns[source].issues.removeAt(position);
            columns[destination].issues.append(issueCopy);
        });
    }
    qCDebug(lcBoardViewModel, "Changing status of %s via transition '%s'", qUtf8Printable(key),
            qUtf8Printable(transition.name));
    runStatusChange(key, transition, issueCopy, sourceColumnId, moved);
}

QCoro::Task<void> BoardViewModel::runStatusChange(QString key, JiraTransition transition, JiraIssue issue,
                                                  QString sourceColumnId, bool moved)
{
    QPointer<BoardViewModel> self(this);
    AbstractIssueService *service = m_issueService;
    std::optional<QString> failure;
    try {
        co_await service->performTransition(key, transition.id);
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    if (!self)
        co_return;
    if (failure) {
        if (moved)
            rollbackMove(issue, sourceColumnId);
        setMoveError(MoveIssueError::networkError(*failure));
        qCCritical(lcBoardViewModel, "Failed to change status of %s: %s", qUtf8Printable(key),
                   qUtf8Printable(*failure));
        co_return;
    }
    qCInfo(lcBoardViewModel, "Changed status of %s to '%s'", qUtf8Printable(key), qUtf8Printable(transition.to.name));
    sendEvent(AnalyticsEvent::StatusChanged, QStringLiteral("card_menu"));
    if (m_onIssueTransitioned)
        m_onIssueTransitioned(key);
}

QCoro::Task<QList<JiraTransition>> BoardViewModel::loadTransitions(QString key)
{
    AbstractIssueService *service = m_issueService;
    std::optional<QString> failure;
    try {
        co_return co_await service->fetchTransitions(key);
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    qCCritical(lcBoardViewModel, "Failed to load transitions for %s: %s", qUtf8Printable(key),
               qUtf8Printable(*failure));
    co_return QList<JiraTransition>();
}

void BoardViewModel::requestTransitions(const QString &key)
{
    runRequestTransitions(key);
}

QCoro::Task<void> BoardViewModel::runRequestTransitions(QString key)
{
    QPointer<BoardViewModel> self(this);
    const QList<JiraTransition> transitions = co_await loadTransitions(key);
    if (!self)
        co_return;
    m_menuTransitions.insert(key, transitions);
    QVariantList list;
    for (const JiraTransition &t : transitions) {
        list.append(QVariantMap{{QStringLiteral("id"), t.id},
                                {QStringLiteral("name"), t.name},
                                {QStringLiteral("toStatusId"), t.to.id},
                                {QStringLiteral("toStatusName"), t.to.name}});
    }
    emit transitionsLoaded(key, list);
}

void BoardViewModel::changeStatusTo(const QString &key, const QString &transitionId)
{
    for (const JiraTransition &t : m_menuTransitions.value(key)) {
        if (t.id == transitionId) {
            changeStatus(key, t);
            return;
        }
    }
    qCWarning(lcBoardViewModel, "No loaded transition %s for %s", qUtf8Printable(transitionId), qUtf8Printable(key));
}

bool BoardViewModel::moveIssueFromPayload(const QString &payloadJson, const QString &targetColumnId)
{
    const auto item = IssueTransferItem::tryFromJson(payloadJson.toUtf8());
    if (!item)
        return false;
    moveIssue(*item, targetColumnId);
    return true;
}

bool BoardViewModel::reorderIssueFromPayload(const QString &payloadJson, const QString &targetKey, bool before)
{
    const auto item = IssueTransferItem::tryFromJson(payloadJson.toUtf8());
    if (!item)
        return false;
    reorderIssue(*item, targetKey, before);
    return true;
}

// --- Rank changes -----------------------------------------------------------------

QList<JiraIssue> BoardViewModel::laneGroup(const QString &key, qsizetype columnIndex) const
{
    if (columnIndex < 0 || columnIndex >= m_columns.size())
        return {};
    const BoardColumn &column = m_columns.at(columnIndex);
    if (laneMode() == BoardLaneMode::Flat) {
        const BoardVisibility rule = visibility();
        QList<JiraIssue> lane;
        for (const JiraIssue &issue : column.issues) {
            if (rule.isVisible(factsFor(issue)))
                lane.append(issue);
        }
        return lane;
    }
    for (const Swimlane &lane : swimlanes(column)) {
        if (indexOfIssue(lane.issues, key) >= 0)
            return lane.issues;
    }
    return {};
}

void BoardViewModel::rerankIssue(const QString &key, MoveDirection direction)
{
    const auto [c, position] = locateIssue(m_columns, key);
    Q_UNUSED(position);
    if (c < 0) {
        qCCritical(lcBoardViewModel, "Could not find column for issue %s to move", qUtf8Printable(key));
        return;
    }
    QStringList laneKeys;
    for (const JiraIssue &issue : laneGroup(key, c))
        laneKeys.append(issue.key());
    const auto plan = BoardRank::planLaneMove(laneKeys, key, direction);
    if (!plan)
        return;
    const QString columnId = m_columns.at(c).id;
    const QList<JiraIssue> saved = m_columns.at(c).issues;
    QList<JiraIssue> reordered = saved;
    if (!BoardRank::placeNextTo(reordered, key, plan->anchorKey, plan->before, keyOfIssue))
        return;
    editIssues({c}, [&](QList<BoardColumn> &columns) { columns[c].issues = reordered; });
    qCDebug(lcBoardViewModel, "Moving %s %s %s", qUtf8Printable(key), plan->before ? "before" : "after",
            qUtf8Printable(plan->anchorKey));
    runRank(key, plan->anchorKey, plan->before, columnId, saved, true);
}

void BoardViewModel::rerankIssueTo(const QString &key, int direction)
{
    if (direction < int(MoveDirection::Top) || direction > int(MoveDirection::Bottom))
        return;
    rerankIssue(key, MoveDirection(direction));
}

void BoardViewModel::reorderIssue(const IssueTransferItem &item, const QString &targetKey, bool before)
{
    if (item.issueKey == targetKey)
        return;
    const auto [c, position] = locateIssue(m_columns, item.issueKey);
    Q_UNUSED(position);
    if (c < 0 || indexOfIssue(m_columns.at(c).issues, targetKey) < 0)
        return;
    const QString columnId = m_columns.at(c).id;
    const QList<JiraIssue> saved = m_columns.at(c).issues;
    QList<JiraIssue> reordered = saved;
    if (!BoardRank::placeNextTo(reordered, item.issueKey, targetKey, before, keyOfIssue))
        return;
    // Dropped next to itself: the order does not change and nothing is sent.
    if (sameIssues(reordered, saved))
        return;
    editIssues({c}, [&](QList<BoardColumn> &columns) { columns[c].issues = reordered; });
    qCDebug(lcBoardViewModel, "Reordering %s %s %s", qUtf8Printable(item.issueKey), before ? "before" : "after",
            qUtf8Printable(targetKey));
    runRank(item.issueKey, targetKey, before, columnId, saved, false);
}

QCoro::Task<void> BoardViewModel::runRank(QString key, QString anchorKey, bool before, QString columnId,
                                          QList<JiraIssue> saved, bool fromMenu)
{
    QPointer<BoardViewModel> self(this);
    AbstractIssueService *service = m_issueService;
    std::optional<QString> failure;
    try {
        co_await service->rankIssue(key, anchorKey, before);
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    if (!self)
        co_return;
    if (failure) {
        restoreRank(columnId, saved);
        setMoveError(MoveIssueError::networkError(*failure));
        if (fromMenu)
            qCCritical(lcBoardViewModel, "Failed to rerank %s: %s", qUtf8Printable(key), qUtf8Printable(*failure));
        else
            qCCritical(lcBoardViewModel, "Failed to reorder %s: %s", qUtf8Printable(key), qUtf8Printable(*failure));
        co_return;
    }
    if (fromMenu) {
        qCInfo(lcBoardViewModel, "Reranked %s successfully", qUtf8Printable(key));
        sendEvent(AnalyticsEvent::CardReordered, QStringLiteral("card_menu"));
    } else {
        qCInfo(lcBoardViewModel, "Reordered %s successfully", qUtf8Printable(key));
        sendEvent(AnalyticsEvent::CardReordered, QStringLiteral("drag"));
    }
}

void BoardViewModel::restoreRank(const QString &columnId, const QList<JiraIssue> &saved)
{
    const qsizetype c = indexOfColumn(m_columns, columnId);
    if (c < 0)
        return;
    // Only the issues still in the column go back to their saved order; cards
    // that moved in or out while the request was pending are left as they are.
    const QList<JiraIssue> restored = BoardRank::restoreSavedOrder(m_columns.at(c).issues, saved, keyOfIssue);
    editIssues({c}, [&](QList<BoardColumn> &columns) { columns[c].issues = restored; });
}
