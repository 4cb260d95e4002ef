#pragma once

#include <QtQml/qqmlregistration.h>

#include "board/BoardColumnListModel.h"
#include "board/BoardIssueFacts.h"
#include "board/BoardLaneGrouping.h"
#include "board/BoardLoader.h"
#include "board/BoardRankPlan.h"
#include "board/BoardTransitionOption.h"
#include "board/BoardTuning.h"
#include "board/BoardVisibility.h"
#include "board/FilterState.h"
#include "board/IssueTransferItem.h"
#include "board/MoveDirection.h"
#include "board/MoveIssueError.h"
#include "core/AnalyticsEvent.h"
#include "board/BoardCardDisplay.h"
#include "model/AgileBoardConfiguration.h"
#include "model/JiraField.h"
#include "model/JiraIssue.h"
#include "model/JiraIssueType.h"
#include "model/JiraTransition.h"
#include "model/Swimlane.h"
#include "model/SwimlaneStrategy.h"
#include "services/BoardColumn.h"
#include "services/ChangeSettling.h"
#include "services/OptionValue.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <unordered_map>

class AbstractBoardService;
class AbstractIssueService;
class AnalyticsClient;
class BoardPreferences;

// The board shown in the main window: the loaded columns with their issues,
// the selection, loading and error state, the filters, the swimlane grouping,
// and the user's changes (moves between columns by workflow transition, rank
// changes within a column), each shown at once and undone when the server
// refuses it.
//
// Every property follows one change rule: assigning a value equal to the
// current one notifies nothing; edits inside `columns` or `filterState` always
// notify. What the board draws (filtered columns, lanes, counts) is derived
// once per change of its inputs and pushed into `columnsModel` as row-level
// changes.
//
// The class is split by concern: state and edits from elsewhere
// (BoardViewModel.cpp), what the board shows (BoardViewModelDerived.cpp),
// moves between columns with their rollback (BoardViewModelMoves.cpp) and
// rank changes (BoardViewModelRanking.cpp). Loading is its BoardLoader's,
// whose state it shows as its own.
class BoardViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

    Q_PROPERTY(BoardColumnListModel *columnsModel READ columnsModel CONSTANT)
    Q_PROPERTY(CanvasState canvasState READ canvasState NOTIFY canvasStateChanged)
    // Empty when no issue is selected.
    Q_PROPERTY(QString selectedIssueKey READ selectedIssueKey WRITE setSelectedIssueKey NOTIFY selectedIssueKeyChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasStartedLoading READ hasStartedLoading NOTIFY hasStartedLoadingChanged)
    // Empty when the last load succeeded.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasMoveError READ hasMoveError NOTIFY moveErrorChanged)
    Q_PROPERTY(QString moveErrorMessage READ moveErrorMessage NOTIFY moveErrorChanged)
    Q_PROPERTY(QString moveErrorTitle READ moveErrorTitle NOTIFY moveErrorChanged)
    // Empty when no card is being dragged.
    Q_PROPERTY(QString draggingIssueKey READ draggingIssueKey WRITE setDraggingIssueKey NOTIFY draggingIssueKeyChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY filterStateChanged)
    Q_PROPERTY(QStringList filterUserAccountIds READ filterUserAccountIds WRITE setFilterUserAccountIds NOTIFY filterStateChanged)
    Q_PROPERTY(bool includeUnassigned READ includeUnassigned WRITE setIncludeUnassigned NOTIFY filterStateChanged)
    Q_PROPERTY(bool isFilterActive READ isFilterActive NOTIFY filterStateChanged)
    Q_PROPERTY(SwimlaneStrategy swimlaneStrategy READ swimlaneStrategy WRITE setSwimlaneStrategy NOTIFY swimlaneStrategyChanged)
    Q_PROPERTY(QList<OptionValue> discoveredIssueTypes READ discoveredIssueTypes NOTIFY discoveredIssueTypesChanged)
    Q_PROPERTY(QList<OptionValue> discoveredStatuses READ discoveredStatuses NOTIFY discoveredStatusesChanged)
    // Invalid before the first load ended.
    Q_PROPERTY(QDateTime lastRefreshTime READ lastRefreshTime NOTIFY lastRefreshTimeChanged)
    // How far the load under way has got: the issues received so far, of
    // the total the site reported (-1 until it has, and for a search that
    // reports none).
    Q_PROPERTY(int loadedIssueCount READ loadedIssueCount NOTIFY loadProgressChanged)
    Q_PROPERTY(int expectedIssueCount READ expectedIssueCount NOTIFY loadProgressChanged)
    Q_PROPERTY(int visibleIssueCount READ visibleIssueCount NOTIFY derivedChanged)
    Q_PROPERTY(int totalIssueCount READ totalIssueCount NOTIFY derivedChanged)
    // What cards show and the board's text scale (from the preferences).
    Q_PROPERTY(BoardCardDisplay cardDisplay READ cardDisplay NOTIFY cardDisplayChanged)
    // The cards whose move or rank change awaits the site's reply (or, when
    // that was lost, the read of what the site holds), sorted.
    Q_PROPERTY(QStringList pendingIssueKeys READ pendingIssueKeys NOTIFY pendingIssueKeysChanged)

public:
    // What the board area shows; the first that holds wins, in this order,
    // once a board is chosen (without one: NoBoardSelected).
    enum class CanvasState {
        Loading,          // a board is selected, no columns yet, a load is due or running, no failure shown
        LoadError,        // no columns and the last load failed
        NoMatchingIssues, // columns, a filter or the expiry in force, nothing visible
        Board,            // columns
        NoBoardSelected,  // anything else
    };
    Q_ENUM(CanvasState)

    using Clock = std::function<QDateTime()>;

    BoardViewModel(AbstractBoardService *boardService, AbstractIssueService *issueService,
                   BoardPreferences *preferences, AnalyticsClient *analytics = nullptr,
                   QObject *parent = nullptr);
    ~BoardViewModel() override;

    // --- Observable state -------------------------------------------------
    const QList<BoardColumn> &columns() const { return m_columns; }
    void setColumns(const QList<BoardColumn> &columns);

    CanvasState canvasState() const { return m_canvasState; }
    QString selectedIssueKey() const { return m_selectedIssueKey; }
    void setSelectedIssueKey(const QString &key);
    bool isLoading() const { return m_loader.isLoading(); }
    bool hasStartedLoading() const { return m_loader.hasStartedLoading(); }
    QString error() const { return m_loader.error(); }
    const std::optional<MoveIssueError> &moveError() const { return m_moveError; }
    void setMoveError(const std::optional<MoveIssueError> &error);
    Q_INVOKABLE void clearMoveError() { setMoveError(std::nullopt); }
    bool hasMoveError() const { return m_moveError.has_value(); }
    QString moveErrorMessage() const { return m_moveError ? m_moveError->errorDescription() : QString(); }
    QString moveErrorTitle() const { return m_moveError ? m_moveError->title() : QString(); }
    QString draggingIssueKey() const { return m_draggingIssueKey; }
    void setDraggingIssueKey(const QString &key);
    QStringList pendingIssueKeys() const;
    // A change of the issue `key` made elsewhere (its panel) is being sent,
    // or has ended: the card shows as pending meanwhile. Counted: each start
    // is ended once.
    void pendingChangeStarted(const QString &key);
    void pendingChangeEnded(const QString &key);
    const FilterState &filterState() const { return m_filterState; }
    void setFilterState(const FilterState &filter);
    const std::optional<AgileBoardConfiguration> &boardConfiguration() const { return m_boardConfiguration; }
    SwimlaneStrategy swimlaneStrategy() const { return m_swimlaneStrategy; }
    void setSwimlaneStrategy(SwimlaneStrategy strategy);
    const QSet<QString> &collapsedSwimlaneIds() const { return m_collapsedSwimlaneIds; }
    void setCollapsedSwimlaneIds(const QSet<QString> &ids);
    // Sorted by name, then id.
    const QList<OptionValue> &discoveredIssueTypes() const { return m_discoveredIssueTypes; }
    // In column order, each status once.
    const QList<OptionValue> &discoveredStatuses() const { return m_discoveredStatuses; }
    QDateTime lastRefreshTime() const { return m_loader.lastRefreshTime(); }
    int loadedIssueCount() const { return m_loader.loadedIssueCount(); }
    int expectedIssueCount() const { return m_loader.expectedIssueCount(); }
    // A move or rank change is being sent (or its outcome read).
    bool hasChangesUnderWay() const { return m_changesUnderWay > 0; }
    void setOnDidRefresh(std::function<void()> callback);
    void setOnIssueTransitioned(std::function<void(const QString &)> callback);
    // The app's tuning of the board (all of it on unless set otherwise).
    void setTuning(const BoardTuning &tuning);

    // The filter members the toolbar edits.
    QString searchText() const { return m_filterState.searchText; }
    void setSearchText(const QString &text);
    QStringList filterUserAccountIds() const; // sorted
    void setFilterUserAccountIds(const QStringList &ids);
    bool includeUnassigned() const { return m_filterState.includeUnassigned; }
    void setIncludeUnassigned(bool include);
    bool isFilterActive() const { return m_filterState.isActive(); }

    BoardColumnListModel *columnsModel() const { return m_columnsModel; }

    BoardCardDisplay cardDisplay() const;
    // The site's field definitions: names of extra card fields and the
    // story-points field.
    void setFieldDefinitions(const QList<JiraField> &fields);

    // The clock of the done-column expiry (tests pin it).
    void setClock(Clock clock);

    // --- Loading (BoardLoader says how each behaves) and edits from elsewhere
    QCoro::Task<void> loadBoard(qint64 boardId) { return m_loader.loadBoard(boardId); }
    QCoro::Task<void> refresh() { return m_loader.refresh(); }
    Q_INVOKABLE void startRefresh() { m_loader.startRefresh(); }
    QCoro::Task<void> autoRefresh() { return m_loader.autoRefresh(); }
    static constexpr std::chrono::milliseconds defaultSilenceLimit = BoardLoader::defaultSilenceLimit;
    void setSilenceLimit(std::chrono::milliseconds limit) { m_loader.setSilenceLimit(limit); }
    std::chrono::milliseconds silenceLimit() const { return m_loader.silenceLimit(); }
    void abandonLoads() { m_loader.abandonLoads(); }
    Q_INVOKABLE void applyColumnOrder();
    void updateIssue(const JiraIssue &issue);
    Q_INVOKABLE void removeIssue(const QString &key);
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void saveHiddenFilters();
    // The settings' filter switches: the board hides these issue types and
    // statuses at once and remembers them in the preferences.
    Q_INVOKABLE void setHiddenFilters(const QStringList &issueTypeIds, const QStringList &statusIds);

    // --- Filters (derived, cached per change of their inputs) --------------
    const QList<BoardColumn> &filteredColumns() const { return m_filteredColumns; }
    int visibleIssueCount() const { return m_visibleIssueCount; }
    int totalIssueCount() const { return m_totalIssueCount; }
    bool matchesFilter(const JiraIssue &issue) const;
    bool isExpired(const JiraIssue &issue) const;
    bool isIssueVisible(const JiraIssue &issue) const;

    // --- Swimlanes --------------------------------------------------------
    QList<Swimlane> swimlanes(const BoardColumn &column) const;
    Q_INVOKABLE void toggleSwimlane(const QString &laneId);

    // --- Moves between columns ---------------------------------------------
    // Without a place the card goes last in the column and keeps the rank
    // it has on the site; with one it goes there, and once the transition
    // is made the site ranks it there too.
    void moveIssue(const IssueTransferItem &item, const QString &targetColumnId,
                   const std::optional<BoardRankPlan> &place = std::nullopt);
    void changeStatus(const QString &key, const JiraTransition &transition);
    QCoro::Task<QList<JiraTransition>> loadTransitions(QString key);
    // A card payload dropped on a column's free area: moves it there, last,
    // unless it comes from that column. False when refused.
    Q_INVOKABLE bool dropOnColumn(const QString &payloadJson, const QString &columnId);
    // A card payload dropped on the card `targetKey` of column `columnId`:
    // nothing on itself, a rank change within the same column, else a move
    // into that column, before or after that card. False when the payload
    // cannot be read.
    Q_INVOKABLE bool dropOnCard(const QString &payloadJson, const QString &targetKey, const QString &columnId,
                                bool before);
    // Fetches the transitions for a card menu; answers with transitionsLoaded.
    Q_INVOKABLE void requestTransitions(const QString &key);
    // Runs one of the transitions last delivered for this key.
    Q_INVOKABLE void changeStatusTo(const QString &key, const QString &transitionId);

    // --- Rank changes within a column --------------------------------------
    Q_INVOKABLE void rerankIssue(const QString &key, MoveDirection direction);
    void reorderIssue(const IssueTransferItem &item, const QString &targetKey, bool before);
    QList<JiraIssue> laneGroup(const QString &key, qsizetype columnIndex) const;

public slots:
    // The expiry depends on the time: recompute what the board shows.
    void clockTicked();

signals:
    void columnsChanged();
    void canvasStateChanged();
    void selectedIssueKeyChanged();
    void isLoadingChanged();
    void hasStartedLoadingChanged();
    void errorChanged();
    void moveErrorChanged();
    // A move or rank change whose reply was lost and that the site, read
    // again, shows made: `message` says so, as a notice rather than an
    // alert, for the owner to show.
    void moveNotice(const QString &message);
    void draggingIssueKeyChanged();
    void filterStateChanged();
    void boardConfigurationChanged();
    void swimlaneStrategyChanged();
    void collapsedSwimlaneIdsChanged();
    void discoveredIssueTypesChanged();
    void discoveredStatusesChanged();
    void lastRefreshTimeChanged();
    void loadProgressChanged();
    void onDidRefreshChanged();
    void onIssueTransitionedChanged();
    // The filtered columns, lanes and counts were recomputed.
    void derivedChanged();
    void cardDisplayChanged();
    void pendingIssueKeysChanged();
    // Answer to requestTransitions; an empty list when they could not be loaded.
    void transitionsLoaded(const QString &key, const QList<BoardTransitionOption> &transitions);

private:
    // The loader's isLoading changed: told as this model's own.
    void loadingChanged();
    // A load of `boardId` begins.
    void loadStarting(qint64 boardId);
    // A load brought the board: its columns, in the user's order, and what
    // the settings learn of it.
    void showLoadedBoard(qint64 boardId, const AgileBoardConfiguration &configuration, const QList<JiraIssue> &issues);
    // Another board (or none) was chosen in the preferences.
    void boardChosen();
    // Counts a move or rank change of the card `key` as being sent until
    // the returned guard goes: kept by the coroutine that sends it, up to its
    // answer and the read of what the site holds after an unconfirmed one.
    // Meanwhile the card shows as pending.
    [[nodiscard]] auto changeUnderWay(const QString &key)
    {
        ++m_changesUnderWay;
        pendingChangeStarted(key);
        return qScopeGuard([self = QPointer<BoardViewModel>(this), key] {
            if (self) {
                --self->m_changesUnderWay;
                self->pendingChangeEnded(key);
            }
        });
    }
    void updateCanvasState();
    // Story-points key, field definitions and extra field ids for the cards.
    void updateCardContext();

    using ColumnsEdit = std::function<void(QList<BoardColumn> &)>;
    // An edit inside `columns`: always notifies and recomputes.
    void editColumns(const ColumnsEdit &edit);
    // An edit of the issue lists of the columns at these positions only.
    void editIssues(const QList<qsizetype> &touched, const ColumnsEdit &edit);
    void editFilter(const std::function<void(FilterState &)> &edit);

    void discoverIssueTypes(const QList<JiraIssue> &issues);
    void discoverStatuses(const QList<BoardColumn> &columns);
    void sortByColumnOrder(QList<BoardColumn> &columns) const;

    // Node-based: the facts of an issue stay where they are while others
    // are added, so the lanes can hold them all at once.
    using FactsByKey = std::unordered_map<QString, BoardIssueFacts>;
    const BoardIssueFacts &factsFor(const JiraIssue &issue) const;
    // The identity of an issue's card row.
    QString rowKeyOf(const JiraIssue &issue) const;
    // Prepares the facts of every issue of the columns on a worker; until
    // they arrive, whatever needs the facts of an issue prepares them itself.
    void prepareFacts();
    void factsPrepared();
    BoardVisibility visibility() const;
    BoardLaneMode laneMode() const;
    QList<BoardLane> lanesOf(const QList<JiraIssue> &issues, QList<const BoardIssueFacts *> &facts) const;
    // What the board shows of one loaded column.
    struct ColumnView
    {
        bool hidden = false;  // a hidden status hides the whole column
        BoardColumn shown;    // the visible issues
        BoardColumnListModel::Column entry;
    };
    ColumnView buildColumnView(const BoardColumn &column, const BoardVisibility &rule, BoardLaneMode mode,
                               const QCollator &collator) const;
    // All columns, or only those at the touched positions.
    void recompute(const QList<qsizetype> *touched = nullptr);
    void updateExpiryTimer();

    // Where a card stood before a move: its column and its neighbours there.
    struct BoardPlace
    {
        QString columnId;
        QString previousKey; // "" when it was first
        QString nextKey;     // "" when it was last
        qsizetype index = 0;
    };
    BoardPlace placeOf(qsizetype column, qsizetype position) const;
    // Rollback of an optimistic move: out of whatever column holds the key,
    // back to the place it had in the source column (when that column is
    // still there): before the card that followed it, else after the one
    // that preceded it, else at its old position.
    void rollbackMove(const JiraIssue &issue, const BoardPlace &place);
    // A transition whose reply was lost, settled by reading the issue back:
    // the card stands where the site has it (back in its place when the
    // status did not change) and the alert says what was found.
    void showUnconfirmedMove(const QString &key, const JiraIssue &before, const std::optional<BoardPlace> &place,
                             const SettledChange<JiraIssue> &performed, const QString &source);
    void restoreRank(const QString &columnId, const QList<JiraIssue> &saved);
    void sendEvent(AnalyticsEvent event, const QString &source);

    QCoro::Task<void> runMove(IssueTransferItem item, BoardColumn target, JiraIssue issue, BoardPlace place,
                              std::optional<BoardRankPlan> rank, QString neighbourKey);
    // After a move made: ranks the card `key` next to its anchor in the
    // column it went to, as the drop showed it. `neighbourKey`: the card on
    // the anchor's other side there, which the card stands before (after
    // when `before` is false), read back when the reply is lost.
    QCoro::Task<void> rankMovedIssue(QString key, BoardRankPlan rank, QString neighbourKey, QString columnName);
    QCoro::Task<void> runStatusChange(QString key, JiraTransition transition, JiraIssue issue,
                                      std::optional<BoardPlace> place);
    // `passedKey`: the card next to the moved one on the side it moved to,
    // which a rank that went through puts it past.
    QCoro::Task<void> runRank(QString key, QString anchorKey, bool before, QString columnId,
                              QList<JiraIssue> saved, QString passedKey, bool fromMenu);
    QCoro::Task<void> runRequestTransitions(QString key);

    AbstractBoardService *m_boardService;
    AbstractIssueService *m_issueService;
    QPointer<BoardPreferences> m_preferences;
    AnalyticsClient *m_analytics;
    Clock m_clock;

    QList<BoardColumn> m_columns;
    CanvasState m_canvasState = CanvasState::NoBoardSelected;
    QString m_selectedIssueKey;
    std::optional<MoveIssueError> m_moveError;
    QString m_draggingIssueKey;
    FilterState m_filterState;
    std::optional<AgileBoardConfiguration> m_boardConfiguration;
    SwimlaneStrategy m_swimlaneStrategy = SwimlaneStrategy::None;
    QSet<QString> m_collapsedSwimlaneIds;
    QList<OptionValue> m_discoveredIssueTypes;
    QList<OptionValue> m_discoveredStatuses;
    std::function<void(const QString &)> m_onIssueTransitioned;

    // Derived.
    // By issue key: prepared on a worker after each load, and on demand (by
    // the filters, the lanes and edits) before that and for later issues.
    FactsByKey m_facts;
    struct PreparedFacts
    {
        quint64 generation = 0;
        FactsByKey facts;
    };
    QFutureWatcher<PreparedFacts> m_factsWatcher;
    quint64 m_factsGeneration = 0;
    QList<ColumnView> m_columnViews; // one per loaded column
    QList<BoardColumn> m_filteredColumns;
    int m_visibleIssueCount = 0;
    int m_totalIssueCount = 0;
    BoardColumnListModel *m_columnsModel;
    // Counts the boards chosen; the columns shown came with the choice
    // m_columnsChoice. The columns model keys each column by both, so the
    // columns of another board (another project's "In Progress" too) are
    // other columns, with rows and views of their own. The board of the last
    // choice chosen again (after "no board") is the same choice: its columns
    // keep their rows and views, as after a refresh, instead of all being
    // made again. The search board stands for whichever project is chosen,
    // so each choice of it counts.
    quint64 m_boardChoice = 0;
    quint64 m_columnsChoice = 0;
    std::optional<qint64> m_choiceBoardId;
    // The board the columns were loaded from.
    std::optional<qint64> m_columnsBoardId;
    QTimer m_expiryTimer;
    BoardTuning m_tuning;
    // Runs out a few seconds after a load has ended with no load since
    // (while the tuning gives memory back after a load).
    QTimer m_quietAfterLoad;

    QList<JiraField> m_fieldDefinitions;
    // Moves and rank changes being sent, in all and by card.
    int m_changesUnderWay = 0;
    QHash<QString, int> m_pendingChanges;
    QHash<QString, QList<JiraTransition>> m_menuTransitions;
    // Last: it goes first, so nothing of a load reaches this model once its
    // own members are going.
    BoardLoader m_loader;
};
