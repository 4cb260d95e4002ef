// The document view over fixture documents, headless: what a reader sees,
// in order, and that document text never turns into markup or opens links
// it should not.

#include "JiraSite.h"
#include "model/JsonCodec.h"
#include "richtext/ADFMediaContext.h"
#include "richtext/ADFRenderDocument.h"
#include "services/ServiceHarness.h"
#include "support/QmlViewLoader.h"
#include "RichTextTestSupport.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPalette>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QtTest>

#include <cmath>

using namespace RichTextTest;

namespace {

// Receives every URL the views hand to the system.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Holds the URLs in the order they were opened. Tests compare the whole list, so one
    // unexpected open fails them just as a missing one does.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name, given as the string "open" at registration.
    // Renaming it or changing its single QUrl parameter breaks the link at run time, not at build
    // time.
    void open(const QUrl &url) { opened.append(url); }
};

// Used both to set and to unset the handlers, so the two loops cannot drift apart. A URL whose
// scheme is not listed here would bypass the recorder and go to the system.
const QStringList recordedSchemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                     QStringLiteral("javascript"), QStringLiteral("file"), QStringLiteral("data"),
                                     QStringLiteral("about")};

// Keeps one loaded view alive together with what it needs. Members are destroyed in reverse order,
// so the view goes first, then the loader that made it, then the window it is drawn in; keep this
// order when adding members.
struct Shown
{
    QQuickWindow window;
    QmlViewLoader loader;
    std::unique_ptr<QObject> view;

    // Null until show() has loaded a view, and also if the loaded object is not an item.
    QQuickItem *root() const { return qobject_cast<QQuickItem *>(view.get()); }
};

// Loads the view in a window (positioners lay out only in one); with
// `whole`, waits until every block's view is made.
bool show(Shown &shown, ADFRenderDocument *document, ADFMediaContext *context = nullptr, bool whole = true)
{
    // The window is 40 wider than the 560 given to the view, so the view fits across it without
    // clipping.
    shown.window.resize(600, 1200);
    // These are initial properties, passed along with the load request. Both pointers may be null:
    // the placeholder test passes no document, and most tests pass no media context.
    shown.view = shown.loader.load(QStringLiteral("richtext/qml/ADFRendererView.qml"),
                                   {{QStringLiteral("document"), QVariant::fromValue<QObject *>(document)},
                                    {QStringLiteral("mediaContext"), QVariant::fromValue<QObject *>(context)},
                                    {QStringLiteral("width"), 560}});
    if (!shown.view)
        return false;
    // This sets only the visual parent. Ownership stays with the unique_ptr in Shown, so the
    // window does not delete the view.
    shown.root()->setParentItem(shown.window.contentItem());
    shown.window.show();
    if (!QTest::qWaitForWindowExposed(&shown.window))
        return false;
    // Lets work queued by loading and by the first exposure run before "filling" is read or the
    // caller looks at the items.
    QCoreApplication::processEvents();
    // With `whole` false this returns while the view may still be filling, which
    // bigTablesFillBetweenFrames() relies on. Otherwise it waits up to two minutes, and running
    // out of time counts as failure.
    return !whole || QTest::qWaitFor([&] { return !shown.root()->property("filling").toBool(); }, 120000);
}

// Finds where to click to hit the first occurrence of `needle`, in scene coordinates, which is
// what QTest::mouseClick on the window takes. Text that is not found gives the point (0, 0), not
// an error.
QPoint pointOfText(QQuickItem *edit, const QString &needle)
{
    const int position = int(documentOf(edit)->toPlainText().indexOf(needle));
    if (position < 0)
        return {};
    QRectF rect;
    // Asks for the cursor place after the needle's first character, and the return line adds 2
    // pixels. For "safe" the click therefore lands just inside the "a", clear of the boundary with
    // the text before it.
    QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, position + 1));
    return edit->mapToScene(QPointF(rect.x() + 2, rect.center().y())).toPoint();
}

} // namespace

// Each test declares its document, and any context, before its Shown. Locals are destroyed in
// reverse, so the view is gone before the objects it was given as plain pointers.
class ADFRendererViewTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The graphics API has to be chosen before the first QQuickWindow
    // is made, and the software renderer draws without a GPU.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void placeholderOnlyWithoutContent_data()
    {
        // A code the test function branches on: 0 makes no document object, 1 makes one that is
        // never given content, and 2 to 4 each set different content.
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("no document object") << 0 << true;
        QTest::newRow("no document") << 1 << true;
        QTest::newRow("empty content") << 2 << true;
        QTest::newRow("one empty paragraph") << 3 << false;
        QTest::newRow("text") << 4 << false;
    }

    void placeholderOnlyWithoutContent()
    {
        QFETCH(int, shape);
        QFETCH(bool, placeholder);
        // Stays null for shape 0, so the view is loaded with a null document rather than an empty
        // one.
        std::unique_ptr<ADFRenderDocument> document;
        if (shape > 0) {
            document = std::make_unique<ADFRenderDocument>();
            if (shape == 2)
                document->setDocument(ADFDocument{});
            if (shape == 3)
                document->setDocument(ADFDocument{1, QStringLiteral("doc"), {ADFNode::paragraph()}});
            if (shape == 4)
                document->setDocument(ADFDocument::fromPlainText(QStringLiteral("hello")));
        }
        Shown shown;
        QVERIFY2(show(shown, document.get()), qPrintable(shown.loader.warnings().join('\n')));
        QML_VERIFY_NO_WARNINGS(shown.loader);

        // Read once and checked twice: every row checks whether the placeholder is there, while
        // shapes 3 and 4 compare the whole list. An empty paragraph must show neither the
        // placeholder nor any other text.
        const QStringList texts = visibleTexts(shown.root());
        QCOMPARE(texts.contains(QStringLiteral("No description")), placeholder);
        if (shape == 3)
            QCOMPARE(texts, QStringList());
        if (shape == 4)
            QCOMPARE(texts, QStringList{QStringLiteral("hello")});

        // A document arriving later replaces the placeholder.
        if (document && placeholder) {
            // Only shapes 1 and 2 get here, since shape 0 has no object to change. The view is not
            // reloaded, so this checks that it follows a change in the document it already holds.
            document->setDocument(ADFDocument::fromPlainText(QStringLiteral("later")));
            QCoreApplication::processEvents();
            QCOMPARE(visibleTexts(shown.root()), QStringList{QStringLiteral("later")});
        }
    }

    // An ordered list counts from its "order" when that is a whole number
    // from 0 up; anything else counts from 1.
    void orderedListsCountFromTheirOrder_data()
    {
        // The raw JSON of the attrs object, pasted into the list node as it is. This lets a row
        // hold values of the wrong type, such as a string.
        QTest::addColumn<QString>("attrs");
        QTest::addColumn<QStringList>("markers");
        // Builds the markers of a three-item list: from(3) gives "3.", "4.", "5.". The argument
        // must leave room for adding 2 within an int.
        const auto from = [](int first) {
            return QStringList{QString::number(first) + QLatin1Char('.'), QString::number(first + 1) + QLatin1Char('.'),
                               QString::number(first + 2) + QLatin1Char('.')};
        };
        QTest::newRow("order 3") << QStringLiteral(R"({"order": 3})") << from(3);
        QTest::newRow("order 0") << QStringLiteral(R"({"order": 0})") << from(0);
        // Written with a fraction, but its value is whole, so it counts as 3.
        QTest::newRow("order 3.0") << QStringLiteral(R"({"order": 3.0})") << from(3);
        QTest::newRow("no order") << QStringLiteral("{}") << from(1);
        QTest::newRow("negative") << QStringLiteral(R"({"order": -2})") << from(1);
        QTest::newRow("fractional") << QStringLiteral(R"({"order": 2.5})") << from(1);
        // A number inside a string is not converted, so the list starts at 1.
        QTest::newRow("text") << QStringLiteral(R"({"order": "4"})") << from(1);
        // The start itself fits an int, but the third marker would be 2147483648, one past the
        // maximum of 2147483647, so the list falls back to 1.
        QTest::newRow("past int") << QStringLiteral(R"({"order": 2147483646})") << from(1);
        // The markers run up to 2147483646, still within an int, so the order is kept.
        QTest::newRow("largest that fits") << QStringLiteral(R"({"order": 2147483644})") << from(2147483644);
    }

    void orderedListsCountFromTheirOrder()
    {
        QFETCH(QString, attrs);
        QFETCH(QStringList, markers);
        // The same item is used three times, so only the markers tell the rows apart.
        const QString item = QStringLiteral(R"({"type": "listItem", "content": [{"type": "paragraph", "content": [{"type": "text", "text": "step"}]}]})");
        // %1 takes the attrs, and each of the three %2 takes the same item. The two-argument arg()
        // fills them in one pass, so text inserted for one placeholder is not searched for the
        // other.
        const QString json = QStringLiteral(R"({"version": 1, "type": "doc", "content": [{"type": "orderedList", "attrs": %1, "content": [%2, %2, %2]}]})")
                                 .arg(attrs, item);
        ADFRenderDocument document(decodeJson<ADFDocument>(json.toUtf8()));
        Shown shown;
        QVERIFY2(show(shown, &document), qPrintable(shown.loader.warnings().join('\n')));
        QML_VERIFY_NO_WARNINGS(shown.loader);
        QStringList shownMarkers;
        for (QQuickItem *marker : itemsNamed(shown.root(), QStringLiteral("adfListMarker")))
            shownMarkers.append(marker->property("text").toString());
        QCOMPARE(shownMarkers, markers);
    }

    void blocksShowInDocumentOrder()
    {
        ADFRenderDocument document(fixture(QStringLiteral("lists_and_unknown.json")));
        Shown shown;
        QVERIFY2(show(shown, &document), qPrintable(shown.loader.warnings().join('\n')));
        QML_VERIFY_NO_WARNINGS(shown.loader);

        // Numbering starts at the list's "order" (7); the nested bullet
        // sits under the second item.
        QStringList markers;
        for (QQuickItem *marker : itemsNamed(shown.root(), QStringLiteral("adfListMarker")))
            markers.append(marker->property("text").toString());
        // The bullet stands between "8." and "9.", which shows that the nested list neither takes
        // a number nor restarts the outer count.
        QCOMPARE(markers, (QStringList{QStringLiteral("7."), QStringLiteral("8."), QStringLiteral("•"),
                                       QStringLiteral("9.")}));

        const QStringList texts = visibleTexts(shown.root());
        // This is the complete list of visible texts, markers and placeholder labels included. A
        // change to the fixture or to a label has to be repeated here in the same position.
        const QStringList expected = {
            QStringLiteral("7."), QStringLiteral("first"), QStringLiteral("8."), QStringLiteral("second"),
            QStringLiteral("•"), QStringLiteral("nested"), QStringLiteral("9."), QStringLiteral("third"),
            QStringLiteral("[decisionList]"), QStringLiteral("decided one"), QStringLiteral("decided two"),
            QStringLiteral("SWIFT"), QStringLiteral("let x = 1"), QStringLiteral("careful"), QStringLiteral(":smile:"),
            QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("only")};
        QCOMPARE(texts, expected);

        // The nested list is indented further than its parent's text.
        QQuickItem *first = nullptr;
        QQuickItem *nested = nullptr;
        for (QQuickItem *edit : itemsNamed(shown.root(), QStringLiteral("adfText"))) {
            const QString text = documentOf(edit)->toPlainText();
            if (text == QLatin1String("first"))
                first = edit;
            if (text == QLatin1String("nested"))
                nested = edit;
        }
        // Both pointers are dereferenced next, so a text that was not found has to stop the test
        // here.
        QVERIFY(first && nested);
        // Compares scene positions because the two items may have different parents. The extra 8
        // pixels rule out a difference that is only rounding.
        QVERIFY(nested->mapToScene({0, 0}).x() > first->mapToScene({0, 0}).x() + 8);

        // Code keeps no link of its marks.
        for (QQuickItem *edit : itemsNamed(shown.root(), QStringLiteral("adfText"))) {
            QTextDocument *doc = documentOf(edit);
            if (doc->toPlainText() != QLatin1String("let x = 1"))
                continue;
            // The first fragment of the first block. A link mark would show up in its character
            // format as an anchor, and possibly as an underline.
            const QTextFragment fragment = doc->begin().begin().fragment();
            QVERIFY(!fragment.charFormat().isAnchor());
            QVERIFY(!fragment.charFormat().fontUnderline());
        }

        // A panel type differing in case looks like info.
        const QList<QQuickItem *> icons = itemsNamed(shown.root(), QStringLiteral("adfPanelIcon"));
        // The count is checked before first() is called, since first() must not be used on an
        // empty list.
        QCOMPARE(icons.size(), 1);
        QCOMPARE(icons.first()->property("name").toString(), QStringLiteral("info.circle"));

        // Two header cells share one divider; the one-cell row has none.
        QCOMPARE(itemsNamed(shown.root(), QStringLiteral("adfCellDivider")).size(), 1);
    }

    // Merged cells: a cell spans its columns' widths and its rows' heights,
    // and the cells after it move on to the columns left free, so every text
    // stands under its own heading.
    void mergedCellsKeepTheirColumns()
    {
        ADFRenderDocument document(fixture(QStringLiteral("merged_cells.json")));
        Shown shown;
        QVERIFY2(show(shown, &document), qPrintable(shown.loader.warnings().join('\n')));
        QML_VERIFY_NO_WARNINGS(shown.loader);

        // Keyed by text, so two cells with the same text would collapse into one entry and the
        // count of 11 below would fail. Keep the fixture's texts distinct.
        QHash<QString, QRectF> rects; // text -> its text item in the scene
        for (QQuickItem *edit : itemsNamed(shown.root(), QStringLiteral("adfText")))
            rects.insert(documentOf(edit)->toPlainText(), edit->mapRectToScene(edit->boundingRect()));
        // A text that is not in the table gives an empty rectangle at (0, 0), not an error.
        const auto rect = [&](const char *text) { return rects.value(QString::fromUtf8(text)); };
        QCOMPARE(rects.size(), 11);
        // The checks below compare left edges. They mean something only if the two headings stand
        // well apart, so that is made sure of first.
        const qreal column = rect("Expected").left() - rect("Case").left();
        QVERIFY(column > 100);

        // Under "Expected", not under "Case".
        QCOMPARE(rect("Shown as pending on the card").left(), rect("Expected").left());
        QCOMPARE(rect("Queued and sent when back online").left(), rect("Expected").left());
        QCOMPARE(rect("Offline").left(), rect("Case").left());
        // "Offline" covers its row and the next: the row after both starts below them.
        QCOMPARE(rect("Offline").top(), rect("Queued and sent when back online").top());
        QVERIFY(rect("Shown as pending on the card").top() >= rect("Queued and sent when back online").bottom());
        QVERIFY(rect("Wide").top() >= rect("Shown as pending on the card").bottom());

        // Dividers: two in each full row, one after "Offline" over both its
        // rows; none in the rows whose cells span to the end ("Wide", and
        // "Odd span", whose span is no number and counts as one, then takes
        // the rest of its row).
        const QList<QQuickItem *> dividers = itemsNamed(shown.root(), QStringLiteral("adfCellDivider"));
        QCOMPARE(dividers.size(), 5);
        // Looks for a divider that starts above the text of "Offline" and ends below the text of
        // the following row. One that covered a single row would miss one of the two conditions.
        const auto offlineDivider = std::find_if(dividers.cbegin(), dividers.cend(), [&](QQuickItem *divider) {
            const QRectF area = divider->mapRectToScene(divider->boundingRect());
            return area.top() < rect("Offline").top() && area.bottom() > rect("Shown as pending on the card").bottom();
        });
        QVERIFY(offlineDivider != dividers.cend());

        // With TAVOLIN_SCREENSHOT_DIR set, the table is saved there as merged-cells.png.
        const QString folder = qEnvironmentVariable("TAVOLIN_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            // Gives the picture a white background; it is set only when a picture is wanted.
            shown.window.setColor(Qt::white);
            QVERIFY(shown.window.grabWindow().save(QDir(folder).filePath(QStringLiteral("merged-cells.png"))));
        }
    }

    // A long design document with big tables is made a slice at a time: the
    // window draws while it fills, and in the end every table stands whole,
    // each text in its own column.
    void bigTablesFillBetweenFrames()
    {
        // The description is turned into JSON bytes and decoded again, so the test document passes
        // through the codec like the inline JSON above.
        ADFRenderDocument document(decodeJson<ADFDocument>(
            QJsonDocument(JiraSite::bigTablesDescription(true)).toJson(QJsonDocument::Compact)));
        // A shortened document would make the table and cell counts below fail for an unrelated
        // reason.
        QVERIFY(!document.isTruncated());
        Shown shown;
        // Passes false so that show() returns before the fill ends; waiting inside it would hide
        // the state this test is about.
        QVERIFY2(show(shown, &document, nullptr, false), qPrintable(shown.loader.warnings().join('\n')));
        // Makes sure the fill is still running when the frame count starts. If it were already
        // over, the frames counted would prove nothing.
        QVERIFY(shown.root()->property("filling").toBool());
        // Counts only frames swapped from here on. More than one by the end of the fill means that
        // the window kept drawing instead of blocking until all was made.
        QSignalSpy frames(&shown.window, &QQuickWindow::frameSwapped);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.root()->property("filling").toBool(), 240000);
        QVERIFY(frames.count() > 1);
        QML_VERIFY_NO_WARNINGS(shown.loader);

        const QList<QQuickItem *> tables = itemsNamed(shown.root(), QStringLiteral("adfTable"));
        QCOMPARE(tables.size(), 5);
        QHash<QString, QRectF> rects; // cell text -> its text item in the scene
        // Reads the last table only. The old places are cleared first, because items move between
        // attempts and stale rectangles would mix with new ones.
        const auto readPlaces = [&] {
            rects.clear();
            for (QQuickItem *edit : itemsNamed(tables.last(), QStringLiteral("adfText")))
                rects.insert(documentOf(edit)->toPlainText(), edit->mapRectToScene(edit->boundingRect()));
        };
        const auto rect = [&](const char *text) { return rects.value(QString::fromUtf8(text)); };
        // The last cells' texts are laid out after they are made, and their
        // rows placed again the turn after: a frame or two after the fill.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // The macro evaluates this lambda again on each try, so the places are read
                // afresh. The last successful try leaves `rects` filled for the checks that
                // follow.
                readPlaces();
                const QRectF table = tables.last()->mapRectToScene(tables.last()->boundingRect());
                // A text not made yet has a null rectangle, which contains() rejects, so the wait
                // goes on until the last cell exists and lies inside the table.
                return table.contains(rect("T5 case 40.10"))
                       && rect("T5 case 40.1").top() > rect("T5 case 39.1").bottom();
            }(),
            30000);
        // One heading row and 40 case rows of 10 cells give 410 distinct texts. Fewer would mean a
        // missing cell or a repeated text.
        QCOMPARE(rects.size(), 41 * 10);
        QCOMPARE(rect("T5 case 40.10").left(), rect("Column 10").left());
        QCOMPARE(rect("T5 case 40.1").left(), rect("Column 1").left());
        QCOMPARE(rect("T5 case 1.10").top(), rect("T5 case 1.1").top());
        QVERIFY(rect("T5 case 40.1").top() > rect("T5 case 39.1").bottom());
        QVERIFY(rect("Column 10").left() > rect("Column 9").right());
        const QRectF table = tables.last()->mapRectToScene(tables.last()->boundingRect());
        QVERIFY(table.contains(rect("T5 case 40.10")));
        const QStringList texts = visibleTexts(shown.root());
        QCOMPARE(texts.last(), QStringLiteral("T5 case 40.10"));
        // The last 410 texts are the cells of the last table, so the entry at size - 411 is the
        // one just before it. With 1000 texts, the cells take 590 to 999 and this reads 589.
        QVERIFY(texts.at(texts.size() - 41 * 10 - 1).startsWith(QStringLiteral("Requirement 200:")));
    }

    // Selected text stands out from the white (or dark) surface, and the
    // selected text reads on the selection.
    void selectionIsClearlyVisible()
    {
        // Relative luminance as WCAG defines it: 0 for black and 1 for white, with each sRGB
        // channel made linear before weighting.
        const auto luminance = [](const QColor &color) {
            const auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
        };
        // The WCAG contrast ratio, the same whichever colour comes first. Equal colours give 1,
        // and black on white gives 1.05 / 0.05 = 21.
        const auto contrast = [&](const QColor &a, const QColor &b) {
            const qreal la = luminance(a);
            const qreal lb = luminance(b);
            return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        };
        ADFRenderDocument document(ADFDocument::fromPlainText(QStringLiteral("select me")));
        Shown shown;
        QVERIFY2(show(shown, &document), qPrintable(shown.loader.warnings().join('\n')));
        const QList<QQuickItem *> edits = itemsNamed(shown.root(), QStringLiteral("adfText"));
        QCOMPARE(edits.size(), 1);
        const QColor selection = edits.first()->property("selectionColor").value<QColor>();
        const QColor selected = edits.first()->property("selectedTextColor").value<QColor>();
        // White has luminance 1 and the dark surface about 0.03, so they fall on opposite sides of
        // 0.5. Exactly one matches the palette's window colour, and only that one is checked.
        for (const QColor &surface : {QColor(Qt::white), QColor("#2b2d31")}) {
            if ((luminance(surface) > 0.5) != (luminance(QGuiApplication::palette().window().color()) > 0.5))
                continue; // the look the palette does not choose
            QVERIFY2(contrast(selection, surface) >= 2.0, qPrintable(selection.name()));
        }
        QVERIFY2(contrast(selected, selection) >= 3.0, qPrintable(selected.name() + QLatin1Char(' ') + selection.name()));
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    void documentTextNeverBecomesMarkupOrOpensScripts()
    {
        // Declared before the scope guard, so on leaving the function the handlers are removed
        // first and no scheme is left pointing at a destroyed recorder.
        UrlRecorder recorder;
        for (const QString &scheme : recordedSchemes)
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
        // A failing QVERIFY or QCOMPARE returns from the function at once. The guard still removes
        // the handlers then, so later tests do not inherit them.
        auto unregister = qScopeGuard([] {
            for (const QString &scheme : recordedSchemes)
                QDesktopServices::unsetUrlHandler(scheme);
        });

        ADFRenderDocument document(fixture(QStringLiteral("injection.json")));
        Shown shown;
        QVERIFY2(show(shown, &document), qPrintable(shown.loader.warnings().join('\n')));
        QML_VERIFY_NO_WARNINGS(shown.loader);

        const QStringList texts = visibleTexts(shown.root());
        QCOMPARE(texts.size(), 3 + 1); // paragraph, heading, card url, mention
        // The tags and the "&amp;" must appear letter for letter. Had the text been read as
        // markup, the tags would vanish and the entity would shrink to a single "&".
        QCOMPARE(texts.at(0), QStringLiteral("<b>not bold</b> <img src=\"https://evil.example/pixel.png\"> &amp; "
                                             "click me then safe"));
        QCOMPARE(texts.at(1), QStringLiteral("<i>heading</i><script>alert(3)</script>"));
        QCOMPARE(texts.at(2), QStringLiteral("javascript:alert(2)"));
        QCOMPARE(texts.at(3), QStringLiteral("<u>@someone</u>"));

        // No markup was read: no image, no bold or italic run in the body.
        const QList<QQuickItem *> edits = itemsNamed(shown.root(), QStringLiteral("adfText"));
        // The first text item is the paragraph whose text was compared above. The clicks further
        // down use the same item.
        QTextDocument *paragraph = documentOf(edits.at(0));
        for (QTextBlock block = paragraph->begin(); block.isValid(); block = block.next()) {
            // A fragment is a run of text with one format, so walking all fragments of all blocks
            // finds even a single bold word or an embedded image.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                QVERIFY(!format.isImageFormat());
                QVERIFY(!format.font().bold());
                QVERIFY(!format.font().italic());
            }
        }
        for (QQuickItem *label : itemsNamed(shown.root(), QStringLiteral("adfPlainBlock")))
            QCOMPARE(label->property("textFormat").toInt(), 0); // Text.PlainText

        // The script link and the script card open nothing; the web link does.
        QQuickItem *edit = edits.at(0);
        // The click is a real mouse event at the link's place in the window, so it takes the same
        // path as a reader's click.
        QTest::mouseClick(&shown.window, Qt::LeftButton, {}, pointOfText(edit, QStringLiteral("click me")));
        QCoreApplication::processEvents();
        QCOMPARE(recorder.opened, QList<QUrl>());

        QList<QQuickItem *> all;
        collect(shown.root(), all);
        for (QQuickItem *item : all) {
            // Matched by class name, since QQuickText is not part of Qt's public headers, and by
            // the exact text, to find the label of the script card.
            if (item->inherits("QQuickText") && item->property("text").toString() == QLatin1String("javascript:alert(2)")) {
                QTest::mouseClick(&shown.window, Qt::LeftButton, {}, item->mapToScene({4, 4}).toPoint());
                break;
            }
        }
        QCoreApplication::processEvents();
        QCOMPARE(recorder.opened, QList<QUrl>());

        QTest::mouseClick(&shown.window, Qt::LeftButton, {}, pointOfText(edit, QStringLiteral("safe")));
        QCoreApplication::processEvents();
        // This also proves the earlier checks: the clicks do reach links and the handlers do
        // record, so the empty lists above mean the links were refused. The exact list rules out a
        // late open from them too.
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://ok.example/page"))});
    }

    // Every node kind the sandbox's documents use, with tiles downloaded from
    // the sandbox. With TAVOLIN_SCREENSHOT_DIR set, the rendered view is
    // saved there as description.png.
    void richDescriptionRendersEveryKind()
    {
        // Declared before the media context, which is handed a plain pointer to the harness's
        // client, so the client outlives it.
        ServiceHarness harness;
        QVERIFY(harness.start());
        const QString base = harness.sandbox.baseUrl().toString(QUrl::StripTrailingSlash);
        // Describes an attachment whose URLs point at the sandbox. Without `thumb` the thumbnail
        // URL stays unset, as for the PDF and the video below.
        const auto attachment = [&](const char *id, const char *name, const char *mime, qint64 size, bool thumb) {
            JiraAttachment a;
            a.id = QString::fromLatin1(id);
            a.filename = QString::fromLatin1(name);
            a.mimeType = QString::fromLatin1(mime);
            a.size = size;
            a.content = base + harness.path(QStringLiteral("api/3/attachment/content/") + a.id);
            if (thumb)
                a.thumbnail = base + harness.path(QStringLiteral("api/3/attachment/thumbnail/") + a.id);
            return a;
        };
        ADFMediaContext context;
        context.setApiClient(harness.client.get());
        context.setAttachments({attachment("10800", "screenshot-1.png", "image/png", 1839, true),
                                attachment("10801", "design-hbr-4.pdf", "application/pdf", 595, false),
                                attachment("10899", "walkthrough.mp4", "video/mp4", 1'500'000, false)});
        // Maps a media id to an attachment id. 10800 is the PNG, the only attachment here with a
        // thumbnail.
        context.setMediaIdToAttachmentId({{QStringLiteral("6c2f0d7e-61a4-4f7b-a2c3-0b9d1e5f8a21"), QStringLiteral("10800")}});

        ADFRenderDocument document(fixture(QStringLiteral("rich_description.json")));
        Shown shown;
        QVERIFY2(show(shown, &document, &context), qPrintable(shown.loader.warnings().join('\n')));
        shown.window.setColor(Qt::white);
        // With the view 560 wide in a window of 600, this leaves an even margin of 20 on both
        // sides of the picture.
        shown.root()->setPosition({20, 20});

        QList<QQuickItem *> all;
        // Collects the items anew on each call, because an image item may be created or become
        // visible only once its download is done.
        const auto thumbnailShown = [&] {
            all.clear();
            collect(shown.root(), all);
            for (QQuickItem *item : all) {
                if (item->inherits("ADFImageItem") && item->isVisible())
                    return true;
            }
            return false;
        };
        // The thumbnail comes over the network from the sandbox, after show() has returned, so it
        // is polled for up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(thumbnailShown(), 10000);
        QML_VERIFY_NO_WARNINGS(shown.loader);

        const QStringList texts = visibleTexts(shown.root());
        // Checks only that each text is present, not the order. "1.5 MB" is the video's size of
        // 1,500,000 bytes as shown to the reader.
        for (const char *expected : {"[taskList]", "[decisionList]", "[extension]", "JSON", "design-hbr-4.pdf",
                                     "walkthrough.mp4", "1.5 MB", "Review the migration", "@Theo Park"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        QCOMPARE(itemsNamed(shown.root(), QStringLiteral("adfPanelIcon")).size(), 5);
        QCOMPARE(itemsNamed(shown.root(), QStringLiteral("adfVideoTile")).size(), 1);
        QCOMPARE(itemsNamed(shown.root(), QStringLiteral("adfFileTile")).size(), 1);

        const QString folder = qEnvironmentVariable("TAVOLIN_SCREENSHOT_DIR");
        // The checks are complete at this point; what follows only makes the picture.
        if (folder.isEmpty())
            return;
        // Makes the window tall enough for the whole view: its implicit height plus 20 above and
        // 20 below. Otherwise a long description would be cut off at 1200.
        shown.window.resize(600, int(shown.root()->implicitHeight()) + 40);
        QCoreApplication::processEvents();
        QTest::qWait(100); // the resized window lays out and draws before the picture
        const QImage image = shown.window.grabWindow();
        QVERIFY(!image.isNull());
        // Saving an image does not create missing folders, so the folder is made first.
        QDir().mkpath(folder);
        QVERIFY(image.save(QDir(folder).filePath(QStringLiteral("description.png"))));
    }
};

// Supplies main() with the application object and runs the slots above. The moc include after it
// is needed because the Q_OBJECT classes are defined in this .cpp and not in a header.
QTEST_MAIN(ADFRendererViewTest)
#include "tst_ADFRendererView.moc"
