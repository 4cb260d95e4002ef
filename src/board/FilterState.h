#pragma once

#include <QSet>
#include <QString>

// The board's filters: assignees chosen in the toolbar, the "Unassigned" row,
// the committed search text, and the issue types and statuses hidden in the
// settings. A plain value; two states are equal when all five members are.
struct FilterState
{
    QSet<QString> userAccountIds;
    bool includeUnassigned = false;
    QString searchText;
    QSet<QString> hiddenIssueTypeIds;
    QSet<QString> hiddenStatusIds;

    // True when any member narrows the board. The search text is not trimmed:
    // a single blank counts.
    bool isActive() const
    {
        return !userAccountIds.isEmpty() || includeUnassigned || !searchText.isEmpty()
            || !hiddenIssueTypeIds.isEmpty() || !hiddenStatusIds.isEmpty();
    }

    friend bool operator==(const FilterState &a, const FilterState &b)
    {
        return a.includeUnassigned == b.includeUnassigned && a.searchText == b.searchText
            && a.userAccountIds == b.userAccountIds && a.hiddenIssueTypeIds == b.hiddenIssueTypeIds
            && a.hiddenStatusIds == b.hiddenStatusIds;
    }
    friend bool operator!=(const FilterState &a, const FilterState &b) { return !(a == b); }
};
