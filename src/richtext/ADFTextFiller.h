#pragma once

#include "richtext/ADFBlock.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <QQuickTextDocument>
class QTextDocument;

// Fills the document of a read-only TextEdit with the formatted text of one
// block (paragraph, heading, text node, code block or a flattened subtree),
// through the cursor API. Rebuilds when the block, the font or a colour
// changes; equal assignments change nothing.
//
//     TextEdit { id: edit; readOnly: true; selectByMouse: true; textFormat: TextEdit.PlainText }
//     ADFTextFiller { block: root.block; target: edit.textDocument; font: edit.font; textColor: ... }
class ADFTextFiller : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(ADFBlock *block READ block WRITE setBlock NOTIFY blockChanged)
    Q_PROPERTY(QQuickTextDocument *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor codeBackground READ codeBackground WRITE setCodeBackground NOTIFY colorsChanged)

public:
    explicit ADFTextFiller(QObject *parent = nullptr);

    ADFBlock *block() const { return m_block; }
    void setBlock(ADFBlock *block);
    QQuickTextDocument *target() const { return m_target; }
    void setTarget(QQuickTextDocument *target);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor &color);
    QColor accentColor() const { return m_accentColor; }
    void setAccentColor(const QColor &color);
    QColor codeBackground() const { return m_codeBackground; }
    void setCodeBackground(const QColor &color);

    void classBegin() override;
    void componentComplete() override;

    // Writes `block` into `document` (cleared first).
    static void fill(QTextDocument *document, const ADFBlock &block, const QFont &bodyFont,
                     const QColor &text, const QColor &link, const QColor &accent, const QColor &codeBackground);

signals:
    void blockChanged();
    void targetChanged();
    void fontChanged();
    void colorsChanged();

private:
    void setColor(QColor &member, const QColor &color);
    void refill();

    QPointer<ADFBlock> m_block;
    QPointer<QQuickTextDocument> m_target;
    QFont m_font;
    QColor m_textColor = Qt::black;
    QColor m_linkColor = QColor(0x1f, 0x6f, 0xeb);
    QColor m_accentColor = QColor(0x1f, 0x6f, 0xeb);
    QColor m_codeBackground = Qt::white;
    bool m_complete = true;
};
