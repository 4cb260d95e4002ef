// BoardViewModel: rank changes within a column, from the card menu (by
// direction within the card's lane) and from drops on a card (before or
// after it, whatever its lane), each shown at once, restored when the server
// refuses it, and settled by reading the order back when its reply is lost.
#include "board/BoardViewModel.h"

#include "board/BoardColumnLookup.h"
#include "board/BoardLogging.h"
#include "board/BoardRankPlan.h"
#include "services/AbstractIssueService.h"
#include "services/Attempt.h"
#include "services/ChangeSettling.h"
#include "services/Jql.h"

using namespace BoardColumnLookup;

namespace {

QString keyOfIssue(const JiraIssue &issue)
{
    return issue.key();
}

QStringList keysOf(const QList<JiraIssue> &issues)
{
    QStringList keys;
    keys.reserve(issues.size());
    for (const JiraIssue &issue : issues)
        keys.append(issue.key());
    return keys;
}

// The card the reorder of `key` moved it past (see BoardRank::passedNeighbour).
QString passedBy(const QList<JiraIssue> &before, const QList<JiraIssue> &after, const QString &key)
{
    return BoardRank::passedNeighbour(keysOf(before), keysOf(after), key);
}

} // namespace

QList<JiraIssue> BoardViewModel::laneGroup(const QString &key, qsizetype columnIndex) const
{
    if (columnIndex < 0 || columnIndex >= m_columns.size())
        return {};
    const BoardColumn &column = m_columns.at(columnIndex);
    if (laneMode() == BoardLaneMode::Flat) {
        const BoardVisibility rule = visibility();
        if (!rule.hidesAnything())
            return column.issues;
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
    runRank(key, plan->anchorKey, plan->before, columnId, saved, passedBy(saved, reordered, key), true);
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
    if (reordered == saved)
        return;
    editIssues({c}, [&](QList<BoardColumn> &columns) { columns[c].issues = reordered; });
    qCDebug(lcBoardViewModel, "Reordering %s %s %s", qUtf8Printable(item.issueKey), before ? "before" : "after",
            qUtf8Printable(targetKey));
    runRank(item.issueKey, targetKey, before, columnId, saved, passedBy(saved, reordered, item.issueKey), false);
}

QCoro::Task<void> BoardViewModel::runRank(QString key, QString anchorKey, bool before, QString columnId,
                                          QList<JiraIssue> saved, QString passedKey, bool fromMenu)
{
    QPointer<BoardViewModel> self(this);
    const auto underWay = changeUnderWay(key);
    AbstractIssueService *service = m_issueService;
    // Read back: the site's order of the card, its anchor and the card it
    // moved past, which tells whether the rank went through.
    QStringList readBack{key, anchorKey};
    if (!passedKey.isEmpty() && !readBack.contains(passedKey))
        readBack.append(passedKey);
    const QString jql = Jql::keysByRank(readBack);
    const qsizetype count = readBack.size();
    const QStringList savedKeys = keysOf(saved);
    const bool movedDown = savedKeys.indexOf(passedKey) > savedKeys.indexOf(key);
    const ReadBackRule<QList<JiraIssue>> ranks = [key, anchorKey, before, passedKey, movedDown](
                                                     const QList<JiraIssue> &seen) {
        return BoardRank::rankWasMade(keysOf(seen), key, anchorKey, before, passedKey, movedDown);
    };
    auto ranking = settleChange<QList<JiraIssue>>(
        [service, key, anchorKey, before] { return service->rankIssue(key, anchorKey, before); },
        [service, jql, count] { return service->searchIssues(jql, int(count)); }, ranks);
    const SettledChange<QList<JiraIssue>> ranked = co_await ranking;
    if (!self)
        co_return;
    if (ranked.unconfirmed()) {
        const std::optional<bool> made = ranked.madeAsRead();
        qCWarning(lcBoardViewModel, "The rank of %s was not confirmed: %s", qUtf8Printable(key),
                  !made ? "the order could not be read back" : *made ? "the order read back has it" : "the order read back does not have it");
        // The card stands where the site has it: back in its place when the
        // rank did not go through; where the user put it otherwise (also
        // when the order can't be told).
        if (made && !*made)
            restoreRank(columnId, saved);
        const MoveIssueError outcome = MoveIssueError::rankOutcomeUnknown(key, made, anchorKey, before);
        if (made && *made)
            emit moveNotice(outcome.errorDescription());
        else
            setMoveError(outcome);
        if (made && *made)
            sendEvent(AnalyticsEvent::CardReordered, fromMenu ? QStringLiteral("card_menu") : QStringLiteral("drag"));
        co_return;
    }
    if (ranked.refused()) {
        restoreRank(columnId, saved);
        setMoveError(MoveIssueError::networkError(ranked.failure));
        if (fromMenu)
            qCCritical(lcBoardViewModel, "Failed to rerank %s: %s", qUtf8Printable(key),
                       qUtf8Printable(ranked.failure));
        else
            qCCritical(lcBoardViewModel, "Failed to reorder %s: %s", qUtf8Printable(key),
                       qUtf8Printable(ranked.failure));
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
