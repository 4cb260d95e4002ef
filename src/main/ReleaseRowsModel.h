#pragma once

#include <QtQml/qqmlregistration.h>

#include "main/ReleaseComputations.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The release section's issue list as rows: each group's header followed by
// its issues.
class ReleaseRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the release view model")

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "header" or "issue"
        NameRole,                    // header: the group's name; issue: the summary
        CountRole,                   // header: the group's issue count
        IssueKeyRole,
        IssueTypeNameRole,           // "" without a type
        IssueTypeIconUrlRole,        // "" without one
        StatusNameRole,
        DoneRole,                    // status category "done"
        AssigneeNameRole,            // "" when unassigned
        AssigneeAvatarUrlRole,
        AccessibleNameRole,          // issue: key, type, summary, status, assignee
        HasTypeRole,
        HasAssigneeRole,
    };
    Q_ENUM(Role)

    struct Row
    {
        bool header = false;
        QString name;
        int count = 0;
        QString key;
        bool hasType = false;
        QString typeName;
        QString typeIconUrl;
        QString statusName;
        bool done = false;
        bool hasAssignee = false;
        QString assigneeName;
        QString assigneeAvatarUrl;
        QString accessibleName;

        friend bool operator==(const Row &, const Row &) = default;
    };

    using QAbstractListModel::QAbstractListModel;

    // Each group's header followed by its issues, as setRows.
    void setGroups(const QList<ReleaseIssueGroup> &groups);
    // Brings the rows shown to these by removing, moving, inserting and
    // changing rows (a header is known by its group, an issue by its key), so
    // that a view keeps the delegates of the rows that stay; a reset only when
    // two rows share an identity. Equal rows notify nothing.
    void setRows(const QList<Row> &rows);
    const QList<Row> &rows() const { return m_rows; }
    // The row of the issue with this key, or -1.
    Q_INVOKABLE int rowOfIssue(const QString &key) const;

    static Row issueRow(const JiraIssue &issue);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};
