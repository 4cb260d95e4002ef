#pragma once

#include "board/BoardIssueFacts.h"
#include "board/FilterState.h"

#include <QDateTime>

// The board's rule for showing one issue, fixed for one filter state, one
// done-column expiry and one moment: an issue shows when it is not expired
// and, while the filter is active, matches it.
class BoardVisibility
{
public:
    BoardVisibility(const FilterState &filter, qint64 expirationDays, const QDateTime &now);

    // False when neither the filter nor the expiry can hide anything.
    bool hidesAnything() const { return m_active || m_expirationDays >= 1; }
    bool filterActive() const { return m_active; }

    bool matchesFilter(const BoardIssueFacts &issue) const;
    bool isExpired(const BoardIssueFacts &issue) const;
    bool isVisible(const BoardIssueFacts &issue) const
    {
        return !isExpired(issue) && (!m_active || matchesFilter(issue));
    }

private:
    FilterState m_filter;
    QString m_needle;
    bool m_active;
    bool m_assigneeRule;
    qint64 m_expirationDays;
    qint64 m_cutoffMs = 0;
};
