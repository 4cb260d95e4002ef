#pragma once

#include "board/MoveDirection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where a rank change puts a card: directly before or after one anchor card.
struct BoardRankPlan
{
    QString anchorKey;
    bool before = true;

    friend bool operator==(const BoardRankPlan &a, const BoardRankPlan &b)
    {
        return a.anchorKey == b.anchorKey && a.before == b.before;
    }
};

namespace BoardRank {

// The anchor for moving `key` within its lane (the cards shown together with
// it, in order). None when the key is not in the lane or the card is already
// first (top/up) or last (down/bottom).
std::optional<BoardRankPlan> planLaneMove(const QStringList &laneKeys, const QString &key,
                                          MoveDirection direction);

// The card a rank change moves `key` past: its neighbour in `before` (the
// column's keys before the change) on the side it moves to in `after`.
// Empty when it did not move.
QString passedNeighbour(const QStringList &before, const QStringList &after, const QString &key);

// Whether a rank change of `key` next to `anchorKey` (before it, or after
// it) went through, judged from the site's order of a few of the column's
// keys (`siteOrder`, by rank) that hold `key`, `anchorKey` and `passedKey`
// (passedNeighbour): made when the card stands on the anchor's side and past
// the card it moved over. Nothing when the order lacks one of the three.
std::optional<bool> rankWasMade(const QStringList &siteOrder, const QString &key, const QString &anchorKey,
                                bool before, const QString &passedKey, bool movedDown);

// Moves the element keyed `key` next to the element keyed `anchorKey` in a
// whole column; elements in between (hidden cards, other lanes) keep their
// places. Returns false, leaving `items` untouched, when either is missing.
template<class T, class KeyOf>
bool placeNextTo(QList<T> &items, const QString &key, const QString &anchorKey, bool before,
                 KeyOf keyOf)
{
    qsizetype from = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (keyOf(items.at(i)) == key) {
            from = i;
            break;
        }
    }
    if (from < 0)
        return false;
    qsizetype anchor = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i != from && keyOf(items.at(i)) == anchorKey) {
            anchor = i;
            break;
        }
    }
    if (anchor < 0)
        return false;
    T moving = items.takeAt(from);
    if (anchor > from)
        --anchor;
    items.insert(before ? anchor : anchor + 1, std::move(moving));
    return true;
}

// After a failed rank request: puts the issues saved before the reorder back
// into their saved order, but only in the places they still hold in the
// column. Issues that arrived meanwhile keep their places; issues that left
// stay gone. Duplicate keys are matched occurrence by occurrence.
template<class T, class KeyOf>
QList<T> restoreSavedOrder(const QList<T> &current, const QList<T> &saved, KeyOf keyOf)
{
    QHash<QString, int> savedCount;
    for (const T &item : saved)
        ++savedCount[keyOf(item)];
    // Which current items belong to the saved set (up to the saved count per key).
    QHash<QString, int> used;
    QList<bool> isSavedSlot(current.size(), false);
    QHash<QString, QList<qsizetype>> placesByKey;
    for (qsizetype i = 0; i < current.size(); ++i) {
        const QString k = keyOf(current.at(i));
        auto it = savedCount.constFind(k);
        if (it != savedCount.constEnd() && used.value(k) < it.value()) {
            ++used[k];
            isSavedSlot[i] = true;
            placesByKey[k].append(i);
        }
    }
    // Saved order, restricted to issues still present, with their current values.
    QList<T> ordered;
    ordered.reserve(current.size());
    QHash<QString, int> taken;
    for (const T &item : saved) {
        const QString k = keyOf(item);
        const auto &places = placesByKey.value(k);
        int &n = taken[k];
        if (n < places.size())
            ordered.append(current.at(places.at(n++)));
    }
    QList<T> result = current;
    qsizetype next = 0;
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (isSavedSlot.at(i))
            result[i] = ordered.at(next++);
    }
    return result;
}

} // namespace BoardRank
