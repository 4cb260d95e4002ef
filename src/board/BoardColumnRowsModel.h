#pragma once

#include <QtQml/qqmlregistration.h>

#include "board/BoardCardContext.h"
#include "board/BoardRow.h"

#include <QAbstractListModel>
#include <QList>

#include <memory>

// The rows of one board column for a list view: lane headers and cards.
// Updates are row-level: an unchanged update emits nothing, a card that
// arrives or leaves is one insertion or removal, a changed card one
// dataChanged; the model is never reset, so delegates, scroll positions and
// a drag in progress survive a refresh.
class BoardColumnRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        RowTypeRole = Qt::UserRole + 1, // "header" or "card"
        LaneIdRole,
        LaneNameRole,
        LaneColorRole, // epic colour key or empty
        LaneHasColorRole, // the lane has a colour key (an empty one counts)
        LaneIssueCountRole,
        LaneCollapsedRole,
        LaneSpacedAboveRole, // a lane header below other rows
        IssueKeyRole, // none on a header
        CardRole,     // BoardCard: everything the card draws (empty on a header)
    };
    Q_ENUM(Role)

    explicit BoardColumnRowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<BoardRow> &rows() const { return m_rows; }
    // Brings the rows to `rows` with row-level changes. Row keys must be unique.
    void setRows(const QList<BoardRow> &rows);
    // What the cards need beyond their issues; a change redraws every card.
    void setCardContext(std::shared_ptr<const BoardCardContext> context);

    // Whether the card at `row` opens or closes its lane (the card menu's moves).
    Q_INVOKABLE bool isFirstInLane(int row) const;
    Q_INVOKABLE bool isLastInLane(int row) const;
    // The row of the card with this key, or -1.
    Q_INVOKABLE int rowOfIssue(const QString &issueKey) const;
    // The issue of the card at `row` ("" for none or a header).
    Q_INVOKABLE QString issueKeyAt(int row) const;
    // The identity of the row at `row` ("" for none), and the row with this
    // identity, or -1.
    Q_INVOKABLE QString rowKeyAt(int row) const;
    Q_INVOKABLE int rowOfKey(const QString &rowKey) const;

signals:
    void countChanged();

private:
    bool isCardOfLane(int row, const QString &laneId) const;

    QList<BoardRow> m_rows;
    std::shared_ptr<const BoardCardContext> m_cardContext;
};
