#include "richtext/ADFRenderDocument.h"

#include <utility>

ADFRenderDocument::ADFRenderDocument(QObject *parent) : QObject(parent) {}

ADFRenderDocument::ADFRenderDocument(std::optional<ADFDocument> document, QObject *parent) : QObject(parent)
{
    m_document = std::move(document);
    rebuild();
}

ADFRenderDocument::~ADFRenderDocument()
{
    // Views that showed this document let go of it now and go by deferred
    // deletion: the blocks they read go after them.
    if (m_tree) {
        m_tree->setParent(nullptr);
        m_tree->deleteLater();
    }
}

void ADFRenderDocument::setDocument(std::optional<ADFDocument> document)
{
    if (m_document == document)
        return;
    m_document = std::move(document);
    QObject *previous = std::exchange(m_tree, nullptr);
    rebuild();
    emit documentChanged();
    // The views have let go of the old blocks now (their delegates go before
    // the blocks do); deleting them earlier would leave live bindings that
    // read destroyed blocks.
    if (previous)
        previous->deleteLater();
}

QQmlListProperty<ADFBlock> ADFRenderDocument::blocks()
{
    return QQmlListProperty<ADFBlock>(this, nullptr, &ADFRenderDocument::countBlocks, &ADFRenderDocument::blockAt);
}

qsizetype ADFRenderDocument::countBlocks(QQmlListProperty<ADFBlock> *list)
{
    return static_cast<ADFRenderDocument *>(list->object)->m_blocks.size();
}

ADFBlock *ADFRenderDocument::blockAt(QQmlListProperty<ADFBlock> *list, qsizetype index)
{
    return static_cast<ADFRenderDocument *>(list->object)->m_blocks.value(index);
}

void ADFRenderDocument::rebuild()
{
    m_tree = new QObject(this);
    m_blocks.clear();
    m_truncated = false;
    m_budget = maxItems;
    if (!m_document)
        return;
    for (const ADFNode &node : m_document->content) {
        ADFBlock *block = build(node, 0, m_tree);
        if (!block)
            break;
        m_blocks.append(block);
    }
}

namespace {

ADFBlock::Layout layoutOf(const ADFNode &node)
{
    using K = ADFNode::Kind;
    switch (node.kind()) {
    case K::Paragraph:
        return node.content().isEmpty() ? ADFBlock::Nothing : ADFBlock::Paragraph;
    case K::Heading:
        return ADFBlock::Heading;
    case K::BulletList:
        return ADFBlock::BulletList;
    case K::OrderedList:
        return ADFBlock::OrderedList;
    case K::ListItem:
        return ADFBlock::ListItem;
    case K::CodeBlock:
        return ADFBlock::CodeBlock;
    case K::Blockquote:
        return ADFBlock::Blockquote;
    case K::MediaGroup:
    case K::MediaSingle:
        return ADFBlock::MediaGroup;
    case K::Media:
        return ADFBlock::Media;
    case K::Text:
        return ADFBlock::Text;
    case K::Emoji:
        return ADFBlock::PlainText;
    case K::Mention:
        return ADFBlock::Mention;
    case K::InlineCard:
        return ADFBlock::InlineCard;
    case K::Table:
        return ADFBlock::Table;
    case K::TableRow:
        return ADFBlock::TableRow;
    case K::TableHeader:
        return ADFBlock::TableHeader;
    case K::TableCell:
        return ADFBlock::TableCell;
    case K::Panel:
        return ADFBlock::Panel;
    case K::Unknown:
        return ADFBlock::Unknown;
    case K::Rule:
        return ADFBlock::Rule;
    case K::HardBreak:
        return ADFBlock::Nothing;
    }
    return ADFBlock::Nothing;
}

bool hasChildBlocks(ADFBlock::Layout layout)
{
    switch (layout) {
    case ADFBlock::BulletList:
    case ADFBlock::OrderedList:
    case ADFBlock::ListItem:
    case ADFBlock::Blockquote:
    case ADFBlock::MediaGroup:
    case ADFBlock::Table:
    case ADFBlock::TableRow:
    case ADFBlock::TableHeader:
    case ADFBlock::TableCell:
    case ADFBlock::Panel:
    case ADFBlock::Unknown:
        return true;
    default:
        return false;
    }
}

} // namespace

ADFBlock *ADFRenderDocument::build(const ADFNode &node, int depth, QObject *parent)
{
    if (m_budget <= 0) {
        m_truncated = true;
        return nullptr;
    }
    --m_budget;

    ADFBlock::Layout layout = layoutOf(node);
    if (depth >= maxDepth && hasChildBlocks(layout)) {
        // Too deep to nest further: the subtree's text, in one block.
        auto *flat = new ADFBlock(ADFBlock::Flattened, node, parent);
        flat->setCaption(node.plainText());
        return flat;
    }

    auto *block = new ADFBlock(layout, node, parent);
    switch (layout) {
    case ADFBlock::PlainText:
        block->setCaption(node.text() ? *node.text() : QLatin1Char(':') + node.shortName() + QLatin1Char(':'));
        break;
    case ADFBlock::Mention:
        block->setCaption(node.text().value_or(QString()));
        break;
    case ADFBlock::InlineCard:
        block->setCaption(node.url());
        break;
    case ADFBlock::CodeBlock:
        block->setCaption(node.language().value_or(QString()).toUpper());
        break;
    case ADFBlock::Unknown:
        block->setCaption(QLatin1Char('[') + node.typeName() + QLatin1Char(']'));
        break;
    case ADFBlock::Paragraph:
    case ADFBlock::Heading: {
        const qsizetype inlineCount = node.content().size();
        if (inlineCount > m_budget) {
            block->setInlineLimit(m_budget);
            m_truncated = true;
        }
        m_budget -= std::min(inlineCount, m_budget);
        break;
    }
    default:
        break;
    }

    if (hasChildBlocks(layout))
        buildChildren(block, node.content(), depth + 1);
    if (layout == ADFBlock::Table)
        block->placeTableCells();
    return block;
}

void ADFRenderDocument::buildChildren(ADFBlock *block, const QList<ADFNode> &children, int depth)
{
    for (const ADFNode &child : children) {
        ADFBlock *childBlock = build(child, depth, block);
        if (!childBlock)
            return;
        block->appendChild(childBlock);
    }
}
