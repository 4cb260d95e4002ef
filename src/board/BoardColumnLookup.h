#pragma once

#include "services/BoardColumn.h"

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

// Finding columns by id and issues by key in the board's columns. Positions
// are looked up when they are used, never kept across a wait.
namespace BoardColumnLookup {

inline qsizetype indexOfColumn(const QList<BoardColumn> &columns, const QString &id)
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i).id == id)
            return i;
    }
    return -1;
}

inline qsizetype indexOfIssue(const QList<JiraIssue> &issues, const QString &key)
{
    for (qsizetype i = 0; i < issues.size(); ++i) {
        if (issues.at(i).key() == key)
            return i;
    }
    return -1;
}

// The first column holding the key and the issue's position in it, or (-1, -1).
inline std::pair<qsizetype, qsizetype> locateIssue(const QList<BoardColumn> &columns, const QString &key)
{
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const qsizetype i = indexOfIssue(columns.at(c).issues, key);
        if (i >= 0)
            return {c, i};
    }
    return {-1, -1};
}

// The first column listing the status, or -1.
inline qsizetype columnOfStatus(const QList<BoardColumn> &columns, const QString &statusId)
{
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (columns.at(c).statusIds.contains(statusId))
            return c;
    }
    return -1;
}

// `key`, then "key#1", "key#2" … for repeats: unique row identities.
inline QString uniqueKey(QHash<QString, int> &seen, const QString &key)
{
    const int n = seen[key]++;
    return n == 0 ? key : key + QLatin1Char('#') + QString::number(n);
}

} // namespace BoardColumnLookup
