#pragma once

#include "model/ADFNode.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlListProperty>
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

    // The inline nodes of a paragraph or heading, at most this many
    // (the rest was cut by the document's size bound).
    qsizetype inlineLimit() const { return m_inlineLimit; }

    void setCaption(QString caption) { m_caption = std::move(caption); }
    void setInlineLimit(qsizetype limit) { m_inlineLimit = limit; }
    void appendChild(ADFBlock *child) { m_children.append(child); }

private:
    static qsizetype countChildren(QQmlListProperty<ADFBlock> *list);
    static ADFBlock *childAt(QQmlListProperty<ADFBlock> *list, qsizetype index);

    Layout m_layout;
    ADFNode m_node;
    QString m_caption;
    QList<ADFBlock *> m_children;
    qsizetype m_inlineLimit = -1;
};
