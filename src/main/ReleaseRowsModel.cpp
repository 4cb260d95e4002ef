#include "main/ReleaseRowsModel.h"

#include <QCoreApplication>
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
        if (const auto &urls = fields.assignee->avatarUrls)
            row.assigneeAvatarUrl = urls->_48x48.value_or(urls->_32x32.value_or(urls->_24x24.value_or(urls->_16x16.value_or(QString()))));
    }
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
        header.key = group.id;
        rows.append(header);
        for (const JiraIssue &issue : group.issues)
            rows.append(issueRow(issue));
    }
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = rows;
    endResetModel();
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
