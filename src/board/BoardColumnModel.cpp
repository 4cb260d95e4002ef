#include "board/BoardColumnModel.h"

#include "board/BoardCard.h"
#include "board/BoardRowDiff.h"

namespace {

struct ModelSink
{
    BoardColumnModel *model;
    void (*beginRemoveFn)(BoardColumnModel *, int, int);
    void (*endRemoveFn)(BoardColumnModel *);
    void (*beginInsertFn)(BoardColumnModel *, int, int);
    void (*endInsertFn)(BoardColumnModel *);
    void (*changedFn)(BoardColumnModel *, int, int);
    void beginRemove(int first, int last) { beginRemoveFn(model, first, last); }
    void endRemove() { endRemoveFn(model); }
    void beginInsert(int first, int last) { beginInsertFn(model, first, last); }
    void endInsert() { endInsertFn(model); }
    void changed(int first, int last) { changedFn(model, first, last); }
};

} // namespace

BoardColumnModel::BoardColumnModel(QObject *parent) : QAbstractListModel(parent) {}

int BoardColumnModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> BoardColumnModel::roleNames() const
{
    return {
        {RowTypeRole, "rowType"},
        {LaneIdRole, "laneId"},
        {LaneNameRole, "laneName"},
        {LaneColorRole, "laneColor"},
        {LaneHasColorRole, "laneHasColor"},
        {LaneIssueCountRole, "laneIssueCount"},
        {LaneCollapsedRole, "laneCollapsed"},
        {LaneSpacedAboveRole, "laneSpacedAbove"},
        {IssueKeyRole, "issueKey"},
        {IssueIdRole, "issueId"},
        {SummaryRole, "summary"},
        {StatusIdRole, "statusId"},
        {StatusNameRole, "statusName"},
        {IssueTypeNameRole, "issueTypeName"},
        {IssueTypeIconUrlRole, "issueTypeIconUrl"},
        {PriorityNameRole, "priorityName"},
        {PriorityIconUrlRole, "priorityIconUrl"},
        {AssigneeAccountIdRole, "assigneeAccountId"},
        {AssigneeNameRole, "assigneeName"},
        {AssigneeAvatarUrlRole, "assigneeAvatarUrl"},
        {IssueRole, "issue"},
        {CardRole, "card"},
    };
}

QVariant BoardColumnModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const BoardRow &row = m_rows.at(index.row());
    const bool card = row.kind == BoardRow::Kind::Card;
    switch (role) {
    case Qt::DisplayRole:
        return card ? row.issue.key() : row.laneName;
    case RowTypeRole:
        return card ? QStringLiteral("card") : QStringLiteral("header");
    case LaneIdRole:
        return row.laneId;
    case LaneNameRole:
        return row.laneName;
    case LaneColorRole:
        return row.laneColor.value_or(QString());
    case LaneHasColorRole:
        return row.laneColor.has_value();
    case LaneIssueCountRole:
        return row.laneIssueCount;
    case LaneCollapsedRole:
        return row.laneCollapsed;
    case LaneSpacedAboveRole:
        return row.laneSpacedAbove;
    default:
        break;
    }
    if (!card)
        return role == CardRole ? QVariant::fromValue(BoardCard()) : QVariant();
    const JiraIssueFields &fields = row.issue.fields();
    switch (role) {
    case IssueKeyRole:
        return row.issue.key();
    case IssueIdRole:
        return row.issue.id();
    case SummaryRole:
        return fields.summary;
    case StatusIdRole:
        return fields.status ? fields.status->id : QString();
    case StatusNameRole:
        return fields.status ? fields.status->name : QString();
    case IssueTypeNameRole:
        return fields.issuetype ? fields.issuetype->name : QString();
    case IssueTypeIconUrlRole:
        return fields.issuetype ? fields.issuetype->iconUrl.value_or(QString()) : QString();
    case PriorityNameRole:
        return fields.priority ? fields.priority->name : QString();
    case PriorityIconUrlRole:
        return fields.priority ? fields.priority->iconUrl.value_or(QString()) : QString();
    case AssigneeAccountIdRole:
        return fields.assignee ? fields.assignee->accountId : QString();
    case AssigneeNameRole:
        return fields.assignee ? fields.assignee->displayName : QString();
    case AssigneeAvatarUrlRole:
        if (fields.assignee && fields.assignee->avatarUrls)
            return fields.assignee->avatarUrls->_48x48.value_or(QString());
        return QString();
    case IssueRole:
        return QVariant::fromValue(row.issue);
    case CardRole: {
        static const BoardCardContext none;
        return QVariant::fromValue(BoardCard::from(row.issue, m_cardContext ? *m_cardContext : none));
    }
    default:
        return QVariant();
    }
}

void BoardColumnModel::setRows(const QList<BoardRow> &rows)
{
    // The same list again (a column nothing touched): no work at all.
    if (m_rows.isSharedWith(rows))
        return;
    const qsizetype before = m_rows.size();
    ModelSink sink{
        this,
        [](BoardColumnModel *m, int first, int last) { m->beginRemoveRows(QModelIndex(), first, last); },
        [](BoardColumnModel *m) { m->endRemoveRows(); },
        [](BoardColumnModel *m, int first, int last) { m->beginInsertRows(QModelIndex(), first, last); },
        [](BoardColumnModel *m) { m->endInsertRows(); },
        [](BoardColumnModel *m, int first, int last) {
            emit m->dataChanged(m->index(first), m->index(last));
        },
    };
    BoardRowDiff::apply(m_rows, rows, [](const BoardRow &row) -> const QString & { return row.key; },
                        [](const BoardRow &a, const BoardRow &b) { return a.sameContent(b); }, sink);
    m_rows = rows; // equal now; sharing it lets the next identical update stop early
    if (m_rows.size() != before)
        emit countChanged();
}

void BoardColumnModel::setCardContext(std::shared_ptr<const BoardCardContext> context)
{
    if (m_cardContext == context || (m_cardContext && context && *m_cardContext == *context))
        return;
    m_cardContext = std::move(context);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {CardRole});
}

bool BoardColumnModel::isCardOfLane(int row, const QString &laneId) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).kind == BoardRow::Kind::Card
        && m_rows.at(row).laneId == laneId;
}

bool BoardColumnModel::isFirstInLane(int row) const
{
    return row >= 0 && row < m_rows.size() && !isCardOfLane(row - 1, m_rows.at(row).laneId);
}

bool BoardColumnModel::isLastInLane(int row) const
{
    return row >= 0 && row < m_rows.size() && !isCardOfLane(row + 1, m_rows.at(row).laneId);
}

int BoardColumnModel::rowOfIssue(const QString &issueKey) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).kind == BoardRow::Kind::Card && m_rows.at(i).issue.key() == issueKey)
            return i;
    }
    return -1;
}
