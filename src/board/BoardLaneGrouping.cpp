#include "board/BoardLaneGrouping.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace {

const std::optional<BoardGroupValue> &valueFor(const BoardIssueFacts &issue, BoardLaneMode mode)
{
    switch (mode) {
    case BoardLaneMode::Epic: return issue.epic;
    case BoardLaneMode::Assignee: return issue.assignee;
    case BoardLaneMode::Parent: return issue.parent;
    case BoardLaneMode::Flat: break;
    }
    static const std::optional<BoardGroupValue> none;
    return none;
}

QString catchAllName(BoardLaneMode mode)
{
    switch (mode) {
    case BoardLaneMode::Epic: return QCoreApplication::translate("BoardLaneGrouping", "No Epic");
    case BoardLaneMode::Assignee: return QCoreApplication::translate("BoardLaneGrouping", "Unassigned");
    case BoardLaneMode::Parent: return QCoreApplication::translate("BoardLaneGrouping", "No Parent");
    case BoardLaneMode::Flat: break;
    }
    return QString();
}

} // namespace

QCollator BoardLaneGrouping::laneNameCollator()
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QList<BoardLane> BoardLaneGrouping::group(const QList<const BoardIssueFacts *> &issues, BoardLaneMode mode,
                                          const QCollator &collator)
{
    QList<BoardLane> lanes;
    if (mode == BoardLaneMode::Flat) {
        BoardLane lane;
        lane.id = flatLaneId;
        lane.members.reserve(issues.size());
        for (qsizetype i = 0; i < issues.size(); ++i)
            lane.members.append(i);
        lanes.append(std::move(lane));
        return lanes;
    }

    QHash<QString, qsizetype> laneOfKey;
    BoardLane catchAll;
    catchAll.id = catchAllLaneId;
    catchAll.name = catchAllName(mode);
    for (qsizetype i = 0; i < issues.size(); ++i) {
        const auto &value = valueFor(*issues.at(i), mode);
        if (!value) {
            catchAll.members.append(i);
            continue;
        }
        auto it = laneOfKey.constFind(value->key);
        if (it == laneOfKey.constEnd()) {
            BoardLane lane;
            lane.id = value->key;
            lane.name = value->name;
            lane.color = value->color;
            it = laneOfKey.insert(value->key, lanes.size());
            lanes.append(std::move(lane));
        }
        lanes[it.value()].members.append(i);
    }
    std::stable_sort(lanes.begin(), lanes.end(), [&](const BoardLane &a, const BoardLane &b) {
        const int byName = collator.compare(a.name, b.name);
        if (byName != 0)
            return byName < 0;
        return a.id < b.id;
    });
    if (!catchAll.members.isEmpty())
        lanes.append(std::move(catchAll));
    return lanes;
}
