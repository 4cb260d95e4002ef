#pragma once

#include <QtQml/qqmlregistration.h>

#include "board/BoardColumnRowsModel.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>

// The columns the board draws (filtered), in order, each with its own row
// model. Row-level changes only: a column that stays keeps its row model, so
// its list view and scroll position survive a refresh.
class BoardColumnListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ColumnIdRole = Qt::UserRole + 1,
        NameRole,
        StatusIdsRole,
        MinLimitRole, // undefined when the board sets none
        MaxLimitRole,
        IssueCountRole, // cards shown in the column (filtered)
        CardsRole,      // the column's BoardColumnRowsModel
    };
    Q_ENUM(Role)

    // One column as the view model hands it in (with its rows) and as the
    // model keeps it (with the row model holding those rows).
    struct Column
    {
        QString key; // the board it belongs to and its column id, made unique
        QString id;
        QString name;
        QStringList statusIds;
        std::optional<qint64> minLimit;
        std::optional<qint64> maxLimit;
        int issueCount = 0;
        QList<BoardRow> rows;               // handed in; not kept
        BoardColumnRowsModel *cards = nullptr; // kept; owned by the model

        // Everything the columns role data shows.
        bool sameContent(const Column &o) const
        {
            return id == o.id && name == o.name && statusIds == o.statusIds && minLimit == o.minLimit
                && maxLimit == o.maxLimit && issueCount == o.issueCount && cards == o.cards;
        }
    };

    explicit BoardColumnListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_entries.size()); }
    // The row model of the column at `index`, or null.
    Q_INVOKABLE BoardColumnRowsModel *cards(int index) const;
    // The row model of the column with this id (first of that id), or null.
    Q_INVOKABLE BoardColumnRowsModel *cardsForColumn(const QString &columnId) const;

    void setColumns(const QList<Column> &columns);
    // Handed to every column's row model, now and for columns that come later.
    void setCardContext(std::shared_ptr<const BoardCardContext> context);

signals:
    void countChanged();

private:
    QList<Column> m_entries;
    std::shared_ptr<const BoardCardContext> m_cardContext;
};
