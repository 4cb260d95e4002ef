// BoardViewModel: moves between columns by workflow transition (drops and the
// card menu's status changes), each shown at once, put back in its place when
// the server refuses it, and settled by reading the issue back when its reply
// is lost.
#include "board/BoardViewModel.h"

#include "api/APIError.h"
#include "board/BoardColumnLookup.h"
#include "board/BoardLogging.h"
#include "core/AnalyticsClient.h"
#include "services/AbstractIssueService.h"
#include "services/Attempt.h"
#include "services/ChangeSettling.h"
#include "services/IssueReadBack.h"
#include "services/Jql.h"

#include <QVariantMap>

#include <algorithm>

using namespace BoardColumnLookup;

namespace {

// Gives an empty id for an issue without a status.
QString statusIdOf(const JiraIssue &issue)
{
    const auto &status = issue.fields().status;
    return status ? status->id : QString();
}

} // namespace

void BoardViewModel::sendEvent(AnalyticsEvent event, const QString &source)
{
    if (m_analytics)
        m_analytics->capture(event, QVariantMap{{QStringLiteral("source"), source}});
}

QStringList BoardViewModel::pendingIssueKeys() const
{
    QStringList keys = m_pendingChanges.keys();
    keys.sort();
    return keys;
}

// Counts the changes under way per issue, since several can overlap. The signal is sent only when
// the set of keys changes: two overlapping changes go 0, 1, 2, 1, 0 and emit at the first step and
// the last.
void BoardViewModel::pendingChangeStarted(const QString &key)
{
    if (m_pendingChanges[key]++ == 0)
        emit pendingIssueKeysChanged();
}

void BoardViewModel::pendingChangeEnded(const QString &key)
{
    const auto it = m_pendingChanges.find(key);
    // An end without a matching start is ignored, so the count cannot go below zero.
    if (it == m_pendingChanges.end())
        return;
    if (--*it <= 0) {
        m_pendingChanges.erase(it);
        emit pendingIssueKeysChanged();
    }
}

// Remembers where a card stands, for rollbackMove(). Call it before the lists are edited, with a
// valid column and position. The neighbours' keys are kept beside the index because they still
// find the spot after other cards come or go; at either end of the column the missing neighbour's
// key stays empty.
BoardViewModel::BoardPlace BoardViewModel::placeOf(qsizetype column, qsizetype position) const
{
    const QList<JiraIssue> &issues = m_columns.at(column).issues;
    BoardPlace place;
    place.columnId = m_columns.at(column).id;
    place.index = position;
    if (position > 0)
        place.previousKey = issues.at(position - 1).key();
    if (position + 1 < issues.size())
        place.nextKey = issues.at(position + 1).key();
    return place;
}

// Moves the card on the board first and then hands over to runMove() for the requests. A column or
// issue that cannot be found ends the move before anything is changed or sent.
void BoardViewModel::moveIssue(const IssueTransferItem &item, const QString &targetColumnId,
                               const std::optional<BoardRankPlan> &rank)
{
    const qsizetype source = indexOfColumn(m_columns, item.sourceColumnId);
    const qsizetype target = indexOfColumn(m_columns, targetColumnId);
    const qsizetype position = source >= 0 ? indexOfIssue(m_columns.at(source).issues, item.issueKey) : -1;
    if (source < 0 || target < 0 || position < 0) {
        qCCritical(lcBoardViewModel, "Could not find source/target columns or issue for move");
        return;
    }
    // Copies, not references: the lists are edited below, and the coroutine needs the issue as it
    // was before the move, both for a rollback and for its old status.
    const BoardColumn targetCopy = m_columns.at(target);
    const JiraIssue issueCopy = m_columns.at(source).issues.at(position);
    const BoardPlace place = placeOf(source, position);
    // The card goes where the drop showed it: beside its anchor (last when
    // the anchor is gone meanwhile, and then ranked as the site has it).
    std::optional<BoardRankPlan> ranked;
    qsizetype at = m_columns.at(target).issues.size();
    if (rank && source != target) {
        const qsizetype anchor = indexOfIssue(m_columns.at(target).issues, rank->anchorKey);
        if (anchor >= 0) {
            ranked = rank;
            // Inserting at the anchor's index puts the card before it, one further puts it after.
            // In A, B, C with anchor B, before gives 1 and after gives 2.
            at = rank->before ? anchor : anchor + 1;
        }
    }
    const QList<JiraIssue> &targetIssues = m_columns.at(target).issues;
    QString neighbourKey;
    if (ranked) {
        // The neighbour is the card on the other side of the gap. In the same A, B, C with anchor
        // B, before picks index 0 (A) and after picks index 2 (C). At an end of the column there
        // is none and the key stays empty.
        const qsizetype neighbour = ranked->before ? at - 1 : at;
        if (neighbour >= 0 && neighbour < targetIssues.size())
            neighbourKey = targetIssues.at(neighbour).key();
    }
    qCDebug(lcBoardViewModel, "Moving issue %s from %s to %s", qUtf8Printable(item.issueKey),
            qUtf8Printable(item.sourceColumnId), qUtf8Printable(targetColumnId));
    editIssues({source, target}, [&](QList<BoardColumn> &columns) {
        columns[source].issues.removeAt(position);
        columns[target].issues.insert(at, issueCopy);
    });
    runMove(item, targetCopy, issueCopy, place, ranked, neighbourKey);
}

// Carries out a move already shown: fetches the transitions, performs the one leading into the
// target column, then ranks the card if a place was asked for. The parameters are taken by value
// because the coroutine outlives the references its caller holds.
QCoro::Task<void> BoardViewModel::runMove(IssueTransferItem item, BoardColumn target, JiraIssue issue, BoardPlace place,
                                          std::optional<BoardRankPlan> rank, QString neighbourKey)
{
    // The view model may be destroyed during a wait. After a co_await, self must be checked before
    // any member is touched.
    QPointer<BoardViewModel> self(this);
    // Held in a local so that it lasts across all the waits, until the coroutine ends.
    const auto underWay = changeUnderWay(item.issueKey);
    AbstractIssueService *service = m_issueService;
    // A request that failed puts the card back and says why.
    const auto failed = [&](const QString &failure) {
        rollbackMove(issue, place);
        setMoveError(MoveIssueError::networkError(failure));
        qCCritical(lcBoardViewModel, "Failed to move issue: %s", qUtf8Printable(failure));
    };

    auto fetching = attempt<QList<JiraTransition>>(
        [service, key = item.issueKey] { return service->fetchTransitions(key); });
    const Attempt<QList<JiraTransition>> fetched = co_await fetching;
    if (!self)
        co_return;
    if (!fetched.succeeded()) {
        failed(fetched.failure);
        co_return;
    }

    const QList<JiraTransition> &transitions = *fetched.value;
    // A column may stand for several statuses; the first transition in the service's order that
    // leads to one of them is taken. For a column with statuses 3 and 4 and transitions to 2, 4
    // and 3, that is the one to 4.
    const auto chosen = std::find_if(transitions.cbegin(), transitions.cend(), [&](const JiraTransition &t) {
        return target.statusIds.contains(t.to.id);
    });
    // No transition was requested yet, so putting the card back is enough.
    if (chosen == transitions.cend()) {
        rollbackMove(issue, place);
        setMoveError(MoveIssueError::noValidTransition(item.issueKey, target.name));
        qCCritical(lcBoardViewModel, "No valid transition found for %s to %s", qUtf8Printable(item.issueKey),
                   qUtf8Printable(target.name));
        co_return;
    }
    const JiraTransition transition = *chosen;

    // Gives settleChange() the change, the way to read the issue back and the rule to judge it by.
    // The rule starts from the old status, which issue still carries because moving the card
    // between lists did not alter its fields.
    auto performing = settleChange<JiraIssue>(
        [service, key = item.issueKey, id = transition.id] { return service->performTransition(key, id); },
        [service, key = item.issueKey] { return service->fetchIssue(key); },
        IssueReadBack::transitioned(statusIdOf(issue)));
    const SettledChange<JiraIssue> performed = co_await performing;
    if (!self)
        co_return;
    // An unconfirmed outcome is not a refusal: the site may have made the move, so the card is not
    // simply put back here.
    if (performed.unconfirmed()) {
        showUnconfirmedMove(item.issueKey, issue, place, performed, QStringLiteral("drag"));
        co_return;
    }
    if (performed.refused()) {
        failed(performed.failure);
        co_return;
    }
    qCInfo(lcBoardViewModel, "Successfully moved %s via transition '%s'", qUtf8Printable(item.issueKey),
           qUtf8Printable(transition.name));
    sendEvent(AnalyticsEvent::StatusChanged, QStringLiteral("drag"));
    if (m_onIssueTransitioned)
        m_onIssueTransitioned(item.issueKey);
    // Ranking comes only after the transition went through. A move without a plan leaves the order
    // to the site.
    if (!rank)
        co_return;
    auto ranking = rankMovedIssue(item.issueKey, *rank, neighbourKey, target.name);
    co_await ranking;
}

// Ranks a card whose transition has succeeded. A failure here does not undo the move; at worst the
// board is refreshed to show the site's order.
QCoro::Task<void> BoardViewModel::rankMovedIssue(QString key, BoardRankPlan rank, QString neighbourKey,
                                                 QString columnName)
{
    QPointer<BoardViewModel> self(this);
    AbstractIssueService *service = m_issueService;
    QStringList readBack{key, rank.anchorKey};
    if (!neighbourKey.isEmpty())
        readBack.append(neighbourKey);
    const QString jql = Jql::keysByRank(readBack);
    // Two or three keys, used as the search limit, so the reply has room for each card the rule
    // needs.
    const qsizetype count = readBack.size();
    // Made when the order read back has the card on the anchor's side the
    // drop showed, and on its side of the neighbour; it tells nothing when
    // one of them is missing.
    const ReadBackRule<QList<JiraIssue>> placed = [key, rank, neighbourKey](const QList<JiraIssue> &seen)
        -> std::optional<bool> {
        QStringList order;
        for (const JiraIssue &issue : seen)
            order.append(issue.key());
        const qsizetype card = order.indexOf(key);
        const qsizetype anchor = order.indexOf(rank.anchorKey);
        const qsizetype neighbour = neighbourKey.isEmpty() ? -1 : order.indexOf(neighbourKey);
        if (card < 0 || anchor < 0 || (!neighbourKey.isEmpty() && neighbour < 0))
            return std::nullopt;
        // With before set and the order neighbour, card, anchor, the positions are 0, 1, 2: 1 < 2
        // and 1 > 0, so the rank was made. With before unset both comparisons turn round. A
        // negative neighbour can only mean that none was given, as a missing one has returned
        // above.
        return (rank.before ? card < anchor : card > anchor)
            && (neighbour < 0 || (rank.before ? card > neighbour : card < neighbour));
    };
    auto ranking = settleChange<QList<JiraIssue>>(
        [service, key, rank] { return service->rankIssue(key, rank.anchorKey, rank.before); },
        [service, jql, count] { return service->searchIssues(jql, int(count)); }, placed);
    const SettledChange<QList<JiraIssue>> ranked = co_await ranking;
    if (!self || ranked.confirmed())
        co_return;
    // Confirmed results have already left, so this is a lost reply where reading back showed the
    // wanted order. The card is in its place and no refresh is needed.
    if (ranked.made()) {
        setMoveError(MoveIssueError::rankOutcomeUnknown(key, true, rank.anchorKey, rank.before));
        co_return;
    }
    // The move stands; the place the drop showed does not: the board is read
    // again to show the card where the site ranks it.
    qCCritical(lcBoardViewModel, "Moved %s but could not rank it: %s", qUtf8Printable(key),
               qUtf8Printable(ranked.refused() ? ranked.failure : QStringLiteral("the order could not be confirmed")));
    // The failure text is passed on only for a refusal; otherwise it is empty, as the site gave no
    // reason.
    setMoveError(MoveIssueError::placeNotKept(key, columnName, ranked.refused() ? ranked.failure : QString()));
    startRefresh();
}

// Settles a transition whose reply was lost, for drops and for the card menu. If the issue could
// not be read either, the card stays put; otherwise it follows the status read back. An empty
// place means that the card never changed columns, so there is nothing to roll back.
void BoardViewModel::showUnconfirmedMove(const QString &key, const JiraIssue &before,
                                         const std::optional<BoardPlace> &place,
                                         const SettledChange<JiraIssue> &performed, const QString &source)
{
    if (!performed.seen) {
        // The card stays where the user put it; the site may have it there or not.
        qCCritical(lcBoardViewModel, "Could not re-read %s after an unconfirmed move: %s", qUtf8Printable(key),
                   qUtf8Printable(performed.readFailure));
        setMoveError(MoveIssueError::outcomeUnknown(key, std::nullopt));
        return;
    }
    qCWarning(lcBoardViewModel, "The transition of %s was not confirmed; read the issue again", qUtf8Printable(key));
    const JiraIssue &read = *performed.seen;
    const auto &status = read.fields().status;
    const bool moved = performed.made();
    // The card goes to the column of the status the site reports, which may
    // be either end of the move: back to its old place when it did not move.
    if (!moved && place)
        rollbackMove(before, *place);
    updateIssue(read);
    const MoveIssueError outcome = MoveIssueError::outcomeUnknown(key, status ? status->name : tr("an unknown status"));
    // Made: a notice, as the panel says it; not made: an alert.
    if (moved)
        emit moveNotice(outcome.errorDescription());
    else
        setMoveError(outcome);
    // A transition proved by reading back gets the same event and callback as one confirmed
    // directly.
    if (moved) {
        qCInfo(lcBoardViewModel, "%s did move, to '%s'", qUtf8Printable(key), qUtf8Printable(status->name));
        sendEvent(AnalyticsEvent::StatusChanged, source);
        if (m_onIssueTransitioned)
            m_onIssueTransitioned(key);
    }
}

// Takes the card from wherever it is now and inserts the given copy at its old place. The card is
// looked up again because the columns may have changed while the request was under way.
void BoardViewModel::rollbackMove(const JiraIssue &issue, const BoardPlace &place)
{
    const auto [holder, position] = locateIssue(m_columns, issue.key());
    const qsizetype source = indexOfColumn(m_columns, place.columnId);
    if (holder >= 0 || source >= 0) {
        editIssues({holder, source}, [&](QList<BoardColumn> &columns) {
            // Removed before the old place is searched, since the card may sit in its old column
            // again; the indexes found below then already allow for the gap.
            if (holder >= 0)
                columns[holder].issues.removeAt(position);
            if (source < 0)
                return;
            QList<JiraIssue> &issues = columns[source].issues;
            // Tries the next card, then the previous one, then the old index. If B stood between A
            // and C and the column is now X, A, C, then C is at 2 and the result is X, A, B, C. If
            // C has left, B goes right after A.
            qsizetype at = place.nextKey.isEmpty() ? -1 : indexOfIssue(issues, place.nextKey);
            if (at < 0 && !place.previousKey.isEmpty()) {
                at = indexOfIssue(issues, place.previousKey);
                if (at >= 0)
                    ++at;
            }
            if (at < 0)
                at = std::min(place.index, issues.size());
            // With both neighbours gone, the old index was capped at the list size, so the insert
            // stays in range: old index 5 in a list of 2 becomes 2, the end.
            issues.insert(at, issue);
        });
    }
    qCDebug(lcBoardViewModel, "Rolled back move for %s", qUtf8Printable(issue.key()));
}

// Used when the transition is already chosen. The card moves at once only if the new status
// belongs to another column, and goes to the end there, as no drop position exists.
void BoardViewModel::changeStatus(const QString &key, const JiraTransition &transition)
{
    const auto [source, position] = locateIssue(m_columns, key);
    if (source < 0) {
        qCCritical(lcBoardViewModel, "Could not find issue %s to change status", qUtf8Printable(key));
        return;
    }
    const BoardPlace place = placeOf(source, position);
    const JiraIssue issueCopy = m_columns.at(source).issues.at(position);
    // Negative when no column holds the new status. The card then stays where it is while the
    // transition is still sent.
    const qsizetype destination = columnOfStatus(m_columns, transition.to.id);
    const bool moved = destination >= 0 && destination != source;
    if (moved) {
        editIssues({source, destination}, [&](QList<BoardColumn> &columns) {
            columns[source].issues.removeAt(position);
            columns[destination].issues.append(issueCopy);
        });
    }
    qCDebug(lcBoardViewModel, "Changing status of %s via transition '%s'", qUtf8Printable(key),
            qUtf8Printable(transition.name));
    // The place is passed on only if the card really moved; without it the later steps skip the
    // rollback.
    runStatusChange(key, transition, issueCopy, moved ? std::optional<BoardPlace>(place) : std::nullopt);
}

// Follows the second half of runMove(): perform, then settle by the same three outcomes. There are
// no transitions to fetch and no rank to set.
QCoro::Task<void> BoardViewModel::runStatusChange(QString key, JiraTransition transition, JiraIssue issue,
                                                  std::optional<BoardPlace> place)
{
    QPointer<BoardViewModel> self(this);
    const auto underWay = changeUnderWay(key);
    AbstractIssueService *service = m_issueService;
    auto performing = settleChange<JiraIssue>(
        [service, key, id = transition.id] { return service->performTransition(key, id); },
        [service, key] { return service->fetchIssue(key); }, IssueReadBack::transitioned(statusIdOf(issue)));
    const SettledChange<JiraIssue> performed = co_await performing;
    if (!self)
        co_return;
    if (performed.unconfirmed()) {
        showUnconfirmedMove(key, issue, place, performed, QStringLiteral("card_menu"));
        co_return;
    }
    if (performed.refused()) {
        if (place)
            rollbackMove(issue, *place);
        setMoveError(MoveIssueError::networkError(performed.failure));
        qCCritical(lcBoardViewModel, "Failed to change status of %s: %s", qUtf8Printable(key),
                   qUtf8Printable(performed.failure));
        co_return;
    }
    qCInfo(lcBoardViewModel, "Changed status of %s to '%s'", qUtf8Printable(key), qUtf8Printable(transition.to.name));
    sendEvent(AnalyticsEvent::StatusChanged, QStringLiteral("card_menu"));
    if (m_onIssueTransitioned)
        m_onIssueTransitioned(key);
}

// Gives an empty list on failure, after logging it, so a caller cannot tell a failed request from
// an issue without transitions. No member is touched after the wait, so self need not be tracked
// here.
QCoro::Task<QList<JiraTransition>> BoardViewModel::loadTransitions(QString key)
{
    AbstractIssueService *service = m_issueService;
    auto fetching = attempt<QList<JiraTransition>>([service, key] { return service->fetchTransitions(key); });
    const Attempt<QList<JiraTransition>> fetched = co_await fetching;
    if (fetched.succeeded())
        co_return *fetched.value;
    qCCritical(lcBoardViewModel, "Failed to load transitions for %s: %s", qUtf8Printable(key),
               qUtf8Printable(fetched.failure));
    co_return QList<JiraTransition>();
}

// Returns without waiting for the reply; the answer arrives through transitionsLoaded.
void BoardViewModel::requestTransitions(const QString &key)
{
    runRequestTransitions(key);
}

QCoro::Task<void> BoardViewModel::runRequestTransitions(QString key)
{
    QPointer<BoardViewModel> self(this);
    auto load = loadTransitions(key);
    const QList<JiraTransition> transitions = co_await load;
    if (!self)
        co_return;
    // Stored before the signal, so a receiver can call changeStatusTo() right away. The full
    // transitions are kept here because the options sent out carry only ids and names.
    m_menuTransitions.insert(key, transitions);
    QList<BoardTransitionOption> options;
    options.reserve(transitions.size());
    for (const JiraTransition &t : transitions)
        options.append({t.id, t.name, t.to.id, t.to.name});
    emit transitionsLoaded(key, options);
}

// Accepts only a transition loaded earlier for this issue by requestTransitions(); any other id is
// logged and changes nothing.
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

// False means the drop was not taken: the payload could not be read, or the card is already in
// this column. True says that the move was handed over, not that the server accepted it.
bool BoardViewModel::dropOnColumn(const QString &payloadJson, const QString &columnId)
{
    const auto item = IssueTransferItem::tryFromJson(payloadJson.toUtf8());
    if (!item || item->sourceColumnId == columnId)
        return false;
    // Last in the column, after its last card: the site ranks it there too.
    std::optional<BoardRankPlan> last;
    const qsizetype target = indexOfColumn(m_columns, columnId);
    // An empty column has no card to rank against, so the move goes without a plan.
    if (target >= 0 && !m_columns.at(target).issues.isEmpty())
        last = BoardRankPlan{m_columns.at(target).issues.constLast().key(), false};
    moveIssue(*item, columnId, last);
    return true;
}

bool BoardViewModel::dropOnCard(const QString &payloadJson, const QString &targetKey, const QString &columnId,
                                bool before)
{
    const auto item = IssueTransferItem::tryFromJson(payloadJson.toUtf8());
    if (!item)
        return false;
    // A card dropped on itself counts as handled, with nothing to do.
    if (item->issueKey == targetKey)
        return true;
    // Within one column only the order changes, so no transition is needed; across columns the
    // move carries the rank beside the target card.
    if (item->sourceColumnId == columnId)
        reorderIssue(*item, targetKey, before);
    else
        moveIssue(*item, columnId, BoardRankPlan{targetKey, before});
    return true;
}
