/*
 * Rewrites a QTextDocument from one ADFBlock whenever an input changes. The setters store through
 * assignChanged and, if the value differed, call refill, which hands the stored values to the
 * static fill. fill clears the document and writes it again according to the block's layout.
 * Between classBegin and componentComplete nothing is written, so the first property assignments
 * from QML end in one fill.
 */
#include "richtext/ADFTextFiller.h"

#include "core/ChangeRule.h"
#include "richtext/ADFBlockStyle.h"
#include "richtext/ADFInlineText.h"

#include <QQuickTextDocument>
#include <QFontInfo>
#include <QTextCursor>
#include <QTextDocument>

ADFTextFiller::ADFTextFiller(QObject *parent) : QObject(parent) {}

void ADFTextFiller::classBegin()
{
    m_complete = false;
}

void ADFTextFiller::componentComplete()
{
    // The flag must be set before the call, because refill returns early while it is false.
    m_complete = true;
    refill();
}

void ADFTextFiller::setBlock(ADFBlock *block)
{
    if (!assignChanged(this, m_block, block, &ADFTextFiller::blockChanged))
        return;
    refill();
}

void ADFTextFiller::setTarget(QQuickTextDocument *target)
{
    if (!assignChanged(this, m_target, target, &ADFTextFiller::targetChanged))
        return;
    refill();
}

void ADFTextFiller::setFont(const QFont &font)
{
    if (!assignChanged(this, m_font, font, &ADFTextFiller::fontChanged))
        return;
    refill();
}

void ADFTextFiller::setColor(QColor &member, const QColor &color)
{
    if (assignChanged(this, member, color, &ADFTextFiller::colorsChanged))
        refill();
}

void ADFTextFiller::setTextColor(const QColor &color) { setColor(m_textColor, color); }
void ADFTextFiller::setLinkColor(const QColor &color) { setColor(m_linkColor, color); }
void ADFTextFiller::setAccentColor(const QColor &color) { setColor(m_accentColor, color); }
void ADFTextFiller::setCodeBackground(const QColor &color) { setColor(m_codeBackground, color); }

void ADFTextFiller::refill()
{
    // m_complete starts as true, so a filler made in C++, without the QML parser calls, fills as
    // soon as it has a target.
    if (!m_complete || !m_target || !m_target->textDocument())
        return;
    QTextDocument *document = m_target->textDocument();
    // A null block empties the target; otherwise the previous block's text would stay on screen.
    if (!m_block) {
        document->clear();
        return;
    }
    fill(document, *m_block, m_font, m_textColor, m_linkColor, m_accentColor, m_codeBackground);
}

void ADFTextFiller::fill(QTextDocument *document, const ADFBlock &block, const QFont &bodyFont, const QColor &text,
                         const QColor &link, const QColor &accent, const QColor &codeBackground)
{
    document->clear();
    QTextCursor cursor(document);
    // The edit block groups the insertions, so the document is laid out once at endEditBlock.
    cursor.beginEditBlock();

    ADFTextStyle style = ADFTextStyle::fromFont(bodyFont);
    style.text = text;
    style.link = link;
    style.accent = accent;
    style.codeBackground = codeBackground;

    const ADFNode &node = block.node();
    switch (block.layout()) {
    case ADFBlock::Paragraph:
        ADFInlineText::appendRun(cursor, node.content(), style, block.inlineLimit());
        break;
    case ADFBlock::Heading:
        // Only the run font changes; style.bodyFont keeps the body size.
        style.font = ADFBlockStyle::headingFont(node.level(), bodyFont);
        ADFInlineText::appendRun(cursor, node.content(), style, block.inlineLimit());
        break;
    case ADFBlock::Text:
        ADFInlineText::appendStyledText(cursor, node.text().value_or(QString()), node.marks(), style);
        break;
    case ADFBlock::CodeBlock: {
        QString code;
        for (const ADFNode &child : node.content())
            child.appendPlainText(code);
        QFont mono = style.monospaceFont;
        // A font sized in pixels reports a point size of -1; QFontInfo then supplies the resolved
        // one.
        mono.setPointSizeF(bodyFont.pointSizeF() > 0 ? bodyFont.pointSizeF() : QFontInfo(bodyFont).pointSizeF());
        ADFInlineText::appendPlain(cursor, code, mono, text);
        break;
    }
    case ADFBlock::Flattened:
        ADFInlineText::appendPlain(cursor, block.caption(), bodyFont, text);
        break;
    // Other layouts leave the document empty, as cleared above.
    default:
        break;
    }
    cursor.endEditBlock();
}
