#pragma once

#include "model/ADFMark.h"
#include "model/ADFNode.h"
#include "richtext/ADFTextStyle.h"

#include <QList>
#include <QTextCharFormat>
#include <QTextCursor>

// Builds the formatted text of a paragraph, a heading or a text node into a
// QTextDocument through a cursor. Text from the document is inserted as
// characters only (never parsed as markup); links to web and mail addresses
// become anchors whose activation the view hands to ADFLinks::open, and
// every other link is drawn as plain text.
namespace ADFInlineText {

// The character format of a text with its marks, applied in the order
// listed: strong and em add bold and italic to the base font; code switches
// to the monospace font at the body size on a half-transparent background;
// strike and underline draw their lines; link (with a web or mail href)
// makes an anchor drawn in the link colour, underlined (any other href
// changes nothing); textColor sets
// a valid colour; subsup shifts the baseline (4 down for "sub", 6 up
// otherwise) at 0.75 of the base size. A later mark overrides an earlier one
// for the same attribute. Unknown marks are ignored.
QTextCharFormat formatForMarks(const QList<ADFMark> &marks, const ADFTextStyle &style);

// Appends a text with its marks; without a link mark, addresses found in the
// text become links.
void appendStyledText(QTextCursor &cursor, const QString &text, const QList<ADFMark> &marks,
                      const ADFTextStyle &style);

// Appends one inline node: text, emoji (its text, nothing without one),
// mention (accent colour), inline card (its url, linked when it is a web or
// mail address), hard break (a line break), a date (its day, from the
// timestamp in milliseconds, in the locale's short date format) and a status
// (its text as a small lozenge tinted by its colour; its characters carry
// statusProperty). Other nodes add nothing.
void appendInlineNode(QTextCursor &cursor, const ADFNode &node, const ADFTextStyle &style);

// Appends each node in order, at most `limit` of them.
void appendRun(QTextCursor &cursor, const QList<ADFNode> &nodes, const ADFTextStyle &style,
               qsizetype limit = -1);

// Appends `text` in the base font and colour (code blocks): no marks, no
// link detection.
void appendPlain(QTextCursor &cursor, const QString &text, const QFont &font, const QColor &color);

// The format that turns a range into a link to `url`, on top of `base`.
QTextCharFormat linkFormat(QTextCharFormat base, const QUrl &url, const ADFTextStyle &style);

// The character format property set on a status lozenge's characters.
constexpr int statusProperty = QTextFormat::UserProperty + 1;

// Baseline shift of sub- and superscript runs, in logical pixels.
constexpr qreal subscriptShift = -4.0;
constexpr qreal superscriptShift = 6.0;
constexpr qreal subSupScale = 0.75;

} // namespace ADFInlineText
