// Where an issue card puts its rows and parts: the order of the rows, the
// extra fields' "Name : value" rule, the summary's two lines, the label
// chips, what the display options turn off, the due date's tone and the
// assignee's stand-ins.
#include "board/IssueCardLayout.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QtTest>

#include <cmath>

namespace {

using Part = IssueCardLayout::Part;
using Kind = IssueCardLayout::Kind;

constexpr qreal cardWidth = 260;
// The space inside the margins of 10 on the left and right: 260 - 20 = 240.
constexpr qreal rowWidth = cardWidth - 20;

// A card with facts for all the rows, so a row missing from a layout is due to the display options
// or to what a test changed. Several values are picked for an edge case, and changing them breaks
// the expectations below.
BoardCard everyRowCard()
{
    BoardCard card;
    card.key = QStringLiteral("K-1");
    card.summary = QStringLiteral("Summary");
    card.hasIssueType = true;
    card.issueTypeName = QStringLiteral("Bug");
    card.hasPriority = true;
    card.priorityName = QStringLiteral("High");
    // Five labels are more than the card shows: three become chips and the other two are counted
    // as "+2".
    card.labels = QStringList{"a", "b", "c", "d", "e"};
    card.fixVersions = QStringLiteral("1.0");
    card.hasEpic = true;
    card.epicKey = QStringLiteral("EP-1");
    card.epicName = QStringLiteral("Payments");
    card.epicColor = QStringLiteral("green");
    card.storyPoints = QStringLiteral("2 pts");
    card.dueDate = QStringLiteral("2024-06-15");
    card.hasAssignee = true;
    card.assigneeName = QStringLiteral("ann Lee");
    BoardCardField team;
    team.name = QStringLiteral("Team");
    // Markup in a value, used to check that it comes out letter by letter and is not read as rich
    // text.
    team.text = QStringLiteral("<b>Team</b>");
    BoardCardField reference;
    // Long enough to exceed half a row, so that extraFieldRows() sees a cut name.
    reference.name = QStringLiteral("Customer reference of the enterprise account");
    reference.text = QStringLiteral("CASE-4005");
    BoardCardField flag;
    flag.name = QStringLiteral("Blocked");
    flag.kind = BoardCardField::Kind::Flag;
    flag.flag = true;
    card.extraFields = {team, reference, flag};
    return card;
}

// Turns on the five listed fields and names three extra fields. Issue type, priority and assignee
// are not set here: tests that expect them rely on BoardCardDisplay showing them by default.
BoardCardDisplay everyRow()
{
    BoardCardDisplay display;
    for (CardField field : {CardField::Labels, CardField::FixVersion, CardField::Epic, CardField::StoryPoints, CardField::DueDate})
        display.setShown(field, true);
    display.extraFieldIds = {QStringLiteral("cf"), QStringLiteral("cf2"), QStringLiteral("cf3")};
    return display;
}

// Fixes the width and, unless a test passes another day, sets today to 2024-06-01. Due date tones
// therefore do not depend on the day the tests run.
IssueCardLayout lay(const BoardCard &card, const BoardCardDisplay &display, QDate today = QDate(2024, 6, 1))
{
    return IssueCardLayout::lay({card, display, cardWidth, QGuiApplication::font(), today});
}

// Finds the first text piece with exactly this text, or nullptr. Symbols carry their name in the
// same member, hence the check of the kind. A shortened text is not found by its full wording.
const IssueCardLayout::Piece *textPiece(const IssueCardLayout &layout, const QString &text)
{
    for (const IssueCardLayout::Piece &piece : layout.pieces()) {
        if (piece.kind == Kind::Text && piece.text == text)
            return &piece;
    }
    return nullptr;
}

} // namespace

// The tests lay out a card with lay() and read the geometry back from the pieces. Text widths are
// measured with the font the layout itself reports, so the expectations do not assume a particular
// system font.
class tst_IssueCardLayout : public QObject
{
    Q_OBJECT

private slots:
    // Due dates are written in words such as "May 31", so the locale must be fixed before a card
    // is laid out.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Rows in their order, 6 apart, 10 in from the edges; the card is as
    // high as its rows and every piece stays inside the card.
    void rowsInOrder()
    {
        const IssueCardLayout layout = lay(everyRowCard(), everyRow());
        const QList<Part> rows{Part::Header, Part::Summary, Part::Labels, Part::FixVersion,
                               Part::Epic,   Part::ExtraFields, Part::Bottom};
        // Starts one gap above the top margin, so the first row meets the same "+ 6" rule as the
        // rest: 4 + 6 = 10.
        qreal y = 10 - 6;
        for (Part row : rows) {
            const QRectF rect = layout.rectOf(row);
            QVERIFY2(layout.shows(row), qPrintable(IssueCardLayout::partName(row)));
            QCOMPARE(rect.y(), y + 6);
            QCOMPARE(rect.x(), 10.0);
            QVERIFY(rect.height() > 0);
            y = rect.bottom();
        }
        QCOMPARE(layout.height(), y + 10);
        const QRectF card(0, 0, cardWidth, layout.height());
        for (const IssueCardLayout::Piece &piece : layout.pieces())
            QVERIFY2(card.contains(piece.rect), qPrintable(piece.text));
        // The priority sits at the right edge, the assignee at the bottom right.
        QCOMPARE(layout.rectOf(Part::Priority).right(), cardWidth - 10);
        QCOMPARE(layout.rectOf(Part::Assignee).right(), cardWidth - 10);
        QVERIFY(layout.rectOf(Part::Assignee).top() >= layout.rectOf(Part::Bottom).top());
        // Server text is drawn as it stands.
        QVERIFY(textPiece(layout, QStringLiteral("<b>Team</b>")));
        // The texts of the part are joined without separators: chips a, b and c, then the counter
        // for the two labels left over.
        QCOMPARE(layout.textOf(Part::Labels), QStringLiteral("abc+2"));
        // Two pieces for each of the three chips and one for the counter, seven in all.
        QCOMPARE(layout.piecesOf(Part::Labels).size(), 3 * 2 + 1);
    }

    // "Name : value": a short name whole, a long one cut at half the row,
    // the colon 4 after the name, the value from 4 after the colon to the
    // row's end; a flag draws its symbol where the value goes.
    void extraFieldRows()
    {
        const IssueCardLayout layout = lay(everyRowCard(), everyRow());
        const QFontMetricsF metrics(layout.font(IssueCardLayout::Font::Small));
        const IssueCardLayout::Piece *shortName = textPiece(layout, QStringLiteral("Team"));
        QVERIFY(shortName);
        QVERIFY(!shortName->elided);
        // The box is rounded up to a whole unit, so a name that fits is not clipped by a fraction.
        QCOMPARE(shortName->rect.width(), std::ceil(metrics.horizontalAdvance(QStringLiteral("Team"))));

        const QList<const IssueCardLayout::Piece *> pieces = layout.piecesOf(Part::ExtraFields);
        const IssueCardLayout::Piece *longName = nullptr;
        for (const IssueCardLayout::Piece *piece : pieces) {
            // The name has been shortened, so it is searched by its beginning; textPiece() with
            // the full name would find nothing.
            if (piece->text.startsWith(QLatin1String("Customer")))
                longName = piece;
        }
        QVERIFY(longName);
        QVERIFY(longName->elided);
        QVERIFY(longName->text.endsWith(QChar(0x2026)));
        // Half of the 240 wide row is 120. The box keeps this full width, while the shortened text
        // inside it may be narrower.
        QCOMPARE(longName->rect.width(), std::floor(rowWidth / 2));
        QVERIFY(metrics.horizontalAdvance(longName->text) <= longName->rect.width());

        // Each row: name, colon, then value or symbol, on the same row.
        QList<QList<const IssueCardLayout::Piece *>> rows;
        for (const IssueCardLayout::Piece *piece : pieces) {
            // A piece at the left margin opens a new row. This relies on the name being the first
            // piece of its row: a colon or value coming first would call last() on an empty list.
            if (piece->rect.x() == 10.0)
                rows.append(QList<const IssueCardLayout::Piece *>());
            rows.last().append(piece);
        }
        QCOMPARE(rows.size(), 3);
        for (const auto &row : std::as_const(rows)) {
            QCOMPARE(row.size(), 3);
            const auto *name = row.at(0);
            const auto *colon = row.at(1);
            const auto *value = row.at(2);
            QCOMPARE(colon->text, QStringLiteral(":"));
            QCOMPARE(colon->rect.x(), name->rect.right() + 4);
            QCOMPARE(colon->rect.y(), name->rect.y());
            // The colon's width is rounded up before the gap is added. For the long name, which
            // ends at 10 + 120 = 130, the colon sits at 134; if it were 2.6 wide, the value would
            // start at 134 + 3 + 4 = 141.
            QCOMPARE(value->rect.x(), colon->rect.x() + std::ceil(colon->rect.width()) + 4);
            // Only text values are held to the row's right end, at 10 + 240 = 250. The flag's
            // symbol is checked by kind and name below.
            if (value->kind == Kind::Text)
                QVERIFY(value->rect.right() <= 10 + rowWidth);
        }
        QCOMPARE(rows.at(2).at(2)->kind, Kind::Symbol);
        QCOMPARE(rows.at(2).at(2)->text, QStringLiteral("checkmark.circle.fill"));
        // Rows go down 4 apart.
        QVERIFY(rows.at(1).at(0)->rect.y() > rows.at(0).at(0)->rect.bottom());
    }

    void summaryLines_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short") << "Fix the login" << 1 << false;
        QTest::newRow("two lines") << "Fix the layout of the report export when the token refresh fails" << 2 << false;
        QTest::newRow("cut on the second line")
            << QStringLiteral("Fix the layout of the report export when the token refresh fails ").repeated(4) << 2 << true;
        // Line breaks in the summary start new lines. Three lines do not fit into two, so the
        // second must end in an ellipsis although the words are short.
        QTest::newRow("line breaks")
            << "first\nsecond\nthird" << 2 << true;
    }
    void summaryLines()
    {
        QFETCH(QString, summary);
        QFETCH(int, lines);
        QFETCH(bool, elided);
        BoardCard card = everyRowCard();
        card.summary = summary;
        const IssueCardLayout layout = lay(card, BoardCardDisplay{});
        const auto pieces = layout.piecesOf(Part::Summary);
        QCOMPARE(pieces.size(), lines);
        QCOMPARE(pieces.last()->elided, elided);
        const QFontMetricsF metrics(layout.font(IssueCardLayout::Font::Summary));
        for (const auto *line : pieces) {
            // A wrapped line may keep the blank at which it was broken. That blank may hang over
            // the row's end, so it is trimmed before measuring.
            QVERIFY(metrics.horizontalAdvance(line->text.trimmed()) <= rowWidth);
            // U+2028 is how Qt's text layout marks a forced line break. It must not be left in the
            // text that gets drawn.
            QVERIFY(!line->text.contains(QChar::LineSeparator));
        }
        // A shortened summary has to show its ellipsis. One that fits must give back the whole
        // summary when its lines are joined, so wrapping may not drop a character, not even the
        // blank at the break.
        if (elided)
            QVERIFY(pieces.last()->text.endsWith(QChar(0x2026)));
        else
            QCOMPARE(layout.textOf(Part::Summary), summary);
        // The lines are equally high and have no gap between them, so two lines take exactly twice
        // the height of the first.
        QCOMPARE(layout.rectOf(Part::Summary).height(), pieces.first()->rect.height() * lines);
    }

    // With every switch off: key, summary and the bottom row, nothing else;
    // an issue without the facts a row needs leaves that row out.
    void rowsTurnedOff()
    {
        BoardCardDisplay noFields;
        // Goes through the list of field descriptions instead of naming the fields, so a field
        // added to that list is switched off here too.
        for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
            noFields.setShown(d.field, false);
        // The card still has all its facts, including three extra fields, so whatever is missing
        // is missing because of the display.
        const IssueCardLayout bare = lay(everyRowCard(), noFields);
        for (Part part : {Part::IssueType, Part::Priority, Part::Labels, Part::FixVersion, Part::Epic, Part::ExtraFields,
                          Part::StoryPoints, Part::DueDate, Part::Assignee})
            QVERIFY2(!bare.shows(part), qPrintable(IssueCardLayout::partName(part)));
        QVERIFY(bare.shows(Part::Header) && bare.shows(Part::Summary) && bare.shows(Part::Bottom));
        QCOMPARE(bare.rectOf(Part::Header).x(), 10.0);
        QVERIFY(textPiece(bare, QStringLiteral("K-1"))->rect.x() == 10.0); // no type picture before the key
        // Without points, date and assignee the bottom row does not vanish: it stays as a row of
        // height 1.
        QCOMPARE(bare.rectOf(Part::Bottom).height(), 1.0);

        BoardCard empty;
        empty.key = QStringLiteral("K-2");
        // The opposite case: the switches are on, but the card has only a key.
        const IssueCardLayout sparse = lay(empty, everyRow());
        for (Part part : {Part::Priority, Part::Labels, Part::FixVersion, Part::Epic, Part::ExtraFields, Part::StoryPoints,
                          Part::DueDate})
            QVERIFY2(!sparse.shows(part), qPrintable(IssueCardLayout::partName(part)));
        // Issue type and assignee are not left out when the issue lacks them. For the assignee,
        // assigneeStandIns() shows what is drawn instead.
        QVERIFY(sparse.shows(Part::IssueType) && sparse.shows(Part::Assignee));
    }

    // Measured against today, 2024-06-01: the day before is overdue, the same day has its own
    // colour, and later days use the secondary tone without a colour name.
    void dueDateTone_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("color");
        QTest::newRow("overdue") << "2024-05-31" << "May 31" << int(IssueCardLayout::Tone::Board) << "red";
        QTest::newRow("today") << "2024-06-01" << "Jun 1" << int(IssueCardLayout::Tone::Board) << "orange";
        QTest::newRow("later") << "2024-06-15" << "Jun 15" << int(IssueCardLayout::Tone::Secondary) << "";
        // A due date that cannot be read as a date is shown unchanged in the secondary tone, not
        // dropped.
        QTest::newRow("not a date") << "soon" << "soon" << int(IssueCardLayout::Tone::Secondary) << "";
    }
    void dueDateTone()
    {
        QFETCH(QString, due);
        QFETCH(QString, text);
        QFETCH(int, tone);
        QFETCH(QString, color);
        BoardCard card = everyRowCard();
        card.dueDate = due;
        const IssueCardLayout layout = lay(card, everyRow());
        const auto pieces = layout.piecesOf(Part::DueDate);
        QCOMPARE(pieces.size(), 1);
        QCOMPARE(pieces.first()->text, text);
        QCOMPARE(int(pieces.first()->color.tone), tone);
        QCOMPARE(pieces.first()->color.name, color);
        // After the story points chip.
        QCOMPARE(pieces.first()->rect.x(), layout.rectOf(Part::StoryPoints).right() + 8);
    }

    // The assignee: a gray circle with the name's first letter, or a person
    // symbol without a name; both only until the picture has loaded.
    void assigneeStandIns_data()
    {
        QTest::addColumn<bool>("hasAssignee");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("standIn");
        // The name begins with a small letter, so the row also checks that the initial is
        // capitalised.
        QTest::newRow("initial") << true << "ann Lee" << "" << "A";
        QTest::newRow("initial until the picture") << true << "Émile" << "https://a.example/e.png" << "É";
        QTest::newRow("no name") << true << "" << "" << "person.fill";
        // An unassigned issue gets the same symbol as an assignee without a name.
        QTest::newRow("unassigned") << false << "" << "" << "person.fill";
    }
    void assigneeStandIns()
    {
        QFETCH(bool, hasAssignee);
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, standIn);
        BoardCard card = everyRowCard();
        card.hasAssignee = hasAssignee;
        card.assigneeName = name;
        card.assigneeAvatarUrl = url;
        const IssueCardLayout layout = lay(card, BoardCardDisplay{});
        const QRectF box = layout.rectOf(Part::Assignee);
        QCOMPARE(box.size(), QSizeF(20, 20));
        const auto pieces = layout.piecesOf(Part::Assignee);
        QCOMPARE(pieces.at(0)->kind, Kind::Fill);
        // A radius of 10 on a box of 20 × 20 makes the fill a full circle.
        QCOMPARE(pieces.at(0)->radius, 10.0);
        QCOMPARE(pieces.at(1)->text, standIn);
        QCOMPARE(pieces.at(1)->kind, standIn.size() > 1 ? Kind::Symbol : Kind::Text);
        QVERIFY(box.contains(pieces.at(1)->rect));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(pieces.at(i)->url, url); // hidden once the picture is there
        // With an address a third piece is added: the round picture, covering the same box as the
        // circle.
        QCOMPARE(pieces.size(), url.isEmpty() ? 2 : 3);
        if (!url.isEmpty()) {
            QCOMPARE(pieces.at(2)->kind, Kind::Picture);
            QVERIFY(pieces.at(2)->round);
            QCOMPARE(pieces.at(2)->rect, box);
        }
    }

    // The board's text scale scales texts, pictures and the row symbols.
    void scale()
    {
        BoardCardDisplay display = everyRow();
        display.fontScale = 1.5;
        const IssueCardLayout large = lay(everyRowCard(), display);
        const IssueCardLayout normal = lay(everyRowCard(), everyRow());
        QCOMPARE(large.font(IssueCardLayout::Font::Summary).pixelSize(), 20);
        QCOMPARE(large.rectOf(Part::Priority).size(), QSizeF(21, 21));
        // 20 × 1.5 = 30, compared with the 20 that assigneeStandIns() finds without scaling.
        QCOMPARE(large.rectOf(Part::Assignee).size(), QSizeF(30, 30));
        QVERIFY(large.height() > normal.height());
        // The tag and the bolt are as large as the small text: 10 × scale.
        for (const auto &[layout, size] : {std::pair{&large, 15.0}, std::pair{&normal, 10.0}}) {
            // Counted so that the size check cannot pass by finding no symbol at all: the version
            // and epic rows must yield two together.
            int symbols = 0;
            for (const Part part : {Part::FixVersion, Part::Epic}) {
                for (const auto *piece : layout->piecesOf(part)) {
                    if (piece->kind != Kind::Symbol)
                        continue;
                    ++symbols;
                    QCOMPARE(piece->rect.size(), QSizeF(size, size));
                }
            }
            QCOMPARE(symbols, 2);
        }
    }
};

// The layout needs fonts and their metrics, so this test runs with a GUI application object and
// not with the guiless main.
QTEST_MAIN(tst_IssueCardLayout)
#include "tst_IssueCardLayout.moc"
