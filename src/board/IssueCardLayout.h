#pragma once

#include "board/BoardCard.h"
#include "board/BoardCardDisplay.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// Where everything on an issue card goes: the card's height and the pieces
// to draw (texts, chips, symbols, pictures) with their rects, from the
// card's facts, the display options, the width, the text scale and the
// base font. Rows sit one under the other 10 points in from the edges and
// 6 apart; the parts of a row sit on whole pixels, centred on the row's
// middle. Colours are named by role and resolved when painting, so a theme
// change repaints without laying out again.
class IssueCardLayout
{
public:
    // The rows and parts of a card, as the tests and the end-to-end tests
    // look them up.
    enum class Part {
        Background,
        Header,      // "cardHeader": type, key, priority
        Summary,     // "cardSummary"
        ExtraFields, // "cardExtraFields"
        Bottom,      // "cardBottom"
        FieldAvatar, // "cardFieldAvatar"
        // The parts of the card's fields, one for each CardField, in its
        // order, under its name and named by its description (partOf). The
        // issue type and the priority sit inside the header; the assignee,
        // the story points and the due date inside the bottom row.
#define TAVOLIN_CARD_FIELD_PART(field, key, part, jiraId, label, shown) field,
        TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_FIELD_PART)
#undef TAVOLIN_CARD_FIELD_PART
    };
    static constexpr Part partOf(CardField field) { return Part(int(Part::FieldAvatar) + 1 + int(field)); }

    // How a piece's colour is found when painting.
    enum class Tone {
        Text,       // the theme's text colour
        Secondary,  // the theme's secondary text colour
        Board,      // a board colour by name (BoardPresentation)
        Symbol,     // a picture symbol's colour by name (PictureSymbols)
        Gray,       // the avatar's gray
    };

    struct Color
    {
        Tone tone = Tone::Text;
        QString name; // for Board and Symbol
        qreal alpha = 1.0;
        friend bool operator==(const Color &, const Color &) = default;
    };

    enum class Kind {
        Text,    // `text` on one line, its baseline `baseline` below the rect's top
        Fill,    // a rounded rect filled (chips, the avatar's circle)
        Symbol,  // a bundled SVG icon named `text`
        Picture, // a network picture at `url` (fitted, or cropped into a circle)
    };

    enum class Font { Key, Summary, Small, SmallMedium, Initials };

    struct Piece
    {
        Kind kind = Kind::Text;
        Part part = Part::Background;
        QRectF rect;
        Color color;
        QString text;
        QString url;          // Picture: the address; others: drawn only while it is not loaded
        Font font = Font::Small;
        qreal baseline = 0;   // Text
        qreal radius = 0;     // Fill
        bool round = false;   // Picture: cropped into a circle
        bool elided = false;  // Text: cut with an ellipsis
    };

    struct Input
    {
        BoardCard card;
        BoardCardDisplay display;
        qreal width = 0;
        QFont baseFont;
        QDate today;
    };

    static IssueCardLayout lay(const Input &input);

    qreal height() const { return m_height; }
    const QList<Piece> &pieces() const { return m_pieces; }
    const QList<QFont> &fonts() const { return m_fonts; }
    const QFont &font(Font font) const { return m_fonts.at(int(font)); }

    // The rect that holds every piece of a part (empty when the part is not shown).
    QRectF rectOf(Part part) const;
    // The texts of a part's pieces, in drawing order, joined.
    QString textOf(Part part) const;
    QList<const Piece *> piecesOf(Part part) const;
    bool shows(Part part) const;

    static QString partName(Part part);
    static std::optional<Part> partNamed(const QString &name);

private:
    qreal m_height = 0;
    QList<Piece> m_pieces;
    // Rows and parts with their rects, whether or not they draw anything.
    QList<std::pair<Part, QRectF>> m_parts;
    QList<QFont> m_fonts;
};
