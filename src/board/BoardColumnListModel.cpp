#include "board/BoardColumnListModel.h"

#include "board/BoardRowDiff.h"

#include <QHash>
#include <QSet>

namespace {

template<class Model>
struct Sink
{
    Model *model;
    void (*beginRemoveFn)(Model *, int, int);
    void (*endRemoveFn)(Model *);
    void (*beginInsertFn)(Model *, int, int);
    void (*endInsertFn)(Model *);
    void (*changedFn)(Model *, int, int);
    void beginRemove(int first, int last) { beginRemoveFn(model, first, last); }
    void endRemove() { endRemoveFn(model); }
    void beginInsert(int first, int last) { beginInsertFn(model, first, last); }
    void endInsert() { endInsertFn(model); }
    void changed(int first, int last) { changedFn(model, first, last); }
};

QVariant optionalNumber(const std::optional<qint64> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

BoardColumnListModel::BoardColumnListModel(QObject *parent) : QAbstractListModel(parent) {}

int BoardColumnListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QHash<int, QByteArray> BoardColumnListModel::roleNames() const
{
    return {
        {ColumnIdRole, "columnId"}, {NameRole, "name"},         {StatusIdsRole, "statusIds"},
        {MinLimitRole, "minLimit"}, {MaxLimitRole, "maxLimit"}, {IssueCountRole, "issueCount"},
        {CardsRole, "cards"},
    };
}

QVariant BoardColumnListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Column &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return entry.name;
    case ColumnIdRole:
        return entry.id;
    case StatusIdsRole:
        return entry.statusIds;
    case MinLimitRole:
        return optionalNumber(entry.minLimit);
    case MaxLimitRole:
        return optionalNumber(entry.maxLimit);
    case IssueCountRole:
        return entry.issueCount;
    case CardsRole:
        return QVariant::fromValue(static_cast<QObject *>(entry.cards));
    default:
        return QVariant();
    }
}

BoardColumnRowsModel *BoardColumnListModel::cards(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).cards : nullptr;
}

BoardColumnRowsModel *BoardColumnListModel::cardsForColumn(const QString &columnId) const
{
    for (const Column &entry : m_entries) {
        if (entry.id == columnId)
            return entry.cards;
    }
    return nullptr;
}

void BoardColumnListModel::setColumns(const QList<Column> &columns)
{
    // Columns that stay keep their row model; new ones get one.
    QHash<QString, BoardColumnRowsModel *> existing;
    for (const Column &entry : m_entries)
        existing.insert(entry.key, entry.cards);
    QList<Column> next;
    next.reserve(columns.size());
    for (const Column &column : columns) {
        Column entry = column;
        entry.rows.clear();
        entry.cards = existing.take(column.key);
        if (!entry.cards) {
            entry.cards = new BoardColumnRowsModel(this);
            entry.cards->setCardContext(m_cardContext);
        }
        // Rows first, so a column that appears brings its cards with it.
        entry.cards->setRows(column.rows);
        next.append(std::move(entry));
    }

    const qsizetype before = m_entries.size();
    Sink<BoardColumnListModel> sink{
        this,
        [](BoardColumnListModel *m, int first, int last) { m->beginRemoveRows(QModelIndex(), first, last); },
        [](BoardColumnListModel *m) { m->endRemoveRows(); },
        [](BoardColumnListModel *m, int first, int last) { m->beginInsertRows(QModelIndex(), first, last); },
        [](BoardColumnListModel *m) { m->endInsertRows(); },
        [](BoardColumnListModel *m, int first, int last) {
            emit m->dataChanged(m->index(first), m->index(last));
        },
    };
    BoardRowDiff::apply(m_entries, next, [](const Column &e) -> const QString & { return e.key; },
                        [](const Column &a, const Column &b) { return a.sameContent(b); }, sink);
    // Row models of columns that left go once the views have let go of them.
    for (BoardColumnRowsModel *gone : std::as_const(existing))
        gone->deleteLater();
    if (m_entries.size() != before)
        emit countChanged();
}

void BoardColumnListModel::setCardContext(std::shared_ptr<const BoardCardContext> context)
{
    m_cardContext = std::move(context);
    for (const Column &entry : std::as_const(m_entries))
        entry.cards->setCardContext(m_cardContext);
}
