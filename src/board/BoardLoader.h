#pragma once

#include "model/AgileBoardConfiguration.h"
#include "model/JiraIssue.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class AbstractBoardService;
class BoardPreferences;
class RequestWatch;

// Loads a board from the site: its configuration and its issues, page by
// page, telling how far it has got; the refresh of the board chosen in the
// preferences and the timer's refresh; the bound on a load's silence; and
// the state the board area shows of it (loading, started, the failure of
// the last load, when it ended). Only the latest load counts: one
// superseded, given up or fallen silent leaves nothing behind, and its
// requests are ended.
//
// What a load brings goes to its owner (the board view model), which holds
// the columns: told when a load begins and handed the board it brought.
// Every property follows the change rule: an equal assignment notifies
// nothing.
class BoardLoader : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    // A load of this board begins; nothing is asked of the site yet.
    using StartSink = std::function<void(qint64 boardId)>;
    // A load of this board succeeded with its configuration and all its
    // issues (those placed in no column too). Told while the load still
    // counts as under way, with no failure cleared yet.
    using BoardSink =
        std::function<void(qint64 boardId, const AgileBoardConfiguration &configuration, const QList<JiraIssue> &issues)>;
    // Whether a change of a card is being sent (or its outcome read).
    using BusySource = std::function<bool()>;

    // With a board chosen in the preferences, it counts as loading (and
    // started) from the start: its load is due.
    BoardLoader(AbstractBoardService *service, BoardPreferences *preferences, QObject *parent = nullptr);
    ~BoardLoader() override;

    void setStartSink(StartSink sink) { m_startSink = std::move(sink); }
    void setBoardSink(BoardSink sink) { m_boardSink = std::move(sink); }
    void setChangesUnderWay(BusySource source) { m_changesUnderWay = std::move(source); }
    // The clock of lastRefreshTime (tests pin it).
    void setClock(Clock clock);
    // Called after each refresh, whether its load succeeded or not.
    void setOnDidRefresh(std::function<void()> callback) { m_onDidRefresh = std::move(callback); }

    bool isLoading() const { return m_isLoading; }
    bool hasStartedLoading() const { return m_hasStartedLoading; }
    // Empty when the last load succeeded.
    const QString &error() const { return m_error; }
    // Invalid before the first load ended.
    const QDateTime &lastRefreshTime() const { return m_lastRefreshTime; }
    // How far the load under way has got: the issues received so far, of
    // the total the site reported (-1 until it has, and for a search that
    // reports none).
    int loadedIssueCount() const { return m_loadedIssueCount; }
    int expectedIssueCount() const { return m_expectedIssueCount; }

    // Never throws; a failure ends in `error`. A load superseded by a later
    // one leaves nothing behind, and its requests are ended.
    QCoro::Task<void> loadBoard(qint64 boardId);
    // Loads the selected board again, then calls onDidRefresh. Asked for
    // while that board is loading, it only has the board loaded once more
    // when that load ends (however often it is asked for meanwhile).
    QCoro::Task<void> refresh();
    void startRefresh();
    // The refresh of the auto-refresh timer: none while a load is under way
    // (it neither waits nor queues). A failure on screen (the board's, or
    // the banner over the board last loaded) stays while it loads and goes
    // only when it succeeds.
    QCoro::Task<void> autoRefresh();
    // The bound on silence, not on work: a load fails when none of its
    // requests has received anything (and no page has come in) for this
    // long, however long it has run. A busy site that answers a page every
    // few seconds loads to the end; one that sends nothing for 20 s has
    // stopped, as far as a user waiting before a spinner can tell. A change
    // applies to the load under way too, counted from the change.
    static constexpr std::chrono::milliseconds defaultSilenceLimit{20000};
    void setSilenceLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds silenceLimit() const { return m_silenceLimit; }
    // The session has ended: the loads under way drop their results,
    // failures included, their requests are ended, and no other load starts.
    void abandonLoads();
    // Another board (or none) was chosen in the preferences: a load of a
    // board other than `chosen` is given up. (A board chosen has its load
    // started before the choice is told.)
    void boardChosen(std::optional<qint64> chosen);

signals:
    void isLoadingChanged();
    void hasStartedLoadingChanged();
    void errorChanged();
    void lastRefreshTimeChanged();
    void loadProgressChanged();

private:
    void setIsLoading(bool value);
    void setHasStartedLoading(bool value);
    void setError(const QString &value);
    void setLastRefreshTime(const QDateTime &value);
    void setLoadProgress(qint64 received, qint64 total);
    // A load; `keepFailureShown`: a failure on screen stays until it succeeds.
    QCoro::Task<void> runLoad(qint64 boardId, bool keepFailureShown);
    QCoro::Task<void> runRefresh(bool keepFailureShown);
    // The latest load has ended, well or not.
    void loadEnded();
    // Nothing came in for the load under way within the silence limit: it
    // fails, its requests are ended, and whatever they still bring is dropped.
    void loadFellSilent();
    // The load under way received something: its silence starts again.
    void loadMovedOn(const RequestWatch *watch);
    // Ends the requests of the load under way (given up or done).
    void releaseLoadWatch();

    AbstractBoardService *m_boardService;
    QPointer<BoardPreferences> m_preferences;
    Clock m_clock;
    StartSink m_startSink;
    BoardSink m_boardSink;
    BusySource m_changesUnderWay;
    std::function<void()> m_onDidRefresh;

    bool m_isLoading = false;
    bool m_hasStartedLoading = false;
    QString m_error;
    QDateTime m_lastRefreshTime;
    int m_loadedIssueCount = 0;
    int m_expectedIssueCount = -1;

    quint64 m_loadGeneration = 0;
    // The board the latest load is fetching, until it ends.
    std::optional<qint64> m_loadingBoardId;
    // A refresh came while that board was loading: load it once more after.
    bool m_refreshAgain = false;
    // Fails the load under way when nothing comes in for m_silenceLimit.
    QTimer m_loadSilence;
    std::chrono::milliseconds m_silenceLimit = defaultSilenceLimit;
    // Watches the requests of the load under way; ends them when it goes.
    QPointer<RequestWatch> m_loadWatch;
    // The board the last finished load showed, and the query its issues were
    // asked for with (from that board's columns).
    struct IssueQuery
    {
        qint64 boardId = 0;
        std::optional<QString> jql;
    };
    std::optional<IssueQuery> m_lastIssueQuery;
    bool m_abandoned = false;
};
