#pragma once

#include "board/BoardIssueFacts.h"

#include <QCollator>
#include <QList>
#include <QString>

#include <optional>

// How the issues of a column are grouped into lanes.
enum class BoardLaneMode { Flat, Epic, Assignee, Parent };

// One lane of a column: the members are positions in the list that was grouped.
struct BoardLane
{
    QString id;
    QString name;
    std::optional<QString> color;
    QList<qsizetype> members;
};

namespace BoardLaneGrouping {

inline const QString flatLaneId = QStringLiteral("__flat__");
inline const QString catchAllLaneId = QStringLiteral("__unassigned__");

// Flat: one lane "__flat__" with every issue (also when there are none).
// Otherwise one lane per grouping value, named after its first issue, ordered
// by name (case-insensitive, the collator's locale; equal names by id), then
// the catch-all lane when any issue has no value. No empty lanes.
QList<BoardLane> group(const QList<const BoardIssueFacts *> &issues, BoardLaneMode mode,
                       const QCollator &collator);

// A collator for lane names: the default locale, case-insensitive.
QCollator laneNameCollator();

} // namespace BoardLaneGrouping
