#include "richtext/ADFBlock.h"

#include "richtext/ADFBlockStyle.h"

#include <algorithm>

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
