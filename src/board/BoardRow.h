#pragma once

#include "model/JiraIssue.h"

#include <QString>

#include <optional>

// One row of a column list: a lane header or a card. Lanes are flattened
// into the column: a named lane contributes its header, then (unless it is
// collapsed) its cards; the unnamed lane of an ungrouped column only cards.
struct BoardRow
{
    enum class Kind { LaneHeader, Card };

    Kind kind = Kind::Card;
    QString key; // identity of the row within its column
    QString laneId;
    QString laneName;
    std::optional<QString> laneColor;
    int laneIssueCount = 0;
    bool laneCollapsed = false;
    // A lane header below other rows: lanes stand further apart than cards.
    // Part of the row's data, so a header's place in the list changes its
    // height only through a change of its row.
    bool laneSpacedAbove = false;
    JiraIssue issue; // cards only

    bool sameContent(const BoardRow &other) const
    {
        if (kind != other.kind || laneId != other.laneId)
            return false;
        if (kind == Kind::LaneHeader) {
            return laneName == other.laneName && laneColor == other.laneColor
                && laneIssueCount == other.laneIssueCount && laneCollapsed == other.laneCollapsed
                && laneSpacedAbove == other.laneSpacedAbove;
        }
        return issue == other.issue;
    }
};
