#include "board/IssueCardLayout.h"

#include "board/BoardPresentation.h"
#include "core/PictureSymbols.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal padding = 10;
constexpr qreal rowSpacing = 6;

// One line of text as a text item measures it: its natural width, its
// height (whole pixels) and its ascent.
struct Measure
{
    qreal width = 0;
    qreal height = 0;
    qreal ascent = 0;
};

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

Measure measure(const QString &text, const QFont &font)
{
    QTextLayout layout(oneLine(text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    Measure m;
    if (line.isValid()) {
        line.setLineWidth(1e6);
        m = {line.naturalTextWidth(), line.height(), line.ascent()};
    }
    layout.endLayout();
    return m;
}

// The offset that centres a part of size `inner` in one of size `outer`, as
// an item anchored to its parent's centre sits: an odd whole size has its
// centre half a pixel further on.
qreal centreOffset(qreal outer, qreal inner)
{
    const auto centre = [](qreal size) { return int(size) % 2 ? (size + 1) / 2 : size / 2; };
    return centre(outer) - centre(inner);
}

// A part's top-left corner centred on a row of this height, on a whole pixel.
qreal centredIn(qreal rowHeight, qreal height)
{
    return std::round((rowHeight - std::ceil(height)) / 2);
}

struct Builder
{
    IssueCardLayout::Input in;
    QList<IssueCardLayout::Piece> pieces;
    QList<std::pair<IssueCardLayout::Part, QRectF>> parts;
    const QList<QFont> *fonts = nullptr;
    // Sizes at the board's text scale.
    int px10 = 0, px11 = 0, px13 = 0, px14 = 0;
    int avatarSize = 0;
    // The fix-version and epic symbols are as large as the small text.
    qreal symbolSize = 0;
    qreal width = 0; // the rows' width
    qreal left = padding;
    qreal y = padding;
    bool firstRow = true;

    const QFont &font(IssueCardLayout::Font f) const { return fonts->at(int(f)); }

    // The next row of the card, under the rows before it.
    QRectF nextRow(IssueCardLayout::Part part, qreal height)
    {
        if (!firstRow)
            y += rowSpacing;
        firstRow = false;
        const QRectF row(left, y, width, height);
        parts.append({part, row});
        y += height;
        return row;
    }

    // A new piece of the card, at the end of the drawing order.
    IssueCardLayout::Piece &add(IssueCardLayout::Kind kind, IssueCardLayout::Part part, const QRectF &rect)
    {
        IssueCardLayout::Piece &piece = pieces.emplace_back();
        piece.kind = kind;
        piece.part = part;
        piece.rect = rect;
        return piece;
    }

    void text(IssueCardLayout::Part part, const QString &text, IssueCardLayout::Font f, QPointF at, const Measure &m,
              IssueCardLayout::Color color, qreal maxWidth = -1)
    {
        // A text given a width is as wide as that and cut to fit it.
        const qreal width = maxWidth >= 0 ? maxWidth : m.width;
        IssueCardLayout::Piece &piece = add(IssueCardLayout::Kind::Text, part, QRectF(at, QSizeF(width, m.height)));
        piece.font = f;
        piece.color = color;
        piece.baseline = m.ascent;
        QString shown = oneLine(text);
        if (maxWidth >= 0 && m.width > maxWidth) {
            shown = QFontMetricsF(font(f)).elidedText(shown, Qt::ElideRight, maxWidth);
            piece.elided = true;
        }
        if (const qsizetype cut = shown.indexOf(QChar::LineSeparator); cut >= 0)
            shown = shown.left(cut);
        piece.text = shown;
    }

    void fill(IssueCardLayout::Part part, const QRectF &rect, qreal radius, IssueCardLayout::Color color,
              const QString &unlessLoaded = QString())
    {
        IssueCardLayout::Piece &piece = add(IssueCardLayout::Kind::Fill, part, rect);
        piece.radius = radius;
        piece.color = color;
        piece.url = unlessLoaded;
    }

    void symbol(IssueCardLayout::Part part, const QString &name, const QRectF &rect, IssueCardLayout::Color color,
                const QString &unlessLoaded = QString())
    {
        IssueCardLayout::Piece &piece = add(IssueCardLayout::Kind::Symbol, part, rect);
        piece.text = name;
        piece.color = color;
        piece.url = unlessLoaded;
    }

    void picture(IssueCardLayout::Part part, const QString &url, const QRectF &rect, bool round)
    {
        if (url.isEmpty())
            return;
        IssueCardLayout::Piece &piece = add(IssueCardLayout::Kind::Picture, part, rect);
        piece.url = url;
        piece.round = round;
    }
};

using Part = IssueCardLayout::Part;
using Font = IssueCardLayout::Font;
using Tone = IssueCardLayout::Tone;
using Color = IssueCardLayout::Color;
using Piece = IssueCardLayout::Piece;
using CardLayoutKind = IssueCardLayout::Kind;

Color board(const QString &name, qreal alpha = 1.0) { return {Tone::Board, name, alpha}; }
Color symbolColor(const QString &name) { return {Tone::Symbol, name, 1.0}; }
const Color textTone{Tone::Text, {}, 1.0};
const Color secondary{Tone::Secondary, {}, 1.0};

int scaled(qreal n, qreal scale) { return std::max(1, int(std::round(n * scale))); }

// Header: the type's picture, the key, the priority's picture at the right.
void layHeader(Builder &b)
{
    const BoardCard &card = b.in.card;
    const qreal width = b.width;
    const qreal left = b.left;
    const BoardCardDisplay &display = b.in.display;
    const int px14 = b.px14;
    const bool showType = display.shows(CardField::IssueType);
    const bool showPriority = display.shows(CardField::Priority) && card.hasPriority;
    const Measure key = measure(card.key, b.font(Font::Key));
    const qreal height = std::max({showType ? qreal(px14) : 0, std::ceil(key.height), showPriority ? qreal(px14) : 0});
    const QRectF row = b.nextRow(Part::Header, height);
    const auto picture = [&](Part part, qreal x, const QString &url, const PictureSymbols::Symbol &fallback) {
        const QRectF box(x, row.y() + centredIn(height, px14), px14, px14);
        b.parts.append({part, box});
        const qreal side = px14 * 0.8;
        const qreal inset = centreOffset(px14, side);
        b.symbol(part, fallback.name, QRectF(box.x() + inset, box.y() + inset, side, side), symbolColor(fallback.color), url);
        b.picture(part, url, box, false);
    };
    if (showType) {
        picture(Part::IssueType, left, card.issueTypeIconUrl,
                PictureSymbols::issueTypeSymbol(card.hasIssueType ? std::optional(card.issueTypeName) : std::nullopt));
    }
    b.text(Part::Header, card.key, Font::Key, QPointF(left + (showType ? px14 + 6 : 0), row.y() + centredIn(height, key.height)),
           key, secondary);
    if (showPriority) {
        picture(Part::Priority, left + width - px14, card.priorityIconUrl,
                PictureSymbols::prioritySymbol(std::optional(card.priorityName)));
    }
}

// Summary: wrapped, at most two lines, the second cut with an ellipsis.
void laySummary(Builder &b)
{
    const BoardCard &card = b.in.card;
    const qreal width = b.width;
    const qreal left = b.left;
    const QFont &font = b.font(Font::Summary);
    const QString text = oneLine(card.summary);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    struct Line
    {
        QString text;
        int start;
        qreal height;
        qreal ascent;
        bool elided;
    };
    QList<Line> lines;
    qreal height = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == 2) {
            // More than two lines: the second takes the rest, cut to fit.
            Line &last = lines.last();
            const QFontMetricsF metrics(font);
            QString rest = text.mid(last.start);
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            if (metrics.horizontalAdvance(rest) <= width) {
                // Cut by line breaks only: the line still ends in an ellipsis.
                QString shown = last.text;
                if (shown.endsWith(QChar::LineSeparator))
                    shown.chop(1);
                rest = shown + QChar(0x2026);
            }
            last.text = metrics.elidedText(rest, Qt::ElideRight, width);
            // The cut line does not end in a space before its ellipsis.
            if (last.text.endsWith(QChar(0x2026))) {
                QString kept = last.text.chopped(1);
                while (kept.endsWith(QLatin1Char(' ')))
                    kept.chop(1);
                last.text = kept + QChar(0x2026);
            }
            last.elided = true;
            break;
        }
        lines.append({text.mid(line.textStart(), line.textLength()), line.textStart(), line.height(), line.ascent(), false});
        height += line.height();
    }
    layout.endLayout();
    const QRectF row = b.nextRow(Part::Summary, height);
    qreal lineY = row.y();
    for (const Line &line : std::as_const(lines)) {
        QString shown = line.text;
        if (shown.endsWith(QChar::LineSeparator))
            shown.chop(1);
        Piece &piece = b.add(CardLayoutKind::Text, Part::Summary, QRectF(left, lineY, width, line.height));
        piece.font = Font::Summary;
        piece.color = textTone;
        piece.text = shown;
        piece.baseline = line.ascent;
        piece.elided = line.elided;
        lineY += line.height;
    }
}

// Labels: up to three chips and "+N", flowing onto more lines as needed.
void layLabels(Builder &b)
{
    const BoardCard &card = b.in.card;
    const qreal width = b.width;
    if (card.labels.isEmpty())
        return;
    const QFont &font = b.font(Font::Small);
    struct Item
    {
        QString text;
        Measure m;
        qreal w, h;
        bool chip;
    };
    QList<Item> items;
    for (const QString &label : card.labels.mid(0, 3)) {
        const Measure m = measure(label, font);
        items.append({label, m, m.width + 12, m.height + 4, true});
    }
    if (card.labels.size() > 3) {
        const QString more = QStringLiteral("+%1").arg(card.labels.size() - 3);
        const Measure m = measure(more, font);
        items.append({more, m, m.width, m.height, false});
    }
    // The flow's places first, then the row under the rows before it.
    QList<QPointF> places;
    qreal x = 0, lineY = 0, lineHeight = 0;
    for (const Item &item : std::as_const(items)) {
        if (x != 0 && x + item.w > width) {
            x = 0;
            lineY += lineHeight + 4;
            lineHeight = 0;
        }
        places.append(QPointF(x, lineY));
        x += item.w + 4;
        lineHeight = std::max(lineHeight, item.h);
    }
    const QRectF row = b.nextRow(Part::Labels, lineY + lineHeight);
    const Color purple = board(QStringLiteral("purple"));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item &item = items.at(i);
        const QPointF at = row.topLeft() + places.at(i);
        if (item.chip) {
            b.fill(Part::Labels, QRectF(at, QSizeF(item.w, item.h)), 4, board(QStringLiteral("purple"), 0.15));
            b.text(Part::Labels, item.text, Font::Small,
                   at + QPointF(centreOffset(item.w, item.m.width), centreOffset(item.h, item.m.height)),
                   item.m, purple);
        } else {
            b.text(Part::Labels, item.text, Font::Small, at, item.m, secondary);
        }
    }
}

// Fix versions: the tag symbol and the names on one line.
void layFixVersions(Builder &b)
{
    const BoardCard &card = b.in.card;
    const qreal width = b.width;
    const qreal left = b.left;
    const qreal symbolSize = b.symbolSize;
    if (card.fixVersions.isEmpty())
        return;
    const Measure m = measure(card.fixVersions, b.font(Font::Small));
    const qreal height = std::max(symbolSize, std::ceil(m.height));
    const QRectF row = b.nextRow(Part::FixVersion, height);
    b.symbol(Part::FixVersion, QStringLiteral("tag"), QRectF(left, row.y() + centredIn(height, symbolSize), symbolSize, symbolSize),
             secondary);
    const qreal x = symbolSize + 4;
    b.text(Part::FixVersion, card.fixVersions, Font::Small, QPointF(left + x, row.y() + centredIn(height, m.height)), m,
           secondary, std::max<qreal>(0, width - x));
}

// Epic: a chip with the bolt, the key and the name, as wide as it needs
// up to the row's width (the name is cut).
void layEpic(Builder &b)
{
    const BoardCard &card = b.in.card;
    const qreal width = b.width;
    const qreal left = b.left;
    const qreal symbolSize = b.symbolSize;
    if (!card.hasEpic)
        return;
    const bool hasKey = !card.epicKey.isEmpty();
    const bool hasName = !card.epicName.isEmpty();
    const Measure key = measure(card.epicKey, b.font(Font::SmallMedium));
    const Measure name = measure(card.epicName, b.font(Font::Small));
    const qreal rowWidth = symbolSize + (hasKey ? 4 + std::ceil(key.width) : 0) + (hasName ? 4 + std::ceil(name.width) : 0);
    const qreal chipWidth = std::min(rowWidth + 12, width);
    const qreal chipHeight = std::max({symbolSize, hasKey ? std::ceil(key.height) : 0, hasName ? std::ceil(name.height) : 0}) + 4;
    const QRectF row = b.nextRow(Part::Epic, chipHeight);
    b.parts.last().second.setWidth(chipWidth);
    const Color epic = board(card.epicColor);
    b.fill(Part::Epic, QRectF(left, row.y(), chipWidth, chipHeight), 4, board(card.epicColor, 0.1));
    b.symbol(Part::Epic, QStringLiteral("bolt.fill"), QRectF(left + 6, row.y() + centredIn(chipHeight, symbolSize), symbolSize, symbolSize),
             epic);
    const qreal keyX = 6 + symbolSize + 4;
    if (hasKey)
        b.text(Part::Epic, card.epicKey, Font::SmallMedium, QPointF(left + keyX, row.y() + centredIn(chipHeight, key.height)), key, epic);
    if (hasName) {
        const qreal nameX = hasKey ? keyX + std::ceil(key.width) + 4 : keyX;
        const qreal nameWidth = std::max<qreal>(0, std::min(std::ceil(name.width), chipWidth - 6 - nameX));
        b.text(Part::Epic, card.epicName, Font::Small,
               QPointF(left + nameX, row.y() + centredIn(chipHeight, name.height)), name, secondary, nameWidth);
    }
}

// Extra fields, one "Name : value" row each: the name as wide as its
// text but at most half the row, the colon right after it, a person's
// picture, and the value (or the flag's symbol) in the rest.
void layExtraFields(Builder &b)
{
    const BoardCard &card = b.in.card;
    const qreal width = b.width;
    const qreal left = b.left;
    const BoardCardDisplay &display = b.in.display;
    const int px10 = b.px10;
    if (display.extraFieldIds.isEmpty() || card.extraFields.isEmpty())
        return;
    const QFont &font = b.font(Font::Small);
    const Measure colon = measure(QStringLiteral(":"), font);
    struct Row
    {
        qreal height;
        Measure name, value;
    };
    QList<Row> rows;
    qreal total = 0;
    for (const BoardCardField &field : card.extraFields) {
        const bool avatar = field.isUser() && !field.avatarUrl.isEmpty();
        Row r{0, measure(field.name, font), field.isFlag() ? Measure{} : measure(field.text, font)};
        r.height = std::max({std::ceil(r.name.height), avatar ? 14.0 : 0.0, field.isFlag() ? 0.0 : std::ceil(r.value.height),
                             field.isFlag() ? qreal(px10) : 0.0});
        total += r.height + (rows.isEmpty() ? 0 : 4);
        rows.append(r);
    }
    const QRectF block = b.nextRow(Part::ExtraFields, total);
    qreal rowY = block.y();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const BoardCardField &field = card.extraFields.at(i);
        const Row &r = rows.at(i);
        const bool avatar = field.isUser() && !field.avatarUrl.isEmpty();
        const qreal nameWidth = std::min(std::ceil(r.name.width), std::floor(width / 2));
        const qreal nameY = rowY + centredIn(r.height, r.name.height);
        b.text(Part::ExtraFields, field.name, Font::Small, QPointF(left, nameY), r.name, secondary, nameWidth);
        const qreal colonX = nameWidth + 4;
        b.text(Part::ExtraFields, QStringLiteral(":"), Font::Small, QPointF(left + colonX, nameY), colon, secondary);
        qreal valueX = colonX + std::ceil(colon.width) + 4;
        if (avatar) {
            const QRectF box(left + valueX, rowY + std::round((r.height - 14) / 2), 14, 14);
            b.parts.append({Part::FieldAvatar, box});
            b.fill(Part::FieldAvatar, box, 7, {Tone::Gray, {}, 0.3}, field.avatarUrl);
            b.picture(Part::FieldAvatar, field.avatarUrl, box, true);
            valueX += 14 + 4;
        }
        if (field.isFlag()) {
            b.symbol(Part::ExtraFields, field.flag ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                     QRectF(left + valueX, rowY + std::round((r.height - px10) / 2), px10, px10),
                     field.flag ? board(QStringLiteral("green")) : secondary);
        } else {
            b.text(Part::ExtraFields, field.text, Font::Small, QPointF(left + valueX, rowY + centredIn(r.height, r.value.height)),
                   r.value, textTone, std::max<qreal>(0, width - valueX));
        }
        rowY += r.height + 4;
    }
}

// Bottom: story points, the due date in its tone, the assignee at the right.
void layBottom(Builder &b)
{
    const BoardCard &card = b.in.card;
    const qreal width = b.width;
    const qreal left = b.left;
    const BoardCardDisplay &display = b.in.display;
    const int avatarSize = b.avatarSize;
    const QFont &font = b.font(Font::Small);
    const bool showPoints = display.shows(CardField::StoryPoints) && !card.storyPoints.isEmpty();
    const bool showDue = display.shows(CardField::DueDate) && !card.dueDate.isEmpty();
    const bool showAssignee = display.shows(CardField::Assignee);
    const Measure points = showPoints ? measure(card.storyPoints, font) : Measure{};
    const QSizeF chip(std::ceil(points.width + 12), std::ceil(points.height + 4));
    const QString dueText = showDue ? BoardPresentation::dueDateText(card.dueDate) : QString();
    const Measure due = showDue ? measure(dueText, font) : Measure{};
    const qreal height = std::max({1.0, showPoints ? chip.height() : 0.0, showDue ? std::ceil(due.height) : 0.0,
                                   showAssignee ? qreal(avatarSize) : 0.0});
    const QRectF row = b.nextRow(Part::Bottom, height);
    if (showPoints) {
        const QRectF box(left, row.y() + centredIn(height, chip.height()), chip.width(), chip.height());
        b.parts.append({Part::StoryPoints, box});
        b.fill(Part::StoryPoints, box, 4, board(QStringLiteral("blue"), 0.1));
        b.text(Part::StoryPoints, card.storyPoints, Font::Small,
               box.topLeft() + QPointF(centreOffset(chip.width(), points.width), centreOffset(chip.height(), points.height)),
               points, secondary);
    }
    if (showDue) {
        Color tone = secondary;
        switch (BoardPresentation::dueDateTone(card.dueDate, b.in.today)) {
        case BoardPresentation::DueTone::Overdue:
            tone = board(QStringLiteral("red"));
            break;
        case BoardPresentation::DueTone::Today:
            tone = board(QStringLiteral("orange"));
            break;
        case BoardPresentation::DueTone::Secondary:
            break;
        }
        const QPointF at(left + (showPoints ? chip.width() + 8 : 0), row.y() + centredIn(height, due.height));
        b.text(Part::DueDate, dueText, Font::Small, at, due, tone);
        b.parts.append({Part::DueDate, QRectF(at, QSizeF(due.width, due.height))});
    }
    if (showAssignee) {
        // A picture in a circle; a gray circle with the first letter of
        // the name (or a person symbol) while it loads, when it fails
        // and without an address.
        const qreal size = avatarSize;
        const QRectF box(left + width - size, row.y() + centredIn(height, size), size, size);
        const QString url = card.assigneeAvatarUrl;
        b.parts.append({Part::Assignee, box});
        b.fill(Part::Assignee, box, size / 2, {Tone::Gray, {}, 0.3}, url);
        const QString initials = card.hasAssignee ? PictureSymbols::initials(card.assigneeName) : QString();
        if (!initials.isEmpty()) {
            const Measure m = measure(initials, b.font(Font::Initials));
            Piece &piece = b.add(CardLayoutKind::Text, Part::Assignee,
                                 QRectF(box.x() + centreOffset(size, m.width), box.y() + centreOffset(size, m.height),
                                        m.width, m.height));
            piece.font = Font::Initials;
            piece.color = secondary;
            piece.text = initials;
            piece.baseline = m.ascent;
            piece.url = url;
        } else {
            const qreal side = size * 0.5;
            const qreal inset = centreOffset(size, side);
            b.symbol(Part::Assignee, QStringLiteral("person.fill"), QRectF(box.x() + inset, box.y() + inset, side, side), secondary,
                     url);
        }
        b.picture(Part::Assignee, url, box, true);
    }
}

// The card fields laid in a row of their own under the summary; the others
// sit in the header or the bottom row.
using RowLayer = void (*)(Builder &);
RowLayer ownRowLayer(CardField field)
{
    switch (field) {
    case CardField::Labels:
        return layLabels;
    case CardField::FixVersion:
        return layFixVersions;
    case CardField::Epic:
        return layEpic;
    case CardField::IssueType:
    case CardField::Assignee:
    case CardField::Priority:
    case CardField::StoryPoints:
    case CardField::DueDate:
        break;
    }
    return nullptr;
}

} // namespace

IssueCardLayout IssueCardLayout::lay(const Input &input)
{
    IssueCardLayout result;
    Builder b;
    b.in = input;
    b.fonts = &result.m_fonts;
    const qreal s = input.display.fontScale;
    b.px10 = scaled(10, s);
    b.px11 = scaled(11, s);
    b.px13 = scaled(13, s);
    b.px14 = scaled(14, s);
    b.avatarSize = scaled(20, s);
    b.symbolSize = b.px10;
    b.width = input.width - 2 * padding;

    const auto fontOf = [&](int pixels, bool medium) {
        QFont font = input.baseFont;
        font.setPixelSize(std::max(1, pixels));
        if (medium)
            font.setWeight(QFont::Medium);
        return font;
    };
    result.m_fonts = {fontOf(b.px11, true), fontOf(b.px13, false), fontOf(b.px10, false), fontOf(b.px10, true),
                      fontOf(int(std::round(b.avatarSize * 0.5)), true)};

    layHeader(b);
    laySummary(b);
    // The fields with a row of their own, in the order of their descriptions.
    for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all()) {
        if (const RowLayer layer = ownRowLayer(d.field); layer && input.display.shows(d.field))
            layer(b);
    }
    layExtraFields(b);
    layBottom(b);

    result.m_height = b.y + padding;
    result.m_pieces = std::move(b.pieces);
    result.m_parts = std::move(b.parts);
    return result;
}

QRectF IssueCardLayout::rectOf(Part part) const
{
    QRectF rect;
    for (const auto &[p, r] : m_parts) {
        if (p == part)
            rect = rect.isNull() ? r : rect.united(r);
    }
    for (const Piece &piece : m_pieces) {
        if (piece.part == part)
            rect = rect.isNull() ? piece.rect : rect.united(piece.rect);
    }
    return rect;
}

bool IssueCardLayout::shows(Part part) const
{
    return std::any_of(m_parts.cbegin(), m_parts.cend(), [part](const auto &p) { return p.first == part; })
        || std::any_of(m_pieces.cbegin(), m_pieces.cend(), [part](const Piece &p) { return p.part == part; });
}

QString IssueCardLayout::textOf(Part part) const
{
    QString text;
    for (const Piece &piece : m_pieces) {
        if (piece.part == part && piece.kind == CardLayoutKind::Text)
            text += piece.text;
    }
    return text;
}

QList<const IssueCardLayout::Piece *> IssueCardLayout::piecesOf(Part part) const
{
    QList<const Piece *> found;
    for (const Piece &piece : m_pieces) {
        if (piece.part == part)
            found.append(&piece);
    }
    return found;
}

namespace {

struct PartName
{
    IssueCardLayout::Part part;
    const char *name;
};

// The parts that are not a card field's.
constexpr PartName structuralPartNames[] = {
    {Part::Background, "cardBackground"}, {Part::Header, "cardHeader"}, {Part::Summary, "cardSummary"},
    {Part::ExtraFields, "cardExtraFields"}, {Part::Bottom, "cardBottom"}, {Part::FieldAvatar, "cardFieldAvatar"},
};

} // namespace

QString IssueCardLayout::partName(Part part)
{
    for (const PartName &p : structuralPartNames) {
        if (p.part == part)
            return QString::fromLatin1(p.name);
    }
    for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all()) {
        if (partOf(d.field) == part)
            return QString::fromLatin1(d.partName);
    }
    return {};
}

std::optional<IssueCardLayout::Part> IssueCardLayout::partNamed(const QString &name)
{
    for (const PartName &p : structuralPartNames) {
        if (name == QLatin1String(p.name))
            return p.part;
    }
    if (const std::optional<CardField> field = CardFieldDescriptions::fieldOfPart(name))
        return partOf(*field);
    return std::nullopt;
}
