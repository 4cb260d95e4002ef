#pragma once

#include "QuickItems.h"

#include "board/BoardCard.h"
#include "board/BoardColumnListModel.h"
#include "board/BoardColumnRowsModel.h"
#include "board/BoardViewModel.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <algorithm>

// What the board in a window draws, against what its models hold. A list
// view with reusable delegates keeps the delegates it set aside among its
// children, still isVisible(), hidden from the renderer only: a delegate
// counts as drawn when the view places it for one of its model's rows, or
// when hiding it changes the window's picture.
namespace DrawnBoard {

inline QQuickItem *named(QObject *root, const QString &name)
{
    return qobject_cast<QQuickItem *>(findByName(root, name));
}

// The row a delegate shows: "card KEY" or "lane NAME COUNT".
inline QString shownRow(QQuickItem *delegate)
{
    if (delegate->property("rowType").toString() == QLatin1String("header")) {
        QQuickItem *count = named(delegate, QStringLiteral("laneCount"));
        return QStringLiteral("lane %1 %2")
            .arg(delegate->property("laneName").toString(), count ? count->property("text").toString() : QStringLiteral("?"));
    }
    // The key the card's face paints.
    QQuickItem *face = named(delegate, QStringLiteral("cardFace"));
    return QStringLiteral("card ") + (face ? face->property("card").value<BoardCard>().key : QStringLiteral("?"));
}

inline QString modelRow(const BoardColumnRowsModel *model, int row)
{
    const QModelIndex index = model->index(row);
    if (model->data(index, BoardColumnRowsModel::RowTypeRole).toString() == QLatin1String("header")) {
        return QStringLiteral("lane %1 %2")
            .arg(model->data(index, BoardColumnRowsModel::LaneNameRole).toString())
            .arg(model->data(index, BoardColumnRowsModel::LaneIssueCountRole).toInt());
    }
    return QStringLiteral("card ") + model->data(index, BoardColumnRowsModel::IssueKeyRole).toString();
}

// The rows the board's own grouping gives a column (lane headers with their
// counts, then their cards unless the lane is folded), independent of the
// row models and their updates.
inline QStringList groupedRows(const BoardViewModel *board, const BoardColumn &column)
{
    QStringList rows;
    for (const Swimlane &lane : board->swimlanes(column)) {
        const bool named = !lane.name.isEmpty();
        if (named)
            rows << QStringLiteral("lane %1 %2").arg(lane.name).arg(lane.issues.size());
        if (named && board->collapsedSwimlaneIds().contains(lane.id))
            continue;
        for (const JiraIssue &issue : lane.issues)
            rows << QStringLiteral("card ") + issue.key();
    }
    return rows;
}

inline QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

inline QQuickItem *itemAtIndex(QQuickItem *list, int index)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

// A list's delegates (the children of its content item that have `role`)
// that are shown and reach into its visible part: those the list places for
// a model row (`placed`, by row) and the others (`others`).
inline void delegatesInView(QQuickItem *list, const char *role, QMap<int, QQuickItem *> &placed,
                            QList<QQuickItem *> &others)
{
    const int count = list->property("count").toInt();
    QHash<QQuickItem *, int> rowOf;
    for (int row = 0; row < count; ++row) {
        if (QQuickItem *item = itemAtIndex(list, row))
            rowOf.insert(item, row);
    }
    auto *content = list->property("contentItem").value<QQuickItem *>();
    const QRectF view = sceneRect(list);
    for (QQuickItem *item : content->childItems()) {
        if (!item->property(role).isValid() || !item->isVisible() || item->opacity() <= 0 || item->width() <= 0
            || item->height() <= 0 || !sceneRect(item).intersects(view))
            continue;
        if (rowOf.contains(item))
            placed.insert(rowOf.value(item), item);
        else
            others.append(item);
    }
}

// The part of `item` that its list `clip` and the window show.
inline QRect shownPart(const QQuickWindow *window, const QQuickItem *item, const QQuickItem *clip)
{
    const QRectF part = sceneRect(item) & sceneRect(clip) & QRectF(0, 0, window->width(), window->height());
    return part.toAlignedRect();
}

inline QImage picture(QQuickWindow *window)
{
    QImage image = window->grabWindow();
    return image.convertToFormat(QImage::Format_RGB32);
}

inline bool differs(const QImage &a, const QImage &b, const QRect &part, qreal ratio)
{
    const QRect pixels(QPoint(int(part.left() * ratio), int(part.top() * ratio)),
                       QPoint(int(part.right() * ratio), int(part.bottom() * ratio)));
    for (int y = std::max(0, pixels.top()); y <= std::min(a.height() - 1, pixels.bottom()); ++y) {
        for (int x = std::max(0, pixels.left()); x <= std::min(a.width() - 1, pixels.right()); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return true;
        }
    }
    return false;
}

// Empty when every column of the board draws exactly the rows of its model,
// in order, each once, none over another, and the models hold the board's
// lanes and cards; else what differs.
inline QString mismatch(QQuickWindow *window, const BoardViewModel *board)
{
    QStringList problems;
    const BoardColumnListModel *columnsModel = board->columnsModel();
    QQuickItem *columnsList = named(window->contentItem(), QStringLiteral("columnsList"));
    if (!columnsList || !columnsList->isVisible())
        return board->canvasState() == BoardViewModel::CanvasState::Board ? QStringLiteral("no board drawn") : QString();

    // The models hold what the board's grouping gives.
    const QList<BoardColumn> &filtered = board->filteredColumns();
    if (filtered.size() != columnsModel->count())
        problems << QStringLiteral("%1 columns shown of %2").arg(columnsModel->count()).arg(filtered.size());
    for (int c = 0; c < std::min<qsizetype>(filtered.size(), columnsModel->count()); ++c) {
        const BoardColumnRowsModel *model = columnsModel->cards(c);
        QStringList held;
        for (int row = 0; row < model->rowCount(); ++row)
            held << modelRow(model, row);
        const QStringList wanted = groupedRows(board, filtered.at(c));
        if (held != wanted) {
            problems << QStringLiteral("column %1 holds [%2], its lanes give [%3]")
                            .arg(filtered.at(c).name, held.join(QStringLiteral(", ")), wanted.join(QStringLiteral(", ")));
        }
    }

    // Delegates no list places, to be looked at in the picture.
    struct Loose
    {
        QQuickItem *item;
        QQuickItem *clip;
        QString what;
    };
    QList<Loose> loose;

    QMap<int, QQuickItem *> columns;
    QList<QQuickItem *> otherColumns;
    delegatesInView(columnsList, "cards", columns, otherColumns);
    for (QQuickItem *item : std::as_const(otherColumns))
        loose.append({item, columnsList, QStringLiteral("column %1").arg(item->property("name").toString())});
    qreal lastRight = -1;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const int c = it.key();
        QQuickItem *column = it.value();
        const QString name = column->property("name").toString();
        if (c >= columnsModel->count() || column->property("cards").value<BoardColumnRowsModel *>() != columnsModel->cards(c)
            || name != columnsModel->data(columnsModel->index(c), BoardColumnListModel::NameRole).toString()) {
            problems << QStringLiteral("column %1 drawn at place %2 with another column's rows").arg(name).arg(c);
            continue;
        }
        if (sceneRect(column).left() < lastRight)
            problems << QStringLiteral("column %1 drawn over the one before").arg(name);
        lastRight = sceneRect(column).right();
        const int issueCount = columnsModel->data(columnsModel->index(c), BoardColumnListModel::IssueCountRole).toInt();
        QQuickItem *countLabel = named(column, QStringLiteral("columnCount"));
        if (!countLabel || countLabel->property("text").toString() != QString::number(issueCount))
            problems << QStringLiteral("column %1 says %2, holds %3")
                            .arg(name, countLabel ? countLabel->property("text").toString() : QStringLiteral("?"))
                            .arg(issueCount);

        const BoardColumnRowsModel *model = columnsModel->cards(c);
        QQuickItem *list = named(column, QStringLiteral("columnRows"));
        if (!list)
            continue;
        // A column that has not come into view yet has no rows to draw.
        if (!column->property("populated").toBool())
            continue;
        if (!list->isVisible()) {
            if (model->rowCount() > 0)
                problems << QStringLiteral("column %1 draws no rows, holds %2").arg(name).arg(model->rowCount());
            continue;
        }
        if (list->property("count").toInt() != model->rowCount()) {
            problems << QStringLiteral("column %1 lists %2 rows, holds %3")
                            .arg(name).arg(list->property("count").toInt()).arg(model->rowCount());
        }
        QMap<int, QQuickItem *> rows;
        QList<QQuickItem *> otherRows;
        delegatesInView(list, "rowType", rows, otherRows);
        for (QQuickItem *item : std::as_const(otherRows))
            loose.append({item, list, QStringLiteral("column %1: %2").arg(name, shownRow(item))});

        QStringList drawn;
        QStringList held;
        const QRectF view = sceneRect(list);
        const qreal spacing = list->property("spacing").toReal();
        int expected = rows.isEmpty() ? 0 : rows.firstKey();
        QQuickItem *previous = nullptr;
        for (auto r = rows.cbegin(); r != rows.cend(); ++r) {
            drawn << shownRow(r.value());
            held << (r.key() < model->rowCount() ? modelRow(model, r.key()) : QStringLiteral("nothing"));
            if (r.key() != expected++)
                problems << QStringLiteral("column %1 skips a row before row %2").arg(name).arg(r.key());
            if (previous && sceneRect(r.value()).top() < sceneRect(previous).bottom() - 0.5)
                problems << QStringLiteral("column %1: %2 drawn over %3").arg(name, shownRow(r.value()), shownRow(previous));
            previous = r.value();
        }
        if (drawn != held) {
            problems << QStringLiteral("column %1 draws [%2] where its rows are [%3]")
                            .arg(name, drawn.join(QStringLiteral(", ")), held.join(QStringLiteral(", ")));
        }
        // Every row reaching into view is drawn: the ones before the first
        // and after the last drawn lie out of view.
        if (model->rowCount() > 0 && rows.isEmpty()) {
            problems << QStringLiteral("column %1 draws none of its %2 rows").arg(name).arg(model->rowCount());
        } else if (!rows.isEmpty()) {
            if (rows.firstKey() > 0 && sceneRect(rows.first()).top() - spacing > view.top() + 0.5)
                problems << QStringLiteral("column %1 leaves row %2 out").arg(name).arg(rows.firstKey() - 1);
            if (rows.lastKey() < model->rowCount() - 1 && sceneRect(rows.last()).bottom() + spacing < view.bottom() - 0.5)
                problems << QStringLiteral("column %1 leaves row %2 out").arg(name).arg(rows.lastKey() + 1);
        }
    }

    // A loose delegate that changes the picture when hidden is drawn.
    if (!loose.isEmpty()) {
        const QImage before = picture(window);
        QList<qreal> opacities;
        for (const Loose &l : std::as_const(loose)) {
            opacities.append(l.item->opacity());
            l.item->setOpacity(0);
        }
        const QImage after = picture(window);
        for (qsizetype i = 0; i < loose.size(); ++i)
            loose.at(i).item->setOpacity(opacities.at(i));
        for (const Loose &l : std::as_const(loose)) {
            const QRect part = shownPart(window, l.item, l.clip);
            if (!part.isEmpty() && differs(before, after, part, before.devicePixelRatio()))
                problems << QStringLiteral("%1 drawn though no row holds it").arg(l.what);
        }
    }
    return problems.join(QStringLiteral("; "));
}

} // namespace DrawnBoard
