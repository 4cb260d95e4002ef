#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <utility>

// Brings a list of keyed rows to a new state with row-level changes only:
// rows whose key vanished are removed, new rows inserted, rows that stay but
// changed reported as changed, after every removal and insertion. Rows that
// changed place are taken out and put back in (one removal and one insertion
// each); the rows kept in place are the longest run that keeps its relative
// order, so a single moved row costs one removal and one insertion whatever
// its distance. Identical lists report nothing. Keys must be unique within
// each list.
//
// Sink receives the structural changes around the edits of `rows`:
//   beginRemove(first, last) / endRemove(), beginInsert(first, last) /
//   endInsert(), changed(first, last) (after the rows were replaced).
namespace BoardRowDiff {

// Positions (into `sequence`) of one longest strictly increasing subsequence.
inline QList<qsizetype> longestIncreasing(const QList<qsizetype> &sequence)
{
    QList<qsizetype> tails;       // index into sequence of the smallest tail per length
    QList<qsizetype> previous(sequence.size(), -1);
    for (qsizetype i = 0; i < sequence.size(); ++i) {
        const qsizetype value = sequence.at(i);
        const auto it = std::lower_bound(tails.begin(), tails.end(), value,
                                         [&](qsizetype t, qsizetype v) { return sequence.at(t) < v; });
        const qsizetype length = it - tails.begin();
        if (length > 0)
            previous[i] = tails.at(length - 1);
        if (it == tails.end())
            tails.append(i);
        else
            *it = i;
    }
    QList<qsizetype> result(tails.size());
    qsizetype at = tails.isEmpty() ? -1 : tails.last();
    for (qsizetype k = tails.size() - 1; k >= 0; --k) {
        result[k] = at;
        at = previous.at(at);
    }
    return result;
}

template<class Row, class KeyOf, class Same, class Sink>
void apply(QList<Row> &rows, const QList<Row> &next, KeyOf keyOf, Same same, Sink &sink)
{
    // Filled from empty (a board's first load): one insertion, no matching.
    if (rows.isEmpty()) {
        if (!next.isEmpty()) {
            sink.beginInsert(0, int(next.size() - 1));
            rows = next;
            sink.endInsert();
        }
        return;
    }
    QHash<QString, qsizetype> newIndex;
    newIndex.reserve(next.size());
    for (qsizetype j = 0; j < next.size(); ++j)
        newIndex.insert(keyOf(next.at(j)), j);

    // Old rows that survive, by their new index; keep the longest ordered run.
    QList<qsizetype> survivorOld;
    QList<qsizetype> survivorNew;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto it = newIndex.constFind(keyOf(rows.at(i)));
        if (it != newIndex.constEnd()) {
            survivorOld.append(i);
            survivorNew.append(it.value());
        }
    }
    QList<bool> keepOld(rows.size(), false);
    QList<bool> keepNew(next.size(), false);
    for (qsizetype k : longestIncreasing(survivorNew)) {
        keepOld[survivorOld.at(k)] = true;
        keepNew[survivorNew.at(k)] = true;
    }

    // Removals, last run first so earlier indices stay valid.
    for (qsizetype i = rows.size() - 1; i >= 0;) {
        if (keepOld.at(i)) {
            --i;
            continue;
        }
        const qsizetype last = i;
        while (i >= 0 && !keepOld.at(i))
            --i;
        const qsizetype first = i + 1;
        sink.beginRemove(int(first), int(last));
        rows.remove(first, last - first + 1);
        sink.endRemove();
    }

    // Insertions and in-place changes, front to back. The changes are
    // reported last, once every row stands at its final place: a view that
    // lays itself out on a change then sees the rows as they are.
    QList<std::pair<qsizetype, qsizetype>> changedRuns;
    qsizetype p = 0;
    for (qsizetype j = 0; j < next.size();) {
        if (keepNew.at(j)) {
            if (!same(rows.at(p), next.at(j))) {
                rows[p] = next.at(j);
                if (!changedRuns.isEmpty() && changedRuns.last().second == p - 1)
                    changedRuns.last().second = p;
                else
                    changedRuns.append({p, p});
            }
            ++p;
            ++j;
            continue;
        }
        qsizetype end = j;
        while (end < next.size() && !keepNew.at(end))
            ++end;
        const qsizetype count = end - j;
        sink.beginInsert(int(p), int(p + count - 1));
        rows.insert(p, count, Row());
        for (qsizetype k = 0; k < count; ++k)
            rows[p + k] = next.at(j + k);
        sink.endInsert();
        p += count;
        j = end;
    }
    for (const auto &[first, last] : std::as_const(changedRuns))
        sink.changed(int(first), int(last));
}

} // namespace BoardRowDiff
