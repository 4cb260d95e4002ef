/*
 * Tests one issue against a filter and an age limit; the constructor does the work shared by all
 * issues, preparing the search text and turning the day count into a millisecond cutoff, so that
 * the two checks only compare stored values.
 */
#include "board/BoardVisibility.h"

BoardVisibility::BoardVisibility(const FilterState &filter, qint64 expirationDays, const QDateTime &now)
    : m_filter(filter),
      m_needle(BoardIssueFacts::searchForm(filter.searchText)),
      m_active(filter.isActive()),
      m_assigneeRule(!filter.userAccountIds.isEmpty() || filter.includeUnassigned),
      m_expirationDays(expirationDays)
{
    if (m_expirationDays >= 1) {
        // Calendar days back in the local calendar, same clock time.
        const QDateTime local = now.toLocalTime();
        const QDateTime cutoff = m_expirationDays > 1000000 ? QDateTime() : local.addDays(-m_expirationDays);
        m_cutoffMs = cutoff.isValid() ? cutoff.toMSecsSinceEpoch() : now.toMSecsSinceEpoch();
    }
}

bool BoardVisibility::matchesFilter(const BoardIssueFacts &issue) const
{
    if (!m_filter.hiddenIssueTypeIds.isEmpty() && issue.issueTypeId
        && m_filter.hiddenIssueTypeIds.contains(*issue.issueTypeId))
        return false;
    // With only includeUnassigned set, the account set is empty and assigned issues fail; with
    // only accounts set, unassigned ones do.
    if (m_assigneeRule) {
        const bool passes = issue.assigneeAccountId
            ? m_filter.userAccountIds.contains(*issue.assigneeAccountId)
            : m_filter.includeUnassigned;
        if (!passes)
            return false;
    }
    if (m_filter.searchText.isEmpty())
        return true;
    return issue.searchKey.contains(m_needle) || issue.searchSummary.contains(m_needle);
}

bool BoardVisibility::isExpired(const BoardIssueFacts &issue) const
{
    if (m_expirationDays < 1 || !issue.statusCategoryDone || !issue.expiryDateMs)
        return false;
    // Strictly earlier: with 14 days, a date 15 days back is expired, one exactly on the cutoff is
    // not.
    return *issue.expiryDateMs < m_cutoffMs;
}
