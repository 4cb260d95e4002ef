#include "board/BoardColumnRowsModel.h"

#include "board/BoardCard.h"
#include "board/BoardRowDiff.h"

namespace {

struct ModelSink
{
    BoardColumnRowsModel *model;
    void (*beginRemoveFn)(BoardColumnRowsModel *, int, int);
    void (*endRemoveFn)(BoardColumnRowsModel *);
    void (*beginInsertFn)(BoardColumnRowsModel *, int, int);
    void (*endInsertFn)(BoardColumnRowsModel *);
    void (*changedFn)(BoardColumnRowsModel *, int, int);
    void beginRemove(int first, int last) { beginRemoveFn(model, first, last); }
    void endRemove() { endRemoveFn(model); }
    void beginInsert(int first, int last) { beginInsertFn(model, first, last); }
    void endInsert() { endInsertFn(model); }
    void changed(int first, int last) { changedFn(model, first, last); }
};

} // namespace

BoardColumnRowsModel::BoardColumnRowsModel(QObject *parent) : QAbstractListModel(parent) {}

int BoardColumnRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> BoardColumnRowsModel::roleNames() const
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
        {CardRole, "card"},
    };
}

QVariant BoardColumnRowsModel::data(const QModelIndex &index, int role) const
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
    switch (role) {
    case IssueKeyRole:
        return row.issue.key();
    case CardRole: {
        static const BoardCardContext none;
        return QVariant::fromValue(BoardCard::from(row.issue, m_cardContext ? *m_cardContext : none));
    }
    default:
        return QVariant();
    }
}

void BoardColumnRowsModel::setRows(const QList<BoardRow> &rows)
{
    // The same list again (a column nothing touched): no work at all.
    if (m_rows.isSharedWith(rows))
        return;
    const qsizetype before = m_rows.size();
    ModelSink sink{
        this,
        [](BoardColumnRowsModel *m, int first, int last) { m->beginRemoveRows(QModelIndex(), first, last); },
        [](BoardColumnRowsModel *m) { m->endRemoveRows(); },
        [](BoardColumnRowsModel *m, int first, int last) { m->beginInsertRows(QModelIndex(), first, last); },
        [](BoardColumnRowsModel *m) { m->endInsertRows(); },
        [](BoardColumnRowsModel *m, int first, int last) {
            emit m->dataChanged(m->index(first), m->index(last));
        },
    };
    BoardRowDiff::apply(m_rows, rows, [](const BoardRow &row) -> const QString & { return row.key; },
                        [](const BoardRow &a, const BoardRow &b) { return a.sameContent(b); }, sink);
    m_rows = rows; // equal now; sharing it lets the next identical update stop early
    if (m_rows.size() != before)
        emit countChanged();
}

void BoardColumnRowsModel::setCardContext(std::shared_ptr<const BoardCardContext> context)
{
    if (m_cardContext == context || (m_cardContext && context && *m_cardContext == *context))
        return;
    m_cardContext = std::move(context);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {CardRole});
}

bool BoardColumnRowsModel::isCardOfLane(int row, const QString &laneId) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).kind == BoardRow::Kind::Card
        && m_rows.at(row).laneId == laneId;
}

bool BoardColumnRowsModel::isFirstInLane(int row) const
{
    return row >= 0 && row < m_rows.size() && !isCardOfLane(row - 1, m_rows.at(row).laneId);
}

bool BoardColumnRowsModel::isLastInLane(int row) const
{
    return row >= 0 && row < m_rows.size() && !isCardOfLane(row + 1, m_rows.at(row).laneId);
}

int BoardColumnRowsModel::rowOfIssue(const QString &issueKey) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).kind == BoardRow::Kind::Card && m_rows.at(i).issue.key() == issueKey)
            return i;
    }
    return -1;
}

QString BoardColumnRowsModel::rowKeyAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).key : QString();
}

int BoardColumnRowsModel::rowOfKey(const QString &rowKey) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).key == rowKey)
            return i;
    }
    return -1;
}

QString BoardColumnRowsModel::issueKeyAt(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).kind != BoardRow::Kind::Card)
        return QString();
    return m_rows.at(row).issue.key();
}
