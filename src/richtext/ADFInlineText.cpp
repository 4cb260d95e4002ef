#include "richtext/ADFInlineText.h"

#include "richtext/ADFColor.h"
#include "richtext/ADFLinks.h"

#include <cmath>

#include <QDateTime>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QTimeZone>
#include <QUrl>

namespace ADFInlineText {

namespace {

// The address of a link that is drawn as one: a non-empty, strictly valid
// web or mail address. Other links (javascript:, file:, an href that does
// not parse) never open, and are drawn as the text they hold.
std::optional<QUrl> linkUrl(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !ADFLinks::drawsAsLink(url))
        return std::nullopt;
    return url;
}

void setAnchor(QTextCharFormat &format, const QUrl &url)
{
    format.setAnchor(true);
    format.setAnchorHref(url.toString(QUrl::FullyEncoded));
}

qreal pointSizeOf(const QFont &font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    return QFontInfo(font).pointSizeF();
}

// A member of an unknown node's attributes.
std::optional<AnyCodableValue> attribute(const ADFNode &node, const QString &key)
{
    if (!node.attrs())
        return std::nullopt;
    const auto found = node.attrs()->constFind(key);
    if (found == node.attrs()->constEnd())
        return std::nullopt;
    return *found;
}

// Milliseconds since the epoch, written as a number or as a text of digits.
std::optional<qint64> milliseconds(const AnyCodableValue &value)
{
    if (value.isInt())
        return value.toInt();
    if (value.isDouble()) {
        const double ms = value.toDouble();
        // Ten thousand years either way; beyond that it is no date.
        if (!std::isfinite(ms) || std::abs(ms) > 3.2e14)
            return std::nullopt;
        return qint64(ms);
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 ms = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return ms;
    }
    return std::nullopt;
}

// The day a date node names: its timestamp is midnight UTC of that day.
std::optional<QDate> dateOf(const ADFNode &node)
{
    const std::optional<AnyCodableValue> timestamp = attribute(node, QStringLiteral("timestamp"));
    if (!timestamp)
        return std::nullopt;
    const std::optional<qint64> ms = milliseconds(*timestamp);
    if (!ms)
        return std::nullopt;
    const QDate day = QDateTime::fromMSecsSinceEpoch(*ms, QTimeZone::utc()).date();
    if (!day.isValid())
        return std::nullopt;
    return day;
}

// The hue of a status lozenge by its colour name; grey for any other.
QColor statusHue(const QString &name)
{
    if (name == QLatin1String("purple"))
        return QColor(0x83, 0x70, 0xdb);
    if (name == QLatin1String("blue"))
        return QColor(0x3d, 0x84, 0xf5);
    if (name == QLatin1String("red"))
        return QColor(0xef, 0x5c, 0x48);
    if (name == QLatin1String("yellow"))
        return QColor(0xf5, 0xa6, 0x23);
    if (name == QLatin1String("green"))
        return QColor(0x2a, 0xb5, 0x7d);
    return QColor(0x8f, 0x99, 0xa8);
}

// A status: its text in capitals, small and bold, on a tint of its colour,
// with a little room either side.
void appendStatus(QTextCursor &cursor, const ADFNode &node, const ADFTextStyle &style)
{
    const std::optional<AnyCodableValue> text = attribute(node, QStringLiteral("text"));
    if (!text || !text->isString() || text->toString().trimmed().isEmpty())
        return;
    const std::optional<AnyCodableValue> colour = attribute(node, QStringLiteral("color"));
    QColor tint = statusHue(colour ? colour->toString() : QString());
    tint.setAlphaF(0.3f);
    QFont font = style.font;
    font.setPointSizeF(pointSizeOf(style.font) * 0.8);
    font.setBold(true);
    font.setCapitalization(QFont::AllUppercase);
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(style.text);
    format.setBackground(tint);
    format.setProperty(statusProperty, true);
    const QString room(QChar(0x202F)); // narrow no-break space
    cursor.insertText(room + text->toString() + room, format);
}

} // namespace

QTextCharFormat linkFormat(QTextCharFormat base, const QUrl &url, const ADFTextStyle &style)
{
    setAnchor(base, url);
    base.setForeground(style.link);
    base.setFontUnderline(true);
    return base;
}

QTextCharFormat formatForMarks(const QList<ADFMark> &marks, const ADFTextStyle &style)
{
    QTextCharFormat format;
    format.setForeground(style.text);
    bool bold = style.font.bold();
    bool italic = style.font.italic();
    QFont font = style.font;
    std::optional<qreal> baselineShift;
    bool underline = false;
    bool strike = false;

    for (const ADFMark &mark : marks) {
        switch (mark.kind()) {
        case ADFMark::Kind::Strong:
            bold = true;
            break;
        case ADFMark::Kind::Em:
            italic = true;
            break;
        case ADFMark::Kind::Code: {
            font = style.monospaceFont;
            font.setPointSizeF(pointSizeOf(style.bodyFont));
            font.setWeight(QFont::Normal);
            font.setItalic(false);
            format.setBackground(style.codeBackground);
            break;
        }
        case ADFMark::Kind::Strike:
            strike = true;
            break;
        case ADFMark::Kind::Underline:
            underline = true;
            break;
        case ADFMark::Kind::Link:
            if (const std::optional<QUrl> url = linkUrl(mark.href())) {
                setAnchor(format, *url);
                format.setForeground(style.link);
                underline = true;
            }
            break;
        case ADFMark::Kind::TextColor:
            if (const std::optional<QColor> color = ADFColor::fromHex(mark.color()))
                format.setForeground(*color);
            break;
        case ADFMark::Kind::SubSup:
            baselineShift = mark.subsupType() == QLatin1String("sub") ? subscriptShift : superscriptShift;
            font = style.bodyFont;
            // Qt draws sub- and superscript runs at 2/3 of their format's size.
            font.setPointSizeF(pointSizeOf(style.font) * subSupScale * 1.5);
            font.setWeight(QFont::Normal);
            font.setItalic(false);
            break;
        case ADFMark::Kind::Unknown:
            break;
        }
    }

    font.setBold(bold);
    font.setItalic(italic);
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setFontUnderline(underline);
    format.setFontStrikeOut(strike);
    if (baselineShift) {
        // The shift is a percentage of the drawn run's height.
        QFont drawn = font;
        drawn.setPointSizeF(font.pointSizeF() * 2.0 / 3.0);
        const qreal height = QFontMetricsF(drawn).height();
        if (height > 0) {
            const qreal percent = qAbs(*baselineShift) / height * 100.0;
            if (*baselineShift < 0) {
                format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
                format.setSubScriptBaseline(percent);
            } else {
                format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                format.setSuperScriptBaseline(percent);
            }
        }
    }
    return format;
}

void appendStyledText(QTextCursor &cursor, const QString &text, const QList<ADFMark> &marks,
                      const ADFTextStyle &style)
{
    const QTextCharFormat format = formatForMarks(marks, style);
    if (format.isAnchor()) {
        cursor.insertText(text, format);
        return;
    }
    qsizetype done = 0;
    for (const ADFLinks::Match &match : ADFLinks::detect(text)) {
        if (match.start > done)
            cursor.insertText(text.mid(done, match.start - done), format);
        cursor.insertText(text.mid(match.start, match.length), linkFormat(format, match.url, style));
        done = match.start + match.length;
    }
    if (done < text.size())
        cursor.insertText(text.mid(done), format);
}

void appendPlain(QTextCursor &cursor, const QString &text, const QFont &font, const QColor &color)
{
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(color);
    cursor.insertText(text, format);
}

void appendInlineNode(QTextCursor &cursor, const ADFNode &node, const ADFTextStyle &style)
{
    switch (node.kind()) {
    case ADFNode::Kind::Text:
        appendStyledText(cursor, node.text().value_or(QString()), node.marks(), style);
        break;
    case ADFNode::Kind::Emoji:
        appendPlain(cursor, node.text().value_or(QString()), style.font, style.text);
        break;
    case ADFNode::Kind::Mention:
        appendPlain(cursor, node.text().value_or(QString()), style.font, style.accent);
        break;
    case ADFNode::Kind::InlineCard: {
        QTextCharFormat format;
        format.setFont(style.font, QTextCharFormat::FontPropertiesAll);
        format.setForeground(style.text);
        if (const std::optional<QUrl> url = linkUrl(node.url()))
            format = linkFormat(format, *url, style);
        cursor.insertText(node.url(), format);
        break;
    }
    case ADFNode::Kind::HardBreak:
        appendPlain(cursor, QString(QChar::LineSeparator), style.font, style.text);
        break;
    case ADFNode::Kind::Unknown:
        // Inline nodes that hold what the user wrote; other unknown nodes add nothing.
        if (node.typeName() == QLatin1String("date")) {
            if (const std::optional<QDate> day = dateOf(node))
                appendPlain(cursor, QLocale().toString(*day, QLocale::ShortFormat), style.font, style.text);
        } else if (node.typeName() == QLatin1String("status")) {
            appendStatus(cursor, node, style);
        }
        break;
    default:
        break;
    }
}

void appendRun(QTextCursor &cursor, const QList<ADFNode> &nodes, const ADFTextStyle &style, qsizetype limit)
{
    qsizetype count = 0;
    for (const ADFNode &node : nodes) {
        if (limit >= 0 && count++ >= limit)
            break;
        appendInlineNode(cursor, node, style);
    }
}

} // namespace ADFInlineText
