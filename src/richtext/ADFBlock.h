#pragma once

#include "model/ADFNode.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlListProperty>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// One block of a rendered document, as the block views read it: the layout
// its node kind takes, its attributes and its child blocks. Built by
// ADFRenderDocument; immutable afterwards.
class ADFBlock : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by ADFRenderDocument")
    Q_PROPERTY(Layout layout READ layout CONSTANT)
    Q_PROPERTY(QQmlListProperty<ADFBlock> children READ children CONSTANT)
    Q_PROPERTY(int childCount READ childCount CONSTANT)
    Q_PROPERTY(QString caption READ caption CONSTANT)
    Q_PROPERTY(int headingLevel READ headingLevel CONSTANT)
    Q_PROPERTY(QString panelIcon READ panelIcon CONSTANT)
    Q_PROPERTY(QColor panelColor READ panelColor CONSTANT)
    Q_PROPERTY(QString mediaId READ mediaId CONSTANT)
    Q_PROPERTY(QVariant mediaWidth READ mediaWidth CONSTANT)
    Q_PROPERTY(QVariant mediaHeight READ mediaHeight CONSTANT)
    Q_PROPERTY(bool showsText READ showsText CONSTANT)
    // Ordered lists: the number of the first item.
    Q_PROPERTY(int listStart READ listStart CONSTANT)
    // Tables: the cells of every row in order, placed on a grid of
    // tableRows × tableColumns; each cell's gridArea is its first column (x),
    // its row (y) and how many columns and rows it spans.
    Q_PROPERTY(QQmlListProperty<ADFBlock> tableCells READ tableCells CONSTANT)
    Q_PROPERTY(int tableRows READ tableRows CONSTANT)
    Q_PROPERTY(int tableColumns READ tableColumns CONSTANT)
    Q_PROPERTY(QRect gridArea READ gridArea CONSTANT)

public:
    enum Layout {
        Nothing,     // takes no space: empty paragraph, hard break
        Paragraph,   // inline run in the body font
        Heading,     // inline run in the heading font of headingLevel
        Text,        // one text node met as a block
        PlainText,   // caption as plain text (emoji)
        Mention,     // caption in the accent colour
        InlineCard,  // caption is the url
        CodeBlock,   // caption is the upper-cased language (may be empty)
        BulletList,
        OrderedList,
        ListItem,
        Blockquote,
        MediaGroup,  // mediaGroup and mediaSingle
        Media,
        Table,
        TableRow,
        TableHeader,
        TableCell,
        Panel,
        Unknown,     // caption is "[type]"
        Rule,
        Flattened,   // nested too deep: the plain text of the subtree
    };
    Q_ENUM(Layout)

    ADFBlock(Layout layout, ADFNode node, QObject *parent = nullptr);

    Layout layout() const { return m_layout; }
    const ADFNode &node() const { return m_node; }
    QQmlListProperty<ADFBlock> children();
    const QList<ADFBlock *> &childBlocks() const { return m_children; }
    int childCount() const { return int(m_children.size()); }
    QString caption() const { return m_caption; }
    int headingLevel() const;
    QString panelIcon() const;
    QColor panelColor() const;
    QString mediaId() const;
    QVariant mediaWidth() const;
    QVariant mediaHeight() const;
    bool showsText() const;
    // The document's "order" of an ordered list when it is a whole number
    // from 0 up (and leaves room to count the items), else 1.
    int listStart() const;
    QQmlListProperty<ADFBlock> tableCells();
    const QList<ADFBlock *> &tableCellBlocks() const { return m_tableCells; }
    int tableRows() const { return m_tableRows; }
    int tableColumns() const { return m_tableColumns; }
    QRect gridArea() const { return m_gridArea; }

    // The inline nodes of a paragraph or heading, at most this many
    // (the rest was cut by the document's size bound).
    qsizetype inlineLimit() const { return m_inlineLimit; }

    void setCaption(QString caption) { m_caption = std::move(caption); }
    void setInlineLimit(qsizetype limit) { m_inlineLimit = limit; }
    void appendChild(ADFBlock *child) { m_children.append(child); }
    // Places the cells of a table's rows on its grid, honouring each cell's
    // colspan and rowspan.
    void placeTableCells();

private:
    static qsizetype countChildren(QQmlListProperty<ADFBlock> *list);
    static ADFBlock *childAt(QQmlListProperty<ADFBlock> *list, qsizetype index);
    static qsizetype countTableCells(QQmlListProperty<ADFBlock> *list);
    static ADFBlock *tableCellAt(QQmlListProperty<ADFBlock> *list, qsizetype index);

    Layout m_layout;
    ADFNode m_node;
    QString m_caption;
    QList<ADFBlock *> m_children;
    qsizetype m_inlineLimit = -1;
    QList<ADFBlock *> m_tableCells;
    int m_tableRows = 0;
    int m_tableColumns = 0;
    QRect m_gridArea{0, 0, 1, 1};
};
