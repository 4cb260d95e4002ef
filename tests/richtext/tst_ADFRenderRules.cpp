// The renderer's pure rules: text colours, link detection, marks, heading and
// panel looks, tile sizes, the media map, and the bounds on document size.

#include "richtext/ADFBlockStyle.h"
#include "richtext/ADFColor.h"
#include "richtext/ADFInlineText.h"
#include "richtext/ADFLinks.h"
#include "richtext/ADFMediaContext.h"
#include "richtext/ADFMediaMap.h"
#include "richtext/ADFMediaTile.h"
#include "richtext/ADFRenderDocument.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QtTest>

namespace {

// Whether the font as drawn gives narrow and wide letters the same width
// (QFontInfo::fixedPitch says no for some bold monospaced faces).
bool fixedPitch(const QFont &font)
{
    // In a proportional font four M's are much wider than four i's, while in a fixed-pitch one
    // both strings advance by the same amount. The comparison is relative, so small rounding
    // differences in the measured widths still count as equal.
    const QFontMetricsF metrics(font);
    return qFuzzyCompare(metrics.horizontalAdvance(QStringLiteral("iiii")),
                         metrics.horizontalAdvance(QStringLiteral("MMMM")));
}

// The style the tests share. The body is 12 points, which is where the 12.0 in the size checks
// below comes from, and the three colours differ from one another so that a check can tell which
// of them won. Fields not set here, such as monospaceFont and codeBackground, are as fromFont left
// them.
ADFTextStyle testStyle()
{
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSizeF(12);
    ADFTextStyle style = ADFTextStyle::fromFont(body);
    style.text = QColor(0x11, 0x11, 0x11);
    style.link = QColor(0x00, 0x00, 0xee);
    style.accent = QColor(0x00, 0x99, 0x00);
    return style;
}

// A stretch of text in a single format, held by value so that it outlives the document it was read
// from.
struct Run
{
    QString text;
    QTextCharFormat format;
};

// The document's fragments in order, each with its format.
QList<Run> runsOf(const QTextDocument &document)
{
    QList<Run> runs;
    // Block boundaries are not recorded, so runs of different paragraphs simply follow one another
    // in the list. Qt joins neighbouring text of equal format into one fragment, so the number of
    // runs counts changes of format, not the nodes that were inserted.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            runs.append({it.fragment().text(), it.fragment().charFormat()});
    }
    return runs;
}

// Draws inline nodes the way a text block would and hands back the resulting runs. The runs carry
// their own text and format, so a later call does not alter a list returned earlier.
QList<Run> render(const QList<ADFNode> &nodes, const ADFTextStyle &style = testStyle())
{
    // One document serves all calls, and it is first built when a test calls this, after the
    // application object exists. It must be cleared before each use, or the text of the previous
    // call would show up among the new runs.
    static QTextDocument document;
    document.clear();
    QTextCursor cursor(&document);
    ADFInlineText::appendRun(cursor, nodes, style);
    return runsOf(document);
}

// Builds from the inside out: each pass wraps the node so far in a list item and then in a list.
// Every level therefore adds two nodes, so deepList(2) is list, item, list, item, paragraph, and
// deepList(200) puts 400 nodes above the paragraph.
ADFNode deepList(int levels)
{
    ADFNode node = ADFNode::paragraph({ADFNode::text(QStringLiteral("bottom"))});
    for (int i = 0; i < levels; ++i)
        node = ADFNode::bulletList({ADFNode::listItem({node})});
    return node;
}

// Counts the levels of a block tree, the block itself included: a block without children gives 1,
// and a parent gives one more than its deepest child. It recurses once per level, so it relies on
// the tree being bounded in depth.
int depthOf(const ADFBlock *block)
{
    int deepest = 0;
    for (const ADFBlock *child : block->childBlocks())
        deepest = std::max(deepest, depthOf(child));
    return deepest + 1;
}

} // namespace

// Qt Test calls each private slot as a test, except that a slot named like another with _data
// added supplies that test's rows. The test then runs once per row and reads the row's columns
// with QFETCH, by the names given to addColumn. The slots share no members, so they can be run
// singly or in another order.
class ADFRenderRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Expected values are red, green, blue and alpha as two hex digits each. Text that cleans up
    // to six characters is a colour with full alpha, and eight characters carry alpha in the last
    // two; other lengths give no colour. In the 0x row the text has eight characters but reads as
    // the number 0x123456, so it splits into red 00, green 12, blue 34 and alpha 56.
    void colourFromHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rgba"); // "" for no colour
        QTest::newRow("hash six") << "#ff5630" << "ff5630ff";
        QTest::newRow("bare six") << "ff5630" << "ff5630ff";
        QTest::newRow("spaces around") << "  #ff5630\n" << "ff5630ff";
        QTest::newRow("eight with alpha") << "#ff563080" << "ff563080";
        QTest::newRow("upper case") << "#FF5630" << "ff5630ff";
        // The hash is dropped wherever it stands, not just at the front, and the six characters
        // left over are a normal colour.
        QTest::newRow("hash inside") << "ff#5630" << "ff5630ff";
        QTest::newRow("three") << "#f53" << "";
        QTest::newRow("four") << "#f53a" << "";
        QTest::newRow("seven") << "#ff56301" << "";
        QTest::newRow("no digits") << "#zzzzzz" << "";
        QTest::newRow("empty") << "" << "";
        // The length of the cleaned text decides, not the digits read.
        QTest::newRow("0x and six digits") << "0x123456" << "00123456";
        // Reading stops at the first letter that is no hex digit. Six characters were counted, so
        // this is a colour without alpha, but the value read is just 0xff56: red 00, green ff,
        // blue 56.
        QTest::newRow("trailing letters") << "ff56zz" << "00ff56ff";
        QTest::newRow("name") << "red" << "";
    }

    void colourFromHex()
    {
        QFETCH(QString, text);
        QFETCH(QString, rgba);
        const std::optional<QColor> color = ADFColor::fromHex(text);
        // An empty expectation means that the text must be refused. If a colour comes back all the
        // same, the failure message shows which one.
        if (rgba.isEmpty()) {
            QVERIFY2(!color, qPrintable(color ? color->name(QColor::HexArgb) : QString()));
            return;
        }
        QVERIFY(color);
        // Put together by hand because QColor's own HexArgb form writes alpha first, while the
        // rows have it last. Each part is padded to two digits, so 0 becomes 00 and the string
        // keeps its eight characters.
        const QString actual = QStringLiteral("%1%2%3%4")
                                   .arg(color->red(), 2, 16, QLatin1Char('0'))
                                   .arg(color->green(), 2, 16, QLatin1Char('0'))
                                   .arg(color->blue(), 2, 16, QLatin1Char('0'))
                                   .arg(color->alpha(), 2, 16, QLatin1Char('0'));
        QCOMPARE(actual, rgba);
    }

    // The found column is a flat list of pairs, so one link takes two entries and two links take
    // four. Both halves matter: the matched text shows where the range ends, and the url shows
    // what was made of it.
    void linkDetection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found"); // matched text, then its url
        QTest::newRow("https") << "see https://example.com/a?b=1 now"
                               << QStringList{"https://example.com/a?b=1", "https://example.com/a?b=1"};
        // The full stop ending the sentence is left out of the match. The matched text keeps the
        // letters as typed, while the url gets an http scheme in front and its host in lower case,
        // which is how QUrl normalises hosts.
        QTest::newRow("www any case") << "go to WWW.Example.org."
                                      << QStringList{"WWW.Example.org", "http://www.example.org"};
        // Addresses that never open are no links.
        QTest::newRow("other scheme") << "ftp://files.example/x" << QStringList{};
        QTest::newRow("file address") << "see file:///etc/passwd" << QStringList{};
        QTest::newRow("script address") << "javascript://x.example/%0Aalert(1)" << QStringList{};
        // Here the closing bracket was opened before the address, so it belongs to the sentence
        // and is cut along with the full stop. In the next row the bracket is opened inside the
        // address and therefore stays.
        QTest::newRow("sentence end") << "(read https://a.example/b)."
                                      << QStringList{"https://a.example/b", "https://a.example/b"};
        QTest::newRow("bracket kept") << "https://en.example/wiki/A_(b)"
                                      << QStringList{"https://en.example/wiki/A_(b)", "https://en.example/wiki/A_(b)"};
        QTest::newRow("two") << "http://a.example and www.b.example"
                             << QStringList{"http://a.example", "http://a.example", "www.b.example", "http://www.b.example"};
        QTest::newRow("bare host") << "example.com has no link" << QStringList{};
        // Mail addresses are not picked out of plain text, although a link mark with the same
        // scheme does open, as the mailto row of the next test shows.
        QTest::newRow("scheme without slashes") << "mailto:a@example.com" << QStringList{};
        QTest::newRow("no address after scheme") << "just http:// here" << QStringList{};
    }

    void linkDetection()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QStringList actual;
        // A match gives a start and a length within the scanned text rather than a copy of it, so
        // the words are cut out again here. That way a wrong range fails the test even if the url
        // is right.
        for (const ADFLinks::Match &match : ADFLinks::detect(text))
            actual << text.mid(match.start, match.length) << match.url.toString();
        QCOMPARE(actual, found);
    }

    // Openable means a web address with a host and no user part, or a mail address. The other rows
    // cover further schemes, an address with no scheme at all and the forms of http that are
    // refused.
    void onlyWebAndMailLinksOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://example.com" << true;
        // QUrl turns the scheme into lower case while parsing, so the way the scheme is written
        // makes no difference to the answer.
        QTest::newRow("http upper") << "HTTP://example.com/x" << true;
        QTest::newRow("mailto") << "mailto:someone@example.com" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("javascript mixed case") << "JavaScript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("custom scheme") << "tavolin://callback?code=1" << false;
        QTest::newRow("about") << "about:blank" << false;
        QTest::newRow("relative") << "/browse/X-1" << false;
        // Without the two slashes the rest is read as a path, so the url has the right scheme but
        // no host to go to.
        QTest::newRow("http without host") << "http:foo" << false;
        // What stands before the @ is a user name, however much it looks like a host. The page
        // would come from the host after the @, so an address with a user part is refused, with or
        // without a password.
        QTest::newRow("a user part before the host") << "https://trusted.example@evil.invalid/" << false;
        QTest::newRow("a user and password before the host") << "http://user:pw@evil.invalid/x" << false;
    }

    void onlyWebAndMailLinksOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, openable);
        QCOMPARE(ADFLinks::isOpenable(QUrl(link)), openable);
    }

    // What reaches the system for a link, whether it is drawn as a link,
    // and the sentence for one drawn but not opened.
    void whatIsHandedToTheSystem_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target"); // empty: nothing is opened
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("web address as it is") << "https://example.com/a?b=1#c" << "https://example.com/a?b=1#c" << true << "";
        // Mail programs may take header fields from the query of a mailto address, and one that
        // attaches a file would let a link pick a file of the user's. That field is removed and
        // the mail still opens with its body.
        QTest::newRow("mail: the file to attach goes")
            << "mailto:a@b.invalid?attach=/etc/passwd&body=hi" << "mailto:a@b.invalid?body=hi" << true << "";
        // Subject and body are the fields that survive, in the order they came. The field name is
        // written in lower case, and the escapes %20 and %0A pass through unchanged rather than
        // being decoded on the way.
        QTest::newRow("mail: subject and body kept, other headers go")
            << "mailto:a@b.invalid?cc=x@evil.invalid&Subject=Hello%20there&bcc=y@evil.invalid&body=Line%0ATwo"
            << "mailto:a@b.invalid?subject=Hello%20there&body=Line%0ATwo" << true << "";
        QTest::newRow("mail: several addresses") << "mailto:a@b.invalid,c@d.invalid" << "mailto:a@b.invalid,c@d.invalid"
                                                 << true << "";
        // %0A is an encoded line break, and in a mail a new line can begin a new header. The link
        // is refused as a whole instead of being trimmed; it is still drawn as a link, so the user
        // gets a sentence saying why nothing happens.
        QTest::newRow("mail: a line break in the address")
            << "mailto:a@b.invalid%0Abcc:x@evil.invalid" << "" << true
            << "Tavolin didn't open this link because its mail address is not a plain address.";
        // Drawn as a link but not opened, and the sentence names the host that the address really
        // leads to.
        QTest::newRow("disguised web address")
            << "https://trusted.example@evil.invalid/" << "" << true
            << "Tavolin didn't open this link because its address is made to look like another: it really leads to "
               "evil.invalid.";
        // From this row on the scheme itself is ruled out, so the text is not even drawn as a
        // link. The refusal is still filled in for a caller that asks for it.
        QTest::newRow("script") << "javascript:alert(1)" << "" << false << "Tavolin opens only web and mail links.";
        QTest::newRow("file") << "file:///etc/passwd" << "" << false << "Tavolin opens only web and mail links.";
        QTest::newRow("data") << "data:text/html,<b>x</b>" << "" << false << "Tavolin opens only web and mail links.";
    }

    void whatIsHandedToTheSystem()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(bool, drawn);
        QFETCH(QString, refusal);
        // Strict parsing takes the address as it is written, whereas QUrl's default mode tries to
        // mend mistakes in it first.
        const QUrl url(link, QUrl::StrictMode);
        const std::optional<QUrl> opened = ADFLinks::openTarget(url);
        // Compared in fully encoded form so that an escape that was decoded or encoded twice shows
        // up as a difference. Where nothing is to be opened, the null string made here equals the
        // empty target, since Qt treats null and empty strings as equal in comparisons.
        QCOMPARE(opened ? opened->toString(QUrl::FullyEncoded) : QString(), target);
        QCOMPARE(ADFLinks::drawsAsLink(url), drawn);
        // Checked for the rows that open as well: there the sentence has to be empty.
        QCOMPARE(ADFLinks::refusal(url), refusal);
    }

    // Marks are applied one after the other on top of the style, so where two set the same
    // property the later one wins, and where they set different ones both remain. The cases below
    // go through pairs that collide and pairs that combine.
    void marksApplyInOrder()
    {
        const ADFTextStyle style = testStyle();
        const QColor red(0xff, 0x56, 0x30);

        // link then textColor: the colour wins, still linked and underlined.
        QTextCharFormat f = ADFInlineText::formatForMarks(
            {ADFMark::link(QStringLiteral("https://x.example")), ADFMark::textColor(QStringLiteral("#ff5630"))}, style);
        // The link set its own colour first and textColor then replaced just that; the anchor, the
        // address and the underline are separate properties and remain.
        QCOMPARE(f.foreground().color(), red);
        QVERIFY(f.isAnchor());
        QCOMPARE(f.anchorHref(), QStringLiteral("https://x.example"));
        QVERIFY(f.fontUnderline());

        // textColor then link: the link colour wins.
        f = ADFInlineText::formatForMarks(
            {ADFMark::textColor(QStringLiteral("#ff5630")), ADFMark::link(QStringLiteral("https://x.example"))}, style);
        QCOMPARE(f.foreground().color(), style.link);

        // An href that never opens (one that does not parse, a script, a
        // file) is drawn as plain text, not as a link.
        for (const QString &href : {QStringLiteral("http://exa mple/%zz"), QStringLiteral("javascript:alert(1)"),
                                    QStringLiteral("file:///etc/passwd")}) {
            // All three signs of a link have to be missing together. Text that looked like a link
            // but did nothing on a click would mislead the reader.
            f = ADFInlineText::formatForMarks({ADFMark::link(href)}, style);
            QVERIFY2(!f.isAnchor(), qPrintable(href));
            QCOMPARE(f.foreground().color(), style.text);
            QVERIFY2(!f.fontUnderline(), qPrintable(href));
        }
        // A mail link is a link.
        f = ADFInlineText::formatForMarks({ADFMark::link(QStringLiteral("mailto:a@b.invalid"))}, style);
        QVERIFY(f.isAnchor());

        // An unusable colour leaves the base colour.
        f = ADFInlineText::formatForMarks({ADFMark::textColor(QStringLiteral("#123"))}, style);
        // Three digits are not a colour for ADFColor::fromHex, as the rows of colourFromHex show,
        // so the mark is skipped and the text colour stays.
        QCOMPARE(f.foreground().color(), style.text);

        // Bold, italic, strike, underline combine; unknown marks change nothing.
        f = ADFInlineText::formatForMarks({ADFMark::strong(), ADFMark::unknown(QStringLiteral("annotation")),
                                           ADFMark::em(), ADFMark::strike(), ADFMark::underline()},
                                          style);
        QVERIFY(f.font().bold());
        QVERIFY(f.font().italic());
        QVERIFY(f.fontStrikeOut());
        QVERIFY(f.fontUnderline());

        // code and subsup both replace the font: the later wins; bold stays.
        f = ADFInlineText::formatForMarks({ADFMark::strong(), ADFMark::code(), ADFMark::subsup(QStringLiteral("sup"))},
                                          style);
        // Qt draws raised and lowered text at two thirds of the size in its format. For a
        // superscript to appear at three quarters of 12 points, which is 9, the format has to hold
        // 13.5, and 13.5 * 2 / 3 is 9.
        QCOMPARE(f.font().pointSizeF() * 2 / 3, 12 * 0.75); // drawn at 2/3 of the format's size
        QVERIFY(f.font().bold());
        QCOMPARE(f.verticalAlignment(), QTextCharFormat::AlignSuperScript);
        QVERIFY(f.background().style() != Qt::NoBrush); // only the font was replaced

        // The same two marks the other way round: code comes last, so its font replaces the
        // enlarged one of the superscript and the size is back at the plain 12 points.
        f = ADFInlineText::formatForMarks({ADFMark::subsup(QStringLiteral("sup")), ADFMark::code()}, style);
        QCOMPARE(f.font().family(), style.monospaceFont.family());
        QCOMPARE(f.font().pointSizeF(), 12.0);
        QVERIFY(f.background().style() != Qt::NoBrush);
        QCOMPARE(f.background().color(), style.codeBackground);

        // sub sits below the baseline by 4, sup above by 6.
        const QTextCharFormat sub = ADFInlineText::formatForMarks({ADFMark::subsup(QStringLiteral("sub"))}, style);
        // A type other than "sub" counts as superscript, so an unknown value still moves the text
        // up instead of leaving it on the line.
        const QTextCharFormat sup = ADFInlineText::formatForMarks({ADFMark::subsup(QStringLiteral("other"))}, style);
        // Qt takes the baseline shift as a percentage of the font's height, and the font in
        // question is the one drawn, at two thirds of the format's size. The same reduction is
        // made here to get the height that the percentage refers to.
        QFont drawn = sub.font();
        drawn.setPointSizeF(drawn.pointSizeF() * 2 / 3);
        const qreal drawnHeight = QFontMetricsF(drawn).height();
        QCOMPARE(sub.verticalAlignment(), QTextCharFormat::AlignSubScript);
        // Turns the percentage back into a distance. With a drawn height of 20, for example, a
        // shift of 4 would be stored as 20 percent, since 20 * 20 / 100 is 4. Rounding keeps the
        // check independent of the exact height of the installed font.
        QCOMPARE(qRound(sub.subScriptBaseline() * drawnHeight / 100.0), 4);
        QCOMPARE(sup.verticalAlignment(), QTextCharFormat::AlignSuperScript);
        QCOMPARE(qRound(sup.superScriptBaseline() * drawnHeight / 100.0), 6);

        // Bold code, in either order of its marks, and code in a heading:
        // drawn bold in a fixed-pitch font, not in the body's.
        for (const QList<ADFMark> &marks : {QList<ADFMark>{ADFMark::strong(), ADFMark::code()},
                                            QList<ADFMark>{ADFMark::code(), ADFMark::strong()}}) {
            // Code replaces the font and strong changes its weight, so each order could lose
            // something different: the bold if code comes last, the fixed pitch if the bold face
            // is looked up in another family. Hence the check measures the font that is actually
            // used.
            const QFont bold = ADFInlineText::formatForMarks(marks, style).font();
            QVERIFY(bold.bold());
            QVERIFY2(fixedPitch(bold), qPrintable(QFontInfo(bold).family()));
        }

        // A heading's bold carries over into code runs.
        ADFTextStyle heading = style;
        // Only the current font is replaced; bodyFont and monospaceFont stay those of the body.
        // This is how a run inside a heading differs from one in a paragraph.
        heading.font = ADFBlockStyle::headingFont(1, style.bodyFont);
        f = ADFInlineText::formatForMarks({ADFMark::code()}, heading);
        QVERIFY(f.font().bold());
        QVERIFY2(fixedPitch(f.font()), qPrintable(QFontInfo(f.font()).family()));
        // Weight comes from the heading but size does not. A level 1 heading is 1.7 times the
        // body, 20.4 points here, and code within it stays at 12.
        QCOMPARE(f.font().pointSizeF(), 12.0);
    }

    // Runs a mixed list of inline nodes through one call, first checking the text as a whole and
    // then the format of single runs.
    void inlineNodesBecomeOneText()
    {
        const ADFTextStyle style = testStyle();
        const QList<Run> runs = render({
            ADFNode::text(QStringLiteral("plain ")),
            ADFNode::text(QStringLiteral("bold"), {ADFMark::strong()}),
            ADFNode::hardBreak(),
            ADFNode::hardBreak(),
            ADFNode::emoji(QStringLiteral("smile")), // no text: nothing inline
            ADFNode::emoji(QStringLiteral("grin"), std::nullopt, QStringLiteral("😁")),
            ADFNode::mention(QStringLiteral("id"), QStringLiteral("@Ann")),
            ADFNode::rule(),
            ADFNode::inlineCard(QStringLiteral("https://card.example/x")),
            ADFNode::text(QStringLiteral("see www.example.com"), {ADFMark::link(QStringLiteral("https://other.example"))}),
        });
        // Joined before comparing, because the text is split into runs wherever the format changes
        // and the split is not what is being tested here.
        QString all;
        for (const Run &run : runs)
            all += run.text;
        // Each hard break becomes a line separator, which starts a new line within the same block,
        // so two of them in a row leave an empty line without ending the paragraph. The emoji
        // without text and the rule, which is no inline node, leave no trace.
        QCOMPARE(all, QStringLiteral("plain bold") + QChar::LineSeparator + QChar::LineSeparator
                          + QStringLiteral("😁@Annhttps://card.example/xsee www.example.com"));

        // Finds the first run containing the given words. The comparison above has already shown
        // that all the words looked for below are in the text. If no single run contains them, the
        // result is an empty run.
        auto runWith = [&](const QString &needle) {
            for (const Run &run : runs) {
                if (run.text.contains(needle))
                    return run;
            }
            return Run{};
        };
        QVERIFY(!runWith(QStringLiteral("plain")).format.font().bold());
        QVERIFY(runWith(QStringLiteral("bold")).format.font().bold());
        QCOMPARE(runWith(QStringLiteral("bold")).format.font().pointSizeF(), 12.0);
        // A mention is set apart by the accent colour of the style, not by being a link.
        QCOMPARE(runWith(QStringLiteral("@Ann")).format.foreground().color(), style.accent);
        QCOMPARE(runWith(QStringLiteral("card.example")).format.anchorHref(), QStringLiteral("https://card.example/x"));
        // A text with a link mark is not scanned again.
        QCOMPARE(runWith(QStringLiteral("see ")).format.anchorHref(), QStringLiteral("https://other.example"));

        // Detected addresses become links over their own range only.
        const QList<Run> detected = render({ADFNode::text(QStringLiteral("at www.example.com today"), {ADFMark::em()})});
        // The three runs are "at ", the address and " today". Anything more or less would mean
        // that the link format covers too much or was broken up.
        QCOMPARE(detected.size(), 3);
        QCOMPARE(detected.at(1).text, QStringLiteral("www.example.com"));
        QCOMPARE(detected.at(1).format.anchorHref(), QStringLiteral("http://www.example.com"));
        // The link is laid over the format the text already had, so the emphasis of the mark
        // carries through the detected address.
        QVERIFY(detected.at(1).format.font().italic());
        QVERIFY(!detected.at(0).format.isAnchor());
        QVERIFY(!detected.at(2).format.isAnchor());

        // A link mark whose href does not parse leaves the text to detection.
        const QList<Run> unparsable = render(
            {ADFNode::text(QStringLiteral("https://found.example"), {ADFMark::link(QStringLiteral("bad href %zz"))})});
        // The whole text is one address, so detection yields a single run with no plain text
        // before or after it.
        QCOMPARE(unparsable.size(), 1);
        QCOMPARE(unparsable.first().format.anchorHref(), QStringLiteral("https://found.example"));
    }

    // Inline nodes that carry what the user wrote show it: a date as its day
    // in the locale's short format (the timestamp is midnight UTC, written
    // as text or as a number), a status as its text in a small lozenge.
    // Unreadable ones and other unknown inline nodes add nothing.
    void datesAndStatusesShowWhatTheUserWrote_data()
    {
        QTest::addColumn<ADFNode>("node");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("lozenge");
        // Dates and statuses have no node type of their own in this model; they come as unknown
        // nodes with a type name and attributes, and the renderer picks them out by that name.
        const auto date = [](AnyCodableValue timestamp) {
            return ADFNode::unknown(QStringLiteral("date"), ADFAttributes{{QStringLiteral("timestamp"), timestamp}});
        };
        const auto status = [](ADFAttributes attrs) { return ADFNode::unknown(QStringLiteral("status"), attrs); };
        // A narrow space that does not break. Standing at both ends, it gives the lozenge some
        // room around its text and cannot be parted from it at the end of a line.
        const QString room(QChar(0x202F));
        // The timestamp is in milliseconds and is an exact multiple of 86400000, the length of a
        // day, so it falls on midnight UTC. Converted to local time west of Greenwich it would
        // show the day before.
        QTest::newRow("date as text, US") << date("1797292800000") << "en_US" << "12/15/26" << false;
        QTest::newRow("date as text, UK") << date("1797292800000") << "en_GB" << "15/12/2026" << false;
        QTest::newRow("date as a number") << date(qint64(1797292800000)) << "en_US" << "12/15/26" << false;
        // 86399000 milliseconds are one second less than a day, so this is 23:59:59 on the same
        // UTC day. Converted to local time east of Greenwich it would show the next day.
        QTest::newRow("date late in its UTC day") << date(qint64(1797292800000 + 86399000)) << "en_US" << "12/15/26"
                                                  << false;
        QTest::newRow("date without digits") << date("soon") << "en_US" << "" << false;
        QTest::newRow("date without a timestamp") << ADFNode::unknown(QStringLiteral("date"), ADFAttributes{})
                                                  << "en_US" << "" << false;
        QTest::newRow("status")
            << status({{QStringLiteral("text"), "AT RISK"}, {QStringLiteral("color"), "red"}, {QStringLiteral("localId"), "s1"}})
            << "en_US" << room + "AT RISK" + room << true;
        // Text that looks like markup is shown letter by letter, not interpreted as HTML. The
        // missing colour does not keep the lozenge from being drawn.
        QTest::newRow("status without a colour") << status({{QStringLiteral("text"), "<b>done</b>"}}) << "en_US"
                                                 << room + "<b>done</b>" + room << true;
        QTest::newRow("status without text") << status({{QStringLiteral("color"), "green"}}) << "en_US" << "" << false;
        // Blank text counts as no text; otherwise an empty lozenge would stand in the line.
        QTest::newRow("status with blank text") << status({{QStringLiteral("text"), " "}}) << "en_US" << "" << false;
        // Having a text attribute is not enough to be shown. The type name decides, and this one
        // holds a prompt for the editor rather than something the user wrote.
        QTest::newRow("other inline node with text")
            << ADFNode::unknown(QStringLiteral("placeholder"), ADFAttributes{{QStringLiteral("text"), "Type here"}})
            << "en_US" << "" << false;
    }

    void datesAndStatusesShowWhatTheUserWrote()
    {
        QFETCH(ADFNode, node);
        QFETCH(QString, locale);
        QFETCH(QString, shown);
        QFETCH(bool, lozenge);
        // A default-constructed QLocale is a copy of the current default. It is put back right
        // after rendering and before the first check, because a failing QCOMPARE leaves the
        // function at once and would otherwise pass the row's locale on to the tests that follow.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // The text in front makes sure there is at least one run, and shows that the node
        // continues a line instead of replacing it.
        const QList<Run> runs = render({ADFNode::text(QStringLiteral("Target: ")), node});
        QLocale::setDefault(before);

        QString all;
        for (const Run &run : runs)
            all += run.text;
        QCOMPARE(all, QStringLiteral("Target: ") + shown);
        if (shown.isEmpty())
            return;
        // The node came last, so its format is that of the last run. A date looks like plain text
        // and may share one run with the words before it, which does not disturb the checks.
        const QTextCharFormat format = runs.last().format;
        // A property that was not set reads as an invalid value and converts to false, so a date
        // passes without carrying the property at all.
        QCOMPARE(format.property(ADFInlineText::statusProperty).toBool(), lozenge);
        QCOMPARE(format.foreground().color(), testStyle().text);
        if (!lozenge) {
            QCOMPARE(format.font().pointSizeF(), 12.0);
            return;
        }
        QVERIFY(format.font().bold());
        // The capitals are a matter of drawing. The text itself keeps the case it was written in,
        // as the comparison above has shown for the row with "done", so copying it gives the
        // original letters.
        QCOMPARE(format.font().capitalization(), QFont::AllUppercase);
        QVERIFY(format.font().pointSizeF() < 12.0);
        QVERIFY(format.background().style() != Qt::NoBrush);
    }

    // Each status colour tints its lozenge differently; an unknown colour is grey.
    void statusColoursTintTheirLozenges()
    {
        // A set keeps equal values once, so it reaches six entries only if no two of the six
        // colours share a tint.
        QSet<QRgb> tints;
        // Renders a status alone, so that the first run is the lozenge. If nothing was drawn the
        // result is an invalid colour.
        const auto tintOf = [](const QString &colour) {
            const QList<Run> runs = render({ADFNode::unknown(
                QStringLiteral("status"), ADFAttributes{{QStringLiteral("text"), "x"}, {QStringLiteral("color"), colour}})});
            return runs.isEmpty() ? QColor() : runs.first().format.background().color();
        };
        for (const char *colour : {"neutral", "purple", "blue", "red", "yellow", "green"})
            tints.insert(tintOf(QString::fromLatin1(colour)).rgba());
        QCOMPARE(tints.size(), 6);
        // Checked after the count on purpose: by then neutral is known to have a tint of its own,
        // so being equal to it means the fallback and not that both are missing.
        QCOMPARE(tintOf(QStringLiteral("chartreuse")), tintOf(QStringLiteral("neutral")));
    }

    // Sizes are factors on the body size. They shrink from level 1 to 5, where the heading is
    // smaller than the text around it and is marked by its weight alone. Level 6 and levels
    // outside the range go back to the body size.
    void headingAndPanelLooks_data()
    {
        QTest::addColumn<qint64>("level");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1") << qint64(1) << 1.7;
        QTest::newRow("2") << qint64(2) << 1.3;
        QTest::newRow("3") << qint64(3) << 1.15;
        QTest::newRow("4") << qint64(4) << 1.0;
        QTest::newRow("5") << qint64(5) << 0.85;
        QTest::newRow("6") << qint64(6) << 1.0;
        QTest::newRow("0") << qint64(0) << 1.0;
        QTest::newRow("negative") << qint64(-3) << 1.0;
    }

    void headingAndPanelLooks()
    {
        QFETCH(qint64, level);
        QFETCH(qreal, scale);
        QFont body;
        body.setPointSizeF(10);
        const QFont font = ADFBlockStyle::headingFont(level, body);
        QVERIFY(font.bold());
        // With a body of 10 points the rows come to 17, 13, 11.5, 10 and 8.5 points for levels 1
        // to 5, and 10 for the rest.
        QCOMPARE(font.pointSizeF(), 10 * scale);
    }

    void panelLooks_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("color");
        QTest::newRow("info") << "info" << "info.circle" << "#007aff";
        QTest::newRow("note") << "note" << "note.text" << "#af52de";
        QTest::newRow("warning") << "warning" << "exclamationmark.triangle" << "#ff9500";
        QTest::newRow("error") << "error" << "xmark.circle" << "#ff3b30";
        QTest::newRow("success") << "success" << "checkmark.circle" << "#34c759";
        // The type is compared exactly, so a capital letter makes it unknown, and unknown types
        // get the icon and colour of info.
        QTest::newRow("case differs") << "Warning" << "info.circle" << "#007aff";
        QTest::newRow("other") << "custom" << "info.circle" << "#007aff";
    }

    void panelLooks()
    {
        QFETCH(QString, type);
        QFETCH(QString, icon);
        QFETCH(QString, color);
        QCOMPARE(ADFBlockStyle::panelIcon(type), icon);
        // QColor::name gives a hash and six lower-case digits, which is why the rows are written
        // that way.
        QCOMPARE(ADFBlockStyle::panelColor(type).name(), color);
    }

    // Width is capped at 400, or 200 when compact, and height follows the picture's proportions:
    // 1600 by 900 becomes 400 by 225, or 200 by 112.5. The greatest height is one and a half times
    // the height, so 337.5 and 168.75.
    void imageTileSizes_data()
    {
        // A variant column can be left invalid, which stands for a size the document does not
        // give. That is different from zero, which has a row of its own.
        QTest::addColumn<QVariant>("width");
        QTest::addColumn<QVariant>("height");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<qreal>("displayWidth");
        QTest::addColumn<qreal>("displayHeight");
        QTest::addColumn<qreal>("maxHeight");
        QTest::newRow("wide picture") << QVariant(1600) << QVariant(900) << false << 400.0 << 225.0 << 337.5;
        QTest::newRow("wide picture compact") << QVariant(1600) << QVariant(900) << true << 200.0 << 112.5 << 168.75;
        // Below the cap the picture keeps its own size; it is not enlarged to fill the width.
        QTest::newRow("small picture") << QVariant(100) << QVariant(50) << false << 100.0 << 50.0 << 75.0;
        // Without proportions to go by the height is 240, and the greatest height 240 * 1.5 = 360.
        // Compact halves the width but leaves this height alone.
        QTest::newRow("no size") << QVariant() << QVariant() << false << 400.0 << 240.0 << 360.0;
        QTest::newRow("no size compact") << QVariant() << QVariant() << true << 200.0 << 240.0 << 360.0;
        QTest::newRow("width only") << QVariant(300) << QVariant() << false << 300.0 << 240.0 << 360.0;
        // A zero width cannot give a proportion, as that would mean dividing by it, so the given
        // height of 50 is ignored and the fixed 240 is used.
        QTest::newRow("zero width") << QVariant(0) << QVariant(50) << false << 0.0 << 240.0 << 360.0;
    }

    void imageTileSizes()
    {
        QFETCH(QVariant, width);
        QFETCH(QVariant, height);
        QFETCH(bool, compact);
        QFETCH(qreal, displayWidth);
        QFETCH(qreal, displayHeight);
        QFETCH(qreal, maxHeight);
        const auto number = [](const QVariant &v) { return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt; };
        const ADFMediaTile::ImageBox box = ADFMediaTile::imageBox(number(width), number(height), compact);
        QCOMPARE(box.width, displayWidth);
        QCOMPARE(box.height, displayHeight);
        QCOMPARE(box.maxHeight, maxHeight);
    }

    void tileKinds()
    {
        QCOMPARE(ADFMediaTile::kindForMimeType(std::nullopt), ADFMediaTile::File);
        QCOMPARE(ADFMediaTile::kindForMimeType(QStringLiteral("image/png")), ADFMediaTile::Image);
        // The comparison is case-sensitive, so a capital letter is enough to make the tile a plain
        // file. A missing type ends up as a file in the same way.
        QCOMPARE(ADFMediaTile::kindForMimeType(QStringLiteral("Image/png")), ADFMediaTile::File);
        QCOMPARE(ADFMediaTile::kindForMimeType(QStringLiteral("video/mp4")), ADFMediaTile::Video);
        QCOMPARE(ADFMediaTile::kindForMimeType(QStringLiteral("application/pdf")), ADFMediaTile::File);
    }

    void mediaIdsInDocumentOrder()
    {
        // Puts the media node under a table, row, cell, panel and single-media wrapper, so it is
        // found only if the search goes down through all of them.
        const ADFNode nestedMedia = ADFNode::table({ADFNode::tableRow({ADFNode::tableCell({ADFNode::panel(
            QStringLiteral("info"),
            {ADFNode::mediaSingle(QStringLiteral("center"), {ADFNode::media(QStringLiteral("m2"))})})})})});
        // Expected order is that of reading the document: m2, deep in the table, comes before m3
        // in a later node. The unknown node must be searched too, as skipping it would shift all
        // pairs after it. The paragraph's "m9" is text that looks like an id and must not be
        // taken.
        const ADFDocument document{1, QStringLiteral("doc"),
                                   {ADFNode::mediaGroup({ADFNode::media(QStringLiteral("m1"))}), nestedMedia,
                                    ADFNode::unknown(QStringLiteral("expand"), std::nullopt,
                                                     QList<ADFNode>{ADFNode::media(QStringLiteral("m3"))}),
                                    ADFNode::paragraph({ADFNode::text(QStringLiteral("m9"))}),
                                    ADFNode::bulletList({ADFNode::listItem({ADFNode::media(QStringLiteral("m4"))})})}};
        QCOMPARE(ADFMediaMap::collectMediaIds(document),
                 (QList<QString>{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3"), QStringLiteral("m4")}));
        QCOMPARE(ADFMediaMap::collectMediaIds(std::nullopt), QList<QString>());
    }

    void attachmentIdsFromRenderedBody_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("content and thumbnail")
            << R"(<p><img src="https://s.example/rest/api/3/attachment/content/10001" alt="a"></p>)"
               R"(<span><img data-x="1" src="/rest/api/3/attachment/thumbnail/20002"/></span>)"
            << QStringList{"10001", "20002"};
        // The icon is passed over without leaving a gap. The ids are later matched to media nodes
        // by position, so an entry for it would move all following pictures by one.
        QTest::newRow("emoticon skipped")
            << R"(<img src="/attachment/content/1"><img src="/images/icons/emoticons/smile.png"><img src="/attachment/content/3">)"
            << QStringList{"1", "3"};
        QTest::newRow("upper-case tag") << R"(<IMG SRC="/attachment/content/12">)" << QStringList{"12"};
        // While tag and attribute names are matched in any case, as HTML allows, the path in the
        // address is not.
        QTest::newRow("address case matters") << R"(<img src="/Attachment/Content/12">)" << QStringList{};
        // Neither a link to an attachment nor a tag whose name merely begins with img counts as a
        // picture.
        QTest::newRow("not an image tag") << R"(<a href="/attachment/content/5">file</a><imgx src="/attachment/content/6">)"
                                          << QStringList{};
        // At most one id per tag, the first one found. Taking both would count a single picture
        // twice and shift the pairs behind it.
        QTest::newRow("first address of a tag")
            << R"(<img src="/attachment/thumbnail/7" data-full="/attachment/content/8">)" << QStringList{"7"};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void attachmentIdsFromRenderedBody()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, ids);
        QCOMPARE(QStringList(ADFMediaMap::attachmentIdsFromRenderedBody(html)), ids);
    }

    void mediaMapPairsByPosition()
    {
        const auto media = [](const char *id) { return ADFNode::media(QString::fromLatin1(id)); };
        // Yields the ids 1 and 2, with an icon in between that has to be ignored for b to be
        // paired with 2.
        const QString html = QStringLiteral(R"(<img src="/attachment/content/1"><img src="/emoticons/x.png">)"
                                            R"(<img src="/attachment/content/2">)");

        // Four media nodes, two attachment ids: the first two are mapped.
        const ADFDocument four{1, QStringLiteral("doc"),
                               {ADFNode::mediaGroup({media("a"), media("b"), media("c"), media("d")})}};
        // Pairing stops at the shorter list: c and d have no partner and are left out rather than
        // mapped to an empty id.
        QHash<QString, QString> map = ADFMediaMap::mediaAttachmentMap(four, html);
        QCOMPARE(map, (QHash<QString, QString>{{"a", "1"}, {"b", "2"}}));

        // The same media id twice takes its later pairing.
        const ADFDocument twice{1, QStringLiteral("doc"), {ADFNode::mediaGroup({media("a"), media("a")})}};
        map = ADFMediaMap::mediaAttachmentMap(twice, html);
        // The pairs are a with 1 and then a with 2. A hash holds one value per key, so the second
        // replaces the first.
        QCOMPARE(map, (QHash<QString, QString>{{"a", "2"}}));

        QVERIFY(ADFMediaMap::mediaAttachmentMap(four, std::nullopt).isEmpty());
        QVERIFY(ADFMediaMap::mediaAttachmentMap(std::nullopt, html).isEmpty());

        // A comment's context resolves by attachment id first, then the map.
        JiraComment comment;
        comment.body = four;
        comment.renderedBody = html;
        QList<JiraAttachment> attachments(3);
        // The first two ids are those named in the HTML. The third equals a media id of the
        // document, so it can be found without the map.
        attachments[0].id = QStringLiteral("1");
        attachments[1].id = QStringLiteral("2");
        attachments[2].id = QStringLiteral("c");
        std::unique_ptr<ADFMediaContext> context(ADFMediaContext::forComment(comment, attachments, nullptr, true, nullptr));
        // No attachment is called a, so the lookup goes through the map to 1. In the same way b
        // leads to 2, c is found directly, and d is known to neither and resolves to nothing.
        QCOMPARE(context->resolveAttachment(QStringLiteral("a"))->id, QStringLiteral("1"));
        QCOMPARE(context->resolveAttachment(QStringLiteral("b"))->id, QStringLiteral("2"));
        QCOMPARE(context->resolveAttachment(QStringLiteral("c"))->id, QStringLiteral("c"));
        QVERIFY(!context->resolveAttachment(QStringLiteral("d")));
    }

    // A description names its pictures by media-service ids: with the
    // server's HTML they pair by position as comments do; without it, an alt
    // text naming exactly one attachment's file picks that attachment.
    void descriptionMediaMap_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<std::optional<QString>>("rendered");
        QTest::addColumn<QStringList>("expected"); // media id, attachment id, ...

        // Two pictures, the first with an alt text naming the second file:
        // the HTML decides, not the alt.
        const QString two = QStringLiteral(
            R"({"version":1,"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Before"}]},)"
            R"({"type":"mediaSingle","attrs":{"layout":"center"},"content":[{"type":"media","attrs":{"type":"file",)"
            R"("id":"6c2f0d7e-61a4-4f7b-a2c3-0b9d1e5f8a21","collection":"","alt":"b.png","width":320,"height":200}}]},)"
            R"({"type":"mediaSingle","attrs":{"layout":"center"},"content":[{"type":"media","attrs":{"type":"file",)"
            R"("id":"0a1b2c3d-0000-4000-8000-000000000002","collection":""}}]}]})");
        // The alt texts here contradict the document: the first picture is called a.png in the
        // HTML and b.png in the document. This tells pairing by position apart from matching by
        // name.
        const QString html = QStringLiteral(
            R"(<p>Before</p><p><span class="image-wrap" style=""><img src="/rest/api/3/attachment/content/11" )"
            R"(alt="a.png" /></span></p><p><span class="image-wrap" style=""><img )"
            R"(src="/rest/api/3/attachment/content/12" alt="b.png" /></span></p>)");
        // By position the first picture gets 11, although its alt text in the document names the
        // file of attachment 12.
        QTest::newRow("rendered HTML pairs by position")
            << two << std::optional<QString>(html)
            << QStringList{"6c2f0d7e-61a4-4f7b-a2c3-0b9d1e5f8a21", "11", "0a1b2c3d-0000-4000-8000-000000000002", "12"};
        // The first picture now goes by its alt text, b.png, to attachment 12. The second has no
        // alt text, so it is missing from the map instead of being given whatever attachment is
        // left.
        QTest::newRow("no HTML: a unique alt match")
            << two << std::optional<QString>() << QStringList{"6c2f0d7e-61a4-4f7b-a2c3-0b9d1e5f8a21", "12"};
        // An empty string counts as no HTML, so names are tried here as well.
        QTest::newRow("empty HTML: a unique alt match")
            << two << std::optional<QString>(QString()) << QStringList{"6c2f0d7e-61a4-4f7b-a2c3-0b9d1e5f8a21", "12"};

        // Puts the alt text into the JSON unescaped, so it must not contain quotes or backslashes.
        const auto withAlt = [](const char *alt) {
            return QStringLiteral(R"({"version":1,"type":"doc","content":[{"type":"mediaSingle","content":[)"
                                  R"({"type":"media","attrs":{"type":"file","id":"m1","collection":"","alt":")")
                + QString::fromUtf8(alt) + QStringLiteral(R"("}}]}]})");
        };
        // Attachments 13 and 14 are both called shot.png. With no way to tell which is meant,
        // showing no picture is better than showing the wrong one.
        QTest::newRow("alt naming two attachments: no picture")
            << withAlt("shot.png") << std::optional<QString>() << QStringList();
        QTest::newRow("alt naming no attachment: no picture")
            << withAlt("other.png") << std::optional<QString>() << QStringList();
        QTest::newRow("alt differing in case: no picture")
            << withAlt("A.PNG") << std::optional<QString>() << QStringList();
        // Without a document there are no media ids to serve as keys, so the HTML alone gives an
        // empty map.
        QTest::newRow("no document") << QString() << std::optional<QString>(html) << QStringList();
    }

    void descriptionMediaMap()
    {
        QFETCH(QString, document);
        QFETCH(std::optional<QString>, rendered);
        QFETCH(QStringList, expected);
        QList<JiraAttachment> attachments(4);
        // The repeated shot.png is deliberate: the row about two attachments depends on it.
        const char *const names[][2] = {{"11", "a.png"}, {"12", "b.png"}, {"13", "shot.png"}, {"14", "shot.png"}};
        for (int i = 0; i < 4; ++i) {
            attachments[i].id = QString::fromLatin1(names[i][0]);
            attachments[i].filename = QString::fromLatin1(names[i][1]);
        }
        // Stays without a value for the row with no document; the other rows are decoded from
        // JSON, so they take the same kind of input as real descriptions.
        std::optional<ADFDocument> decoded;
        if (!document.isEmpty())
            decoded = decodeJson<ADFDocument>(document.toUtf8());
        // Folds the flat list into pairs, a media id followed by its attachment id. An empty list
        // gives an empty map.
        QHash<QString, QString> want;
        for (qsizetype i = 0; i + 1 < expected.size(); i += 2)
            want.insert(expected.at(i), expected.at(i + 1));
        QCOMPARE(ADFMediaMap::descriptionMediaMap(decoded, rendered, attachments), want);
    }

    void blockCaptions()
    {
        // Inline nodes are placed at the top level here, where each becomes a block of its own and
        // shows its fallback caption. The emoji cases differ in whether the text is missing,
        // present but empty, or filled in.
        ADFRenderDocument document(ADFDocument{
            1, QStringLiteral("doc"),
            {ADFNode::emoji(QStringLiteral("smile")), ADFNode::emoji(QStringLiteral("grin"), std::nullopt, QString()),
             ADFNode::emoji(QStringLiteral("grin"), std::nullopt, QStringLiteral("😁")),
             ADFNode::codeBlock(QStringLiteral("swift")), ADFNode::codeBlock(std::nullopt),
             ADFNode::unknown(QStringLiteral("decisionList")), ADFNode::paragraph(), ADFNode::hardBreak()}});
        QStringList captions;
        QList<ADFBlock::Layout> layouts;
        for (const ADFBlock *block : document.topLevelBlocks()) {
            captions << block->caption();
            layouts << block->layout();
        }
        // A missing emoji text falls back to the short name in colons, while an empty one is taken
        // as given. A code block shows its language in capitals, or nothing without one, and an
        // unknown node shows its type in square brackets.
        QCOMPARE(captions, (QStringList{":smile:", "", "😁", "SWIFT", "", "[decisionList]", "", ""}));
        // From position 6 on come the empty paragraph and the hard break. They still take their
        // places in the list but have nothing to draw.
        QCOMPARE(layouts.mid(6), (QList<ADFBlock::Layout>{ADFBlock::Nothing, ADFBlock::Nothing}));
    }

    void hugeAndDeepDocumentsAreBounded()
    {
        // Deeper than the view nests: the subtree below the bound is one
        // text block with its plain text.
        ADFRenderDocument deep(ADFDocument{1, QStringLiteral("doc"), {deepList(200)}});
        // The 200 lists and their items are nested within one another, so they count as a single
        // block at the top.
        QCOMPARE(deep.topLevelBlocks().size(), 1);
        const ADFBlock *block = deep.topLevelBlocks().first();
        // The one level more is the flattened block, which stands in for everything below the
        // bound.
        QVERIFY(depthOf(block) <= ADFRenderDocument::maxDepth + 1);
        // Each list holds one item and each item one node, so following the first child leads to
        // the bottom without missing a branch.
        while (!block->childBlocks().isEmpty())
            block = block->childBlocks().first();
        QCOMPARE(block->layout(), ADFBlock::Flattened);
        QCOMPARE(block->caption(), QStringLiteral("bottom"));
        // Flattening keeps the text, so it does not count as truncation, which is about content
        // left out.
        QVERIFY(!deep.isTruncated());

        // Many blocks: cut at the item bound, and marked truncated.
        QList<ADFNode> paragraphs;
        for (int i = 0; i < 20'000; ++i)
            paragraphs.append(ADFNode::paragraph({ADFNode::text(QString::number(i))}));
        ADFRenderDocument huge(ADFDocument{1, QStringLiteral("doc"), paragraphs});
        QVERIFY(huge.isTruncated());
        QVERIFY(huge.topLevelBlocks().size() <= ADFRenderDocument::maxItems);
        // The upper bound alone would also hold for a document cut down to nothing. This one makes
        // sure that a useful part is still shown.
        QVERIFY(huge.topLevelBlocks().size() > 100);

        // One paragraph of very many inline nodes: its run is cut.
        QList<ADFNode> inlineNodes(20'000, ADFNode::text(QStringLiteral("x")));
        // The bound has to cover inline nodes too: as blocks this document is a single paragraph,
        // and counting blocks alone would let all 20,000 through.
        ADFRenderDocument wide(ADFDocument{1, QStringLiteral("doc"), {ADFNode::paragraph(inlineNodes)}});
        QVERIFY(wide.isTruncated());
        QVERIFY(wide.topLevelBlocks().first()->inlineLimit() < ADFRenderDocument::maxItems);

        // Equal documents neither rebuild nor notify.
        QSignalSpy changed(&huge, &ADFRenderDocument::documentChanged);
        huge.setDocument(ADFDocument{1, QStringLiteral("doc"), paragraphs});
        QCOMPARE(changed.count(), 0);
    }
};

// Supplies main, which creates the application object before running the tests; the fonts and text
// documents used above need it. The moc output is included below because the test class, with its
// Q_OBJECT, is defined in a source file rather than a header.
QTEST_MAIN(ADFRenderRulesTest)
#include "tst_ADFRenderRules.moc"
