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
