#include "board/BoardRankPlan.h"

std::optional<BoardRankPlan> BoardRank::planLaneMove(const QStringList &laneKeys, const QString &key,
                                                     MoveDirection direction)
{
    const qsizetype j = laneKeys.indexOf(key);
    const qsizetype n = laneKeys.size();
    if (j < 0)
        return std::nullopt;
    switch (direction) {
    case MoveDirection::Top:
        if (j == 0)
            return std::nullopt;
        return BoardRankPlan{laneKeys.first(), true};
    case MoveDirection::Up:
        if (j == 0)
            return std::nullopt;
        return BoardRankPlan{laneKeys.at(j - 1), true};
    case MoveDirection::Down:
        if (j == n - 1)
            return std::nullopt;
        return BoardRankPlan{laneKeys.at(j + 1), false};
    case MoveDirection::Bottom:
        if (j == n - 1)
            return std::nullopt;
        return BoardRankPlan{laneKeys.last(), false};
    }
    return std::nullopt;
}

QString BoardRank::passedNeighbour(const QStringList &before, const QStringList &after, const QString &key)
{
    const qsizetype from = before.indexOf(key);
    const qsizetype to = after.indexOf(key);
    if (from < 0 || to < 0 || from == to)
        return {};
    const qsizetype neighbour = to > from ? from + 1 : from - 1;
    return neighbour >= 0 && neighbour < before.size() ? before.at(neighbour) : QString();
}

std::optional<bool> BoardRank::rankWasMade(const QStringList &siteOrder, const QString &key, const QString &anchorKey,
                                           bool before, const QString &passedKey, bool movedDown)
{
    const qsizetype card = siteOrder.indexOf(key);
    const qsizetype anchor = siteOrder.indexOf(anchorKey);
    const qsizetype passed = siteOrder.indexOf(passedKey);
    if (card < 0 || anchor < 0 || passed < 0)
        return std::nullopt;
    const bool besideAnchor = before ? card < anchor : card > anchor;
    const bool pastIt = movedDown ? card > passed : card < passed;
    return besideAnchor && pastIt;
}
