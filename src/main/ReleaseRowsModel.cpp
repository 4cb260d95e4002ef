/*
 * Turns groups of issues into a flat list of rows for a view and updates the shown rows in small
 * steps. setGroups lays out each group as a header row and the rows that issueRow builds, then
 * hands the whole list to setRows. setRows compares it with m_rows by identity and edits m_rows
 * until the two are equal, with each edit inside the begin and end calls a Qt model needs. data
 * and rowOfIssue then read m_rows.
 */
#include "main/ReleaseRowsModel.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>

ReleaseRowsModel::Row ReleaseRowsModel::issueRow(const JiraIssue &issue)
{
    const JiraIssueFields &fields = issue.fields();
    Row row;
    row.key = issue.key();
    row.name = fields.summary;
    if (fields.issuetype) {
        row.hasType = true;
        row.typeName = fields.issuetype->name;
        row.typeIconUrl = fields.issuetype->iconUrl.value_or(QString());
    }
    if (fields.status)
        row.statusName = fields.status->name;
    row.done = ReleaseComputations::isDone(issue);
    if (fields.assignee) {
        row.hasAssignee = true;
        row.assigneeName = fields.assignee->displayName;
        // Takes the largest picture there is: 48 pixels, then 32, 24 and 16, or an empty string
        // when none is set.
        if (const auto &urls = fields.assignee->avatarUrls)
            row.assigneeAvatarUrl = urls->_48x48.value_or(urls->_32x32.value_or(urls->_24x24.value_or(urls->_16x16.value_or(QString()))));
    }
    // The order of the parts is fixed, and a missing type or status drops its part instead of
    // leaving a gap: ABC-1, Crash on start, unassigned.
    QStringList parts{row.key};
    if (fields.issuetype)
        parts.append(row.typeName);
    parts.append(row.name);
    if (fields.status)
        parts.append(row.statusName);
    parts.append(fields.assignee
                     ? QCoreApplication::translate("ReleaseRowsModel", "assigned to %1").arg(row.assigneeName)
                     : QCoreApplication::translate("ReleaseRowsModel", "unassigned"));
    row.accessibleName = parts.join(QStringLiteral(", "));
    return row;
}

void ReleaseRowsModel::setGroups(const QList<ReleaseIssueGroup> &groups)
{
    QList<Row> rows;
    for (const ReleaseIssueGroup &group : groups) {
        Row header;
        header.header = true;
        header.name = group.name;
        header.count = int(group.issues.size());
        // The group's id serves as the header's key, so a group that is renamed or gains issues
        // keeps its header row and only the data changes.
        header.key = group.id;
        rows.append(header);
        for (const JiraIssue &issue : group.issues)
            rows.append(issueRow(issue));
    }
    setRows(rows);
}

int ReleaseRowsModel::rowOfIssue(const QString &key) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // Headers are skipped because their key is a group id, which could equal an issue key.
        if (!m_rows.at(i).header && m_rows.at(i).key == key)
            return int(i);
    }
    return -1;
}

namespace {

// A row's identity across updates: a header by its group, an issue by its key.
bool sameRow(const ReleaseRowsModel::Row &a, const ReleaseRowsModel::Row &b)
{
    return a.header == b.header && a.key == b.key;
}

// Two sets, so that a group id equal to an issue key does not count as a duplicate.
struct RowIdentities
{
    QSet<QString> headers;
    QSet<QString> issues;

    bool contains(const ReleaseRowsModel::Row &row) const
    {
        return (row.header ? headers : issues).contains(row.key);
    }
    bool insert(const ReleaseRowsModel::Row &row)
    {
        QSet<QString> &set = row.header ? headers : issues;
        const qsizetype before = set.size();
        set.insert(row.key);
        return set.size() != before;
    }
};

} // namespace

void ReleaseRowsModel::setRows(const QList<Row> &rows)
{
    if (rows == m_rows)
        return;
    RowIdentities wanted;
    bool unique = true;
    for (const Row &row : rows)
        unique = wanted.insert(row) && unique;
    // This set is not updated by the removals below. It is asked only about rows of the new list,
    // and none of those is removed.
    RowIdentities shown;
    for (const Row &row : std::as_const(m_rows))
        unique = shown.insert(row) && unique;
    if (!unique) {
        // Rows without an identity of their own cannot be followed.
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }

    // Rows that are gone, in runs from the end.
    for (qsizetype last = m_rows.size() - 1; last >= 0; --last) {
        if (wanted.contains(m_rows.at(last)))
            continue;
        // Going from the end keeps the lower indexes valid. With A x y B shown and x and y gone,
        // last stops at 2, first falls to 1, and one removal takes rows 1 to 2.
        qsizetype first = last;
        while (first > 0 && !wanted.contains(m_rows.at(first - 1)))
            --first;
        beginRemoveRows({}, int(first), int(last));
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }

    // Every row shown is now wanted: bring each place in order, moving the
    // rows that are shown, inserting the others, changing the data of those
    // that differ. A delegate of a kept row stays as it is.
    qsizetype at = 0;
    // Places below `at` already hold the wanted rows, so m_rows is never shorter than `at`.
    // Nothing is left over at the end, as each remaining row is wanted and has its one place.
    while (at < rows.size()) {
        const Row &row = rows.at(at);
        if (at < m_rows.size() && sameRow(m_rows.at(at), row)) {
            if (m_rows.at(at) != row) {
                m_rows[at] = row;
                emit dataChanged(index(int(at)), index(int(at)));
            }
            ++at;
            continue;
        }
        if (!shown.contains(row)) {
            qsizetype end = at + 1;
            while (end < rows.size() && !shown.contains(rows.at(end)))
                ++end;
            beginInsertRows({}, int(at), int(end - 1));
            // Blank rows make room in one step and are filled before endInsertRows tells the views
            // about them.
            m_rows.insert(at, end - at, Row());
            for (qsizetype i = at; i < end; ++i)
                m_rows[i] = rows.at(i);
            endInsertRows();
            at = end;
            continue;
        }
        // The row is shown and wanted, so it was not removed, and it is neither in a settled place
        // nor at `at`. The search therefore ends without a bounds check.
        qsizetype from = at + 1;
        while (!sameRow(m_rows.at(from), row))
            ++from;
        qsizetype count = 1;
        while (from + count < m_rows.size() && at + count < rows.size()
               && sameRow(m_rows.at(from + count), rows.at(at + count)))
            ++count;
        beginMoveRows({}, int(from), int(from + count - 1), {}, int(at));
        // Each move up shifts the rows between down by one and leaves the next source at from + i.
        // From A B C D to C D A B, from is 2 and count is 2: moving 2 to 0 gives C A B D, then 3
        // to 1 gives C D A B.
        for (qsizetype i = 0; i < count; ++i)
            m_rows.move(from + i, at + i);
        endMoveRows();
        // The moved rows' data is compared on the next turns.
    }
}

int ReleaseRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ReleaseRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KindRole: return row.header ? QStringLiteral("header") : QStringLiteral("issue");
    case NameRole: return row.name;
    case CountRole: return row.count;
    case IssueKeyRole: return row.header ? QString() : row.key;
    case IssueTypeNameRole: return row.typeName;
    case IssueTypeIconUrlRole: return row.typeIconUrl;
    case StatusNameRole: return row.statusName;
    case DoneRole: return row.done;
    case AssigneeNameRole: return row.assigneeName;
    case AssigneeAvatarUrlRole: return row.assigneeAvatarUrl;
    case AccessibleNameRole: return row.accessibleName;
    case HasTypeRole: return row.hasType;
    case HasAssigneeRole: return row.hasAssignee;
    default: return {};
    }
}

QHash<int, QByteArray> ReleaseRowsModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {NameRole, "name"},
        {CountRole, "count"},
        {IssueKeyRole, "issueKey"},
        {IssueTypeNameRole, "issueTypeName"},
        {IssueTypeIconUrlRole, "issueTypeIconUrl"},
        {StatusNameRole, "statusName"},
        {DoneRole, "done"},
        {AssigneeNameRole, "assigneeName"},
        {AssigneeAvatarUrlRole, "assigneeAvatarUrl"},
        {AccessibleNameRole, "accessibleName"},
        {HasTypeRole, "hasType"},
        {HasAssigneeRole, "hasAssignee"},
    };
}
