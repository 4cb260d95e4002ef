#include "richtext/ADFBlock.h"

#include "richtext/ADFBlockStyle.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

ADFBlock::ADFBlock(Layout layout, ADFNode node, QObject *parent)
    : QObject(parent), m_layout(layout), m_node(std::move(node))
{
}

QQmlListProperty<ADFBlock> ADFBlock::children()
{
    return QQmlListProperty<ADFBlock>(this, nullptr, &ADFBlock::countChildren, &ADFBlock::childAt);
}

qsizetype ADFBlock::countChildren(QQmlListProperty<ADFBlock> *list)
{
    return static_cast<ADFBlock *>(list->object)->m_children.size();
}

ADFBlock *ADFBlock::childAt(QQmlListProperty<ADFBlock> *list, qsizetype index)
{
    return static_cast<ADFBlock *>(list->object)->m_children.value(index);
}

int ADFBlock::headingLevel() const
{
    if (m_node.kind() != ADFNode::Kind::Heading)
        return 0;
    return int(std::clamp<qint64>(m_node.level(), -1, 99));
}

QString ADFBlock::panelIcon() const
{
    return ADFBlockStyle::panelIcon(m_node.kind() == ADFNode::Kind::Panel ? m_node.panelType() : QString());
}

QColor ADFBlock::panelColor() const
{
    return ADFBlockStyle::panelColor(m_node.kind() == ADFNode::Kind::Panel ? m_node.panelType() : QString());
}

QString ADFBlock::mediaId() const
{
    return m_node.kind() == ADFNode::Kind::Media ? m_node.id().value_or(QString()) : QString();
}

QVariant ADFBlock::mediaWidth() const
{
    if (m_node.kind() != ADFNode::Kind::Media || !m_node.width())
        return {};
    return m_node.width()->toDouble();
}

QVariant ADFBlock::mediaHeight() const
{
    if (m_node.kind() != ADFNode::Kind::Media || !m_node.height())
        return {};
    return m_node.height()->toDouble();
}

bool ADFBlock::showsText() const
{
    switch (m_layout) {
    case Paragraph:
    case Heading:
    case Text:
    case CodeBlock:
    case Flattened:
        return true;
    default:
        return false;
    }
}

int ADFBlock::listStart() const
{
    if (m_node.kind() != ADFNode::Kind::OrderedList)
        return 1;
    const QJsonValue order = m_node.untypedAttrs().value(QLatin1String("order"));
    if (!order.isDouble())
        return 1;
    const double value = order.toDouble();
    // The last item's number must still be an int.
    const double highest = double(std::numeric_limits<int>::max()) - double(m_children.size());
    if (!std::isfinite(value) || value != std::floor(value) || value < 0 || value > highest)
        return 1;
    return int(value);
}

QQmlListProperty<ADFBlock> ADFBlock::tableCells()
{
    return QQmlListProperty<ADFBlock>(this, nullptr, &ADFBlock::countTableCells, &ADFBlock::tableCellAt);
}

qsizetype ADFBlock::countTableCells(QQmlListProperty<ADFBlock> *list)
{
    return static_cast<ADFBlock *>(list->object)->m_tableCells.size();
}

ADFBlock *ADFBlock::tableCellAt(QQmlListProperty<ADFBlock> *list, qsizetype index)
{
    return static_cast<ADFBlock *>(list->object)->m_tableCells.value(index);
}

namespace {

// A cell's colspan or rowspan as the document wrote it: a whole number from 1
// up to `most`; anything else counts as 1.
int cellSpan(const ADFNode &node, const QString &name, int most)
{
    const QJsonValue value = node.untypedAttrs().value(name);
    const double span = value.toDouble(1);
    if (!std::isfinite(span) || span < 1)
        return 1;
    return int(std::min<double>(std::floor(span), most));
}

} // namespace

void ADFBlock::placeTableCells()
{
    // Wider spans than this are taken as a slip; they would only squeeze
    // every other column to nothing.
    constexpr int mostColumns = 64;
    const int rowCount = int(m_children.size());
    QList<QList<bool>> taken(rowCount); // per row, the columns covered so far
    const auto isTaken = [&](int row, int column) {
        return column < taken.at(row).size() && taken.at(row).at(column);
    };
    const auto take = [&](int row, int column) {
        QList<bool> &columns = taken[row];
        if (columns.size() <= column)
            columns.resize(column + 1, false);
        columns[column] = true;
    };

    m_tableCells.clear();
    int columnCount = 1;
    QList<ADFBlock *> lastOfRow; // each row's last cell
    for (int row = 0; row < rowCount; ++row) {
        ADFBlock *rowBlock = m_children.at(row);
        // Anything but a row (a row too deep to draw) takes a row of its own.
        const QList<ADFBlock *> cells = rowBlock->layout() == TableRow ? rowBlock->childBlocks()
                                                                        : QList<ADFBlock *>{rowBlock};
        int column = 0;
        for (ADFBlock *cell : cells) {
            while (isTaken(row, column))
                ++column;
            const int columns = cellSpan(cell->node(), QStringLiteral("colspan"), mostColumns);
            const int rows = std::min(cellSpan(cell->node(), QStringLiteral("rowspan"), rowCount), rowCount - row);
            if (column + columns > mostColumns)
                break;
            cell->m_gridArea = QRect(column, row, columns, rows);
            for (int r = row; r < row + rows; ++r) {
                for (int c = column; c < column + columns; ++c)
                    take(r, c);
            }
            m_tableCells.append(cell);
            column += columns;
            columnCount = std::max(columnCount, column);
        }
        if (!cells.isEmpty() && m_tableCells.endsWith(cells.last()))
            lastOfRow.append(cells.last());
    }
    // A row with fewer cells than the table has columns: its last cell takes
    // the free columns after it.
    for (ADFBlock *cell : std::as_const(lastOfRow)) {
        QRect area = cell->m_gridArea;
        int end = area.x() + area.width();
        bool free = true;
        for (int r = area.y(); r < area.y() + area.height() && free; ++r) {
            for (int c = end; c < columnCount && free; ++c)
                free = !isTaken(r, c);
        }
        if (free && end < columnCount) {
            area.setWidth(columnCount - area.x());
            cell->m_gridArea = area;
            for (int r = area.y(); r < area.y() + area.height(); ++r) {
                for (int c = end; c < columnCount; ++c)
                    take(r, c);
            }
        }
    }
    m_tableRows = rowCount;
    m_tableColumns = columnCount;
}
