#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <limits>

// The user's column order: a column's position is the index of the first entry
// naming it; unnamed columns come after the named ones. The sort is stable, so
// unnamed columns (and two columns of one name) keep their relative order.
namespace BoardColumnOrder {

inline QHash<QString, qint64> positions(const QStringList &order)
{
    QHash<QString, qint64> result;
    result.reserve(order.size());
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (!result.contains(order.at(i)))
            result.insert(order.at(i), i);
    }
    return result;
}

inline qint64 position(const QHash<QString, qint64> &positions, const QString &name)
{
    return positions.value(name, std::numeric_limits<qint64>::max());
}

// True when a goes strictly before b; always false for an empty order.
inline bool precedes(const QString &a, const QString &b, const QStringList &order)
{
    const auto pos = positions(order);
    return position(pos, a) < position(pos, b);
}

// Sorts items in place by the name nameOf(item) gives.
template<class T, class NameOf>
void sort(QList<T> &items, const QStringList &order, NameOf nameOf)
{
    if (order.isEmpty() || items.size() < 2)
        return;
    const auto pos = positions(order);
    std::stable_sort(items.begin(), items.end(), [&](const T &a, const T &b) {
        return position(pos, nameOf(a)) < position(pos, nameOf(b));
    });
}

} // namespace BoardColumnOrder
