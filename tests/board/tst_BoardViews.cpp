// The board views loaded headless over a board view model with scripted
// services: the canvas states, the toolbar's group menu, assignee popover
// and debounced search, a column's limit badge, a collapsed lane, a card
// with every optional row and the card as drawn (selection, theme colours,
// loaded pictures), real mouse drags (to another column and within
// a column), the card menu, and a 2,000-card column that creates only the
// cards on screen.
#include "BoardFixture.h"
#include "support/DrawnBoard.h"
#include "support/InputEvents.h"
#include "support/QmlViewLoader.h"

#include "board/BoardCard.h"
#include "board/BoardCardContext.h"
#include "board/BoardPresentation.h"
#include "board/IssueCardFace.h"
#include "model/JiraIssueFields.h"
#include "services/UserValue.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// Every item under root (see allObjects).
QList<QQuickItem *> allItems(QObject *root)
{
    // Popups, menus and models are objects but not items, so they are left out here and have to be
    // looked up with findChild. Duplicates in the list of objects are passed on; itemsNamed()
    // removes them itself.
    QList<QQuickItem *> out;
    for (QObject *object : allObjects(root)) {
        if (auto *item = qobject_cast<QQuickItem *>(object))
            out.append(item);
    }
    return out;
}

// isVisible() is the effective visibility: an item inside a hidden parent is left out too. The
// dash in a prefix such as "card-" matters, as "card" alone would also match "cardPointer" or
// "cardFace". The order is that of the object tree, not that on screen, so callers sort where
// position counts.
QList<QQuickItem *> itemsNamed(QObject *root, const QString &prefix)
{
    QList<QQuickItem *> found;
    for (QQuickItem *item : allItems(root)) {
        if (item->objectName().startsWith(prefix) && item->isVisible() && !found.contains(item))
            found.append(item);
    }
    return found;
}

// fy is the share of the height measured from the top: on a card 80 high, 0.25 gives a point 20
// below its upper edge. The result is in scene coordinates, which are those the mouse functions of
// Qt Test expect for the window.
QPoint centerOf(QQuickItem *item, double fy = 0.5)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() * fy)).toPoint();
}

// A view of the module shown in a window of its own.
struct Shown
{
    // Declared in this order so that destruction runs the other way round: first the view, then
    // the window that displays it, and last the engine the view was made in.
    QmlViewLoader loader;
    QQuickWindow window;
    std::unique_ptr<QObject> root;

    // False means that the view did not load, is not an item or that its window did not appear.
    // Callers check it at once, because the tests go on to use root without looking.
    bool show(const QString &path, const QVariantMap &properties, QSize size = QSize(1400, 800))
    {
        root = loader.load(path, properties);
        auto *item = qobject_cast<QQuickItem *>(root.get());
        if (!item) {
            for (const QString &w : loader.warnings())
                qWarning("load: %s", qPrintable(w));
            return false;
        }
        // The size is set on both the window and the item before the first frame, so the view is
        // laid out for its final size from the start. The item does not follow the window by
        // itself.
        window.resize(size);
        // This sets the visual parent alone; the view is still owned by root and is deleted
        // through it.
        item->setParentItem(window.contentItem());
        item->setSize(size);
        window.show();
        // Until the window is exposed it draws no frames, and things the views make after their
        // first frame, such as menus, would not come into being.
        return QTest::qWaitForWindowExposed(&window);
    }
    // The board view over a fixture's view model.
    bool showBoard(BoardViewModel *board, QSize size = QSize(1400, 800))
    {
        return show(QStringLiteral("board/qml/KanbanBoardView.qml"),
                    {{QStringLiteral("board"), QVariant::fromValue(board)}}, size);
    }
    QQuickItem *item() const { return qobject_cast<QQuickItem *>(root.get()); }
};

// Presses at `from` and moves to `to`, still holding the button.
void dragAndHold(QQuickWindow *window, QPoint from, QPoint to)
{
    // Dragging begins only after the pointer has moved some distance with the button down, so the
    // way is covered in twelve short moves rather than one jump. From x = 100 to x = 220 they land
    // on 110, 120 and so on; the twelfth is exactly the target.
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(window, from + (to - from) * i / steps, 5);
    }
}

// For drags whose state on the way is of no interest. The release is sent at the same point as the
// last move, so the drop happens where the pointer was last seen.
void drag(QQuickWindow *window, QPoint from, QPoint to)
{
    dragAndHold(window, from, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to, 5);
}

// Keeps fractions, unlike centerOf(), so that edges can be compared exactly.
QRectF sceneRectOf(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

// The tests run real views with real mouse and key events, while the site is played by the
// fixture's scripted services. Every reply has to be queued before the action that asks for it.
// QTRY checks wait for what needs a frame or a later turn of the event loop; plain checks state
// that something holds immediately.
class tst_BoardViews : public QObject
{
    Q_OBJECT

private slots:
    // Numbers shown in the views depend on the default locale. Fixing it here, before the first
    // test, makes the progress text read "1,250 of 5,000" on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void canvasStates_data()
    {
        // The setup word picks the preparation in canvasStates(); the second column is the object
        // name of the one state view that must then be visible.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("visible");
        QTest::newRow("loading") << "none" << "loadingState";
        QTest::newRow("error") << "fail" << "errorState";
        QTest::newRow("board") << "load" << "boardState";
        QTest::newRow("no matches") << "search" << "noMatchesState";
        QTest::newRow("no board") << "noboard" << "noBoardState";
    }
    void canvasStates()
    {
        QFETCH(QString, setup);
        QFETCH(QString, visible);
        // The view model is brought into its state before any view exists, so the view has to pick
        // up the right state when it is created, not just follow a change.
        BoardFixture f(setup == QLatin1String("noboard") ? std::nullopt : std::optional<qint64>(7));
        if (setup == QLatin1String("fail")) {
            f.boardService.configurationReplies.queued.append({{}, QStringLiteral("Server error"), nullptr});
            QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: Server error");
            await(f.viewModel->loadBoard(7));
        } else if (setup == QLatin1String("load") || setup == QLatin1String("search")) {
            f.loadStandard();
            if (setup == QLatin1String("search"))
                f.viewModel->setSearchText(QStringLiteral("nothing like this"));
        }
        Shown shown;
        QVERIFY(shown.showBoard(f.viewModel.get()));
        // All five views are looked up, the hidden ones included, and compared one by one. Two
        // views showing on top of each other would fail just as none at all would.
        for (const char *state : {"loadingState", "errorState", "boardState", "noMatchesState", "noBoardState"}) {
            QQuickItem *item = findByName<QQuickItem>(shown.root.get(), QString::fromLatin1(state));
            QVERIFY(item);
            QCOMPARE(item->isVisible(), visible == QLatin1String(state));
        }
        if (setup == QLatin1String("fail")) {
            QCOMPARE(findByName<QQuickItem>(shown.root.get(), "errorText")->property("text").toString(), QStringLiteral("Server error"));
            // "Retry" refreshes; the loading view shows while it runs.
            const GatePtr gate = makeGate();
            // The gate keeps the retried load running for as long as the checks on the loading
            // view need. It has to be scripted before the click that starts the load.
            f.boardService.scriptLoad(makeConfiguration(QStringLiteral("To Do:1")), {makeIssue("A", "1")}, gate);
            click(findByName<QQuickItem>(shown.root.get(), "retryButton"));
            QTRY_VERIFY(findByName<QQuickItem>(shown.root.get(), "loadingState")->isVisible());
            // How far it has got, once the first page tells the total.
            QQuickItem *progress = findByName<QQuickItem>(shown.root.get(), "loadProgress");
            // The progress item is there but hidden: before the first report there is no total it
            // could show.
            QVERIFY(progress && !progress->isVisible());
            // The last watch belongs to the load started by the retry. The report is made by hand
            // because the gated fake has not delivered any issues.
            f.boardService.watches.last()->reportProgress(1250, 5000);
            QTRY_VERIFY(progress->isVisible());
            QCOMPARE(progress->property("text").toString(), QStringLiteral("1,250 of 5,000 issues"));
            gate->release();
            QTRY_VERIFY(findByName<QQuickItem>(shown.root.get(), "boardState")->isVisible());
        }
        // The standard board has five cards: A, B and C in "To Do", D in "In Progress" and E in
        // "Done".
        if (setup == QLatin1String("load"))
            QCOMPARE(itemsNamed(shown.root.get(), "card-").size() - 0, 5);
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    // A refresh that fails over a shown board keeps the board and says so
    // in one line with "Retry"; a successful retry takes the line away.
    void failedRefreshOverTheBoard()
    {
        BoardFixture f;
        f.loadStandard();
        Shown shown;
        QVERIFY(shown.showBoard(f.viewModel.get()));
        QQuickItem *banner = findByName<QQuickItem>(shown.root.get(), "refreshFailure");
        QVERIFY(banner);
        // Hidden after a successful load; without this check the later one could pass with a line
        // that is simply shown all the time.
        QVERIFY(!banner->isVisible());

        f.boardService.configurationReplies.queued.append({{}, QStringLiteral("Server error (500)"), nullptr});
        QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: Server error (500)");
        // Waits for the refresh to finish, so the state of the line can be checked directly
        // afterwards, without retries.
        await(f.viewModel->refresh());
        QVERIFY(banner->isVisible());
        QVERIFY(findByName<QQuickItem>(shown.root.get(), "boardState")->isVisible());
        QCOMPARE(itemsNamed(shown.root.get(), "card-").size(), 5);
        QCOMPARE(findByName<QQuickItem>(shown.root.get(), "refreshFailureText")->property("text").toString(),
                 QStringLiteral("Failed to refresh the board, showing it as last loaded: Server error (500)"));
        // The cards move down below the line rather than under it.
        QVERIFY(findByName<QQuickItem>(shown.root.get(), "boardState")->y() >= banner->y() + banner->height());

        // The retry is given a different board, one column with one card. The text "To Do: A"
        // below therefore shows that the new load took the place of the old board, not merely that
        // the line went away.
        f.boardService.scriptLoad(makeConfiguration(QStringLiteral("To Do:1")), {makeIssue("A", "1")});
        click(findByName<QQuickItem>(shown.root.get(), "refreshRetryButton"));
        QTRY_VERIFY(!banner->isVisible());
        QCOMPARE(f.board(), QStringLiteral("To Do: A"));
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    void limitBadgeAndCollapsedLane()
    {
        BoardFixture f;
        auto configuration = makeConfiguration(QStringLiteral("To Do:1|Done:3"));
        // With the issues below, "To Do" holds three cards against a maximum of 2 and "Done" one
        // card against a minimum of 3, so the first badge must say Over and the second Under.
        configuration.columnConfig.columns[0].max = 2;
        configuration.columnConfig.columns[1].min = 3;
        // E2's colour key is empty: its lane still gets a (purple) dot.
        auto inEpic = [](const char *key, const char *status, const char *epicKey) {
            JiraIssue issue = makeIssue(key, status);
            EpicLink epic;
            epic.key = QString::fromLatin1(epicKey);
            epic.name = QStringLiteral("Epic ") + QString::fromLatin1(epicKey);
            EpicLink::EpicColor color;
            color.key = QLatin1String(epicKey) == QLatin1String("E2") ? QString() : QStringLiteral("ghx-label-3");
            epic.color = color;
            issue.mutableFields().epic = epic;
            return issue;
        };
        f.load(configuration, {inEpic("A", "1", "E1"), inEpic("B", "1", "E1"), inEpic("C", "1", "E2"), inEpic("D", "3", "E1")});
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Epic);
        Shown shown;
        QVERIFY(shown.showBoard(f.viewModel.get()));
        const QList<QQuickItem *> badges = itemsNamed(shown.root.get(), "limitBadge");
        QCOMPARE(badges.size(), 2);
        QCOMPARE(badges.at(0)->property("limitState").toInt(), int(BoardPresentation::LimitState::Over));
        QCOMPARE(badges.at(1)->property("limitState").toInt(), int(BoardPresentation::LimitState::Under));
        const QList<QQuickItem *> dots = itemsNamed(shown.root.get(), "laneDot");
        // A lane's header is repeated in each column where the lane has cards. "To Do" has E1 and
        // E2, "Done" only E1, which makes three dots: two green ones for E1 and a purple one for
        // E2.
        QCOMPARE(dots.size(), 3);
        QStringList dotColors;
        for (QQuickItem *dot : dots)
            dotColors << dot->property("color").value<QColor>().name();
        // Both lists of colours are sorted because the items come in tree order, which says
        // nothing about the lanes. What counts is which colours there are and how often.
        dotColors.sort();
        QStringList expected{BoardPresentation::namedColor("green", false).name(), BoardPresentation::namedColor("green", false).name(),
                             BoardPresentation::namedColor("purple", false).name()};
        expected.sort();
        QCOMPARE(dotColors, expected);

        // A click on the first header of the first column (lane E1) folds the lane.
        QList<QQuickItem *> chevronItems = itemsNamed(shown.root.get(), "laneChevron");
        // Orders the chevrons by their place on screen, column by column from the left and from
        // top to bottom within a column. The first is then the topmost header of "To Do", whatever
        // order the items were created in.
        std::sort(chevronItems.begin(), chevronItems.end(), [](QQuickItem *a, QQuickItem *b) {
            const QPointF pa = a->mapToScene(QPointF()), pb = b->mapToScene(QPointF());
            return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
        });
        QVERIFY(!chevronItems.isEmpty());
        click(chevronItems.first());
        QTRY_COMPARE(f.viewModel->collapsedSwimlaneIds(), QSet<QString>{QStringLiteral("E1")});
        // Lane E1 keeps its headers in both columns, without cards; E2 shows C.
        int rows = 0;
        for (QQuickItem *list : itemsNamed(shown.root.get(), "columnRows"))
            rows += list->property("count").toInt();
        // Before the click there were seven rows: two headers and three cards in "To Do", one
        // header and one card in "Done". Folding E1 removes A, B and D, which leaves three headers
        // and C.
        QCOMPARE(rows, 4);
        QStringList chevrons;
        for (QQuickItem *chevron : itemsNamed(shown.root.get(), "laneChevron"))
            chevrons << chevron->property("name").toString();
        chevrons.sort();
        // The fold applies to the lane, not to the header clicked: E1 points right in both
        // columns, and only E2 still points down.
        QCOMPARE(chevrons, (QStringList{"chevron.down", "chevron.right", "chevron.right"}));
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    void cardWithEveryRow()
    {
        JiraIssue issue = makeIssue(IssueSpec{"K-1", "1", "Summary", "new", QStringLiteral("u1"), QStringLiteral("10")});
        JiraIssueFields &fields = issue.mutableFields();
        // From here on each assignment feeds one of the card's optional rows, so that all of them
        // have something to show at once.
        fields.labels = QStringList{"a", "b", "c", "d", "e"};
        JiraFixVersion version;
        version.name = QStringLiteral("1.0");
        fields.fixVersions = QList<JiraFixVersion>{version};
        EpicLink epic;
        epic.key = QStringLiteral("EP-1");
        fields.epic = epic;
        fields.duedate = QStringLiteral("2024-06-15");
        JiraPriority priority;
        priority.name = QStringLiteral("High");
        fields.priority = priority;
        fields.storyPoints = 2.5;
        fields.additionalFields.insert(QStringLiteral("cf"), AnyCodableValue(QStringLiteral("<b>Team</b>")));
        BoardCardContext context;
        JiraField field;
        field.id = QStringLiteral("cf");
        field.name = QStringLiteral("Team");
        JiraField::FieldSchema schema;
        schema.type = QStringLiteral("string");
        field.schema = schema;
        context.fieldDefinitions.insert(field.id, field);
        fields.additionalFields.insert(QStringLiteral("cf2"), AnyCodableValue(QStringLiteral("CASE-4005")));
        // The same field object is changed and inserted a second time, so it keeps the string
        // schema set above. Its long name is meant not to fit into half a row.
        field.id = QStringLiteral("cf2");
        field.name = QStringLiteral("Customer reference of the enterprise account");
        context.fieldDefinitions.insert(field.id, field);
        context.extraFieldIds = {QStringLiteral("cf"), QStringLiteral("cf2")};
        BoardCardDisplay display;
        // Assignee and priority are not switched on here although their rows are expected below: a
        // default display already shows them.
        for (CardField field : {CardField::Labels, CardField::FixVersion, CardField::Epic, CardField::StoryPoints, CardField::DueDate})
            display.setShown(field, true);
        // The ids are needed in two places: in the context the card's values are taken from, and
        // in the display that decides which rows are drawn.
        display.extraFieldIds = context.extraFieldIds;

        QmlViewLoader loader;
        // The card is loaded without a window. Its layout can be asked for rows, texts and
        // rectangles all the same, so nothing has to be painted for these checks.
        QML_LOAD_CLEAN(loader, card, QStringLiteral("board/qml/IssueCardView.qml"),
                       (QVariantMap{{QStringLiteral("card"), QVariant::fromValue(BoardCard::from(issue, context))},
                                    {QStringLiteral("display"), QVariant::fromValue(display)},
                                    {QStringLiteral("width"), 260}}));
        auto *face = qobject_cast<IssueCardFace *>(card.get());
        QVERIFY(face);
        for (const char *row : {"cardHeader", "cardSummary", "cardLabels", "cardFixVersions", "cardEpic",
                                "cardExtraFields", "cardStoryPoints", "cardDueDate", "cardAssignee", "cardPriority"})
            QVERIFY2(face->partShown(QString::fromLatin1(row)), row);
        // Server text is drawn as it stands.
        QVERIFY(face->partText(QStringLiteral("cardExtraFields")).contains(QLatin1String("<b>Team</b>")));
        // As high as its rows once complete: a list fills its view by the
        // heights its cards have when made.
        QCOMPARE(face->implicitHeight(), face->partRect(QStringLiteral("cardBottom")).bottom() + 10);
        QCOMPARE(face->height(), face->implicitHeight());
        // A field's name is as wide as its text, at most half the row, and
        // the colon follows it.
        const auto textPiece = [&](const QString &prefix) -> const IssueCardLayout::Piece * {
            // Returns the first text that starts with the prefix, or null. The pointer leads into
            // the layout's own list and must not be used after the card has been laid out again,
            // which is why the name is looked up anew once the width has changed.
            for (const IssueCardLayout::Piece &piece : face->layout().pieces()) {
                if (piece.kind == IssueCardLayout::Kind::Text && piece.text.startsWith(prefix))
                    return &piece;
            }
            return nullptr;
        };
        const IssueCardLayout::Piece *shortName = textPiece(QStringLiteral("Team"));
        const IssueCardLayout::Piece *longName = textPiece(QStringLiteral("Customer"));
        QVERIFY(shortName && longName);
        QVERIFY(!shortName->elided);
        // The width is rounded up to a whole pixel. Rounded down, the text would be a fraction too
        // wide for its own box and would be cut.
        QCOMPARE(shortName->rect.width(),
                 std::ceil(QFontMetricsF(face->layout().font(IssueCardLayout::Font::Small)).horizontalAdvance(shortName->text)));
        QVERIFY(longName->elided);
        // A card 260 wide leaves 240 for a row once 20 is taken off, and a name may take half of
        // that, so the long one is cut at 120.
        QCOMPARE(longName->rect.width(), std::floor((260 - 20) / 2.0));
        for (const IssueCardLayout::Piece *name : {shortName, longName}) {
            // The piece after a name is taken to be its colon, which relies on the layout storing
            // the two one after the other. The colon's left edge is 4 past the end of the name:
            // for a name 120 wide, 124 from where the name begins.
            const IssueCardLayout::Piece *colon = name + 1;
            QCOMPARE(colon->text, QStringLiteral(":"));
            QCOMPARE(colon->rect.x(), name->rect.x() + name->rect.width() + 4);
        }
        // A narrower card lays out again.
        face->setWidth(200);
        // At 200 wide the row has 180 and the name gets 90. An old layout that was kept would
        // still give 120.
        QCOMPARE(textPiece(QStringLiteral("Customer"))->rect.width(), std::floor((200 - 20) / 2.0));

        // Every switch off: key, summary and the empty bottom row.
        BoardCardDisplay noFields;
        // A default display is not an empty one, so every known field is switched off in turn. Its
        // list of extra fields is empty from the start.
        for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
            noFields.setShown(d.field, false);
        QML_LOAD_CLEAN(loader, bare, QStringLiteral("board/qml/IssueCardView.qml"),
                       (QVariantMap{{QStringLiteral("card"), QVariant::fromValue(BoardCard::from(issue, context))},
                                    {QStringLiteral("display"), QVariant::fromValue(noFields)},
                                    {QStringLiteral("width"), 260}}));
        auto *bareFace = qobject_cast<IssueCardFace *>(bare.get());
        for (const char *row : {"cardLabels", "cardEpic", "cardExtraFields", "cardStoryPoints", "cardAssignee", "cardPriority"})
            QVERIFY2(!bareFace->partShown(QString::fromLatin1(row)), row);
        // Rows that are switched off must give up their space as well; a card that merely left
        // them blank would be as high as the full one.
        QVERIFY(bareFace->implicitHeight() < face->implicitHeight());
    }

    // The card as drawn: its border takes the accent when selected, its
    // background the theme's surface, and network pictures replace their
    // stand-ins once loaded.
    // Alone, a card paints its picture where it is drawn; among others that
    // change in the same frame, the pictures are painted ahead, all at once.
    void cardFaceDrawing_data()
    {
        // Five more cards make the window 750 high instead of 200. The checks are made on the
        // first card in both rows; the others are there to change together with it.
        QTest::addColumn<int>("others");
        QTest::newRow("alone") << 0;
        QTest::newRow("among others") << 5;
    }
    void cardFaceDrawing()
    {
        QFETCH(int, others);
        // The pictures are read from here while the cards are shown, and the directory deletes its
        // files when it goes out of scope. Declared first, it outlasts everything that loads from
        // it.
        QTemporaryDir dir;
        const auto pictureOf = [&](const char *name, QColor color) {
            QImage image(40, 40, QImage::Format_ARGB32);
            image.fill(color);
            const QString path = dir.filePath(QString::fromLatin1(name));
            image.save(path);
            return QUrl::fromLocalFile(path).toString();
        };
        // Filled in by hand rather than from an issue, as only the drawing is tested. Blue and red
        // are far from the white and dark grey of the card, so a pixel tells at once whether a
        // picture has arrived.
        BoardCard card;
        card.key = QStringLiteral("K-1");
        card.summary = QStringLiteral("Summary");
        card.hasPriority = true;
        card.priorityName = QStringLiteral("High");
        card.priorityIconUrl = pictureOf("priority.png", Qt::blue);
        card.hasAssignee = true;
        card.assigneeName = QStringLiteral("Ann");
        card.assigneeAvatarUrl = pictureOf("avatar.png", Qt::red);
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, root, QStringLiteral("board/qml/IssueCardView.qml"),
                       (QVariantMap{{QStringLiteral("card"), QVariant::fromValue(card)},
                                    {QStringLiteral("display"), QVariant::fromValue(BoardCardDisplay{})},
                                    {QStringLiteral("width"), 260}}));
        auto *face = qobject_cast<IssueCardFace *>(root.get());
        QQuickWindow window;
        window.setColor(Qt::white);
        window.resize(300, 200);
        face->setParentItem(window.contentItem());
        face->setPosition(QPointF(20, 20));
        // Owns the additional cards, while faces merely points to all of them, the first one
        // included. Being declared after the window, it lets go of its cards before the window is
        // destroyed.
        std::vector<std::unique_ptr<QObject>> more;
        QList<QObject *> faces{face};
        for (int i = 0; i < others; ++i) {
            QML_LOAD_CLEAN(loader, other, QStringLiteral("board/qml/IssueCardView.qml"),
                           (QVariantMap{{QStringLiteral("card"), QVariant::fromValue(card)},
                                        {QStringLiteral("display"), QVariant::fromValue(BoardCardDisplay{})},
                                        {QStringLiteral("width"), 260}}));
            auto *item = qobject_cast<QQuickItem *>(other.get());
            item->setParentItem(window.contentItem());
            // The cards stand below the first one at y = 130, 240, 350, 460 and 570, far enough
            // down to leave the pixels checked on it uncovered.
            item->setPosition(QPointF(20, 130 + 110 * i));
            faces.append(item);
            more.push_back(std::move(other));
        }
        window.resize(300, 200 + 110 * others);
        // Changing all cards within one turn of the event loop puts their changes into the same
        // frame. That is the situation in which pictures are painted ahead.
        const auto setOnAll = [&](const char *name, const QVariant &value) {
            for (QObject *each : std::as_const(faces))
                each->setProperty(name, value);
        };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Takes a new grab of the window for each call, so a retried check sees the latest frame.
        // The point is given in the first card's coordinates and moved to the window's.
        const auto pixel = [&](QPointF at) { return window.grabWindow().pixelColor(face->mapToScene(at).toPoint()); };
        // Allows each channel to be off by up to 7 of 255, which leaves room for blending and
        // rounding but not for mixing up the colours used here.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
        };
        // Both points are at half the card's width. The first is on its upper edge, where the
        // border runs, and the second is 12 below it, on plain background.
        const QPointF border(130, 0.5);
        const QPointF background(130, 12);
        QVERIFY(near(pixel(background), Qt::white));
        setOnAll("surfaceColor", QColor(0x2b, 0x2d, 0x31));
        QTRY_VERIFY(near(pixel(background), QColor(0x2b, 0x2d, 0x31)));

        // Pictures arrive some time after the card is shown, so these two checks wait for them.
        // The red and blue must then appear exactly where the layout says the two parts are.
        QTRY_VERIFY(near(pixel(face->partRect(QStringLiteral("cardAssignee")).center()), Qt::red));
        QTRY_VERIFY(near(pixel(face->partRect(QStringLiteral("cardPriority")).center()), Qt::blue));
        // The avatar is round: its box's corner shows the card.
        QVERIFY(near(pixel(face->partRect(QStringLiteral("cardAssignee")).topLeft() + QPointF(1, 1)), QColor(0x2b, 0x2d, 0x31)));
        // The state before selection is checked first; otherwise a border that had the accent
        // colour from the beginning would pass the next check.
        QVERIFY(!near(pixel(border), face->accentColor()));
        setOnAll("isSelected", true);
        QTRY_VERIFY(near(pixel(border), face->accentColor()));
        // Two changes before the next frame: the picture painted ahead for
        // the first is let go of, and the frame shows both.
        setOnAll("isSelected", false);
        // Set before the event loop runs again, so no frame can come between the two changes. Once
        // the background is white, the border must already be back to normal in that same frame
        // and is checked without waiting.
        setOnAll("surfaceColor", QColor(Qt::white));
        QTRY_VERIFY(near(pixel(background), Qt::white));
        QVERIFY(!near(pixel(border), face->accentColor()));
        QML_VERIFY_NO_WARNINGS(loader);
        // The first card was created before the window and so outlives it. Every card is taken out
        // of the window here, while both still exist.
        for (QObject *each : std::as_const(faces))
            qobject_cast<QQuickItem *>(each)->setParentItem(nullptr);
    }

    // The refresh symbol turns about half its width and 57 % of its height.
    void refreshSymbolPivot()
    {
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, icon, QStringLiteral("board/qml/RefreshIcon.qml"),
                       (QVariantMap{{QStringLiteral("width"), 20}, {QStringLiteral("height"), 20}}));
        auto *turning = qobject_cast<QQuickItem *>(icon->findChild<QObject *>(QStringLiteral("refreshTurning")));
        QVERIFY(turning);
        // The rotation point is in the turning item's own coordinates and is mapped to the icon's,
        // where it has to be at 20 × 0.5 = 10 across and 20 × 0.57 = 11.4 down.
        const QPointF pivot = turning->mapToItem(qobject_cast<QQuickItem *>(icon.get()),
                                                 turning->transformOriginPoint());
        QCOMPARE(pivot, QPointF(10, 11.4));
        // A point of the symbol keeps its distance from the pivot as it turns.
        turning->setRotation(90);
        // After the quarter turn the symbol's own corner is somewhere else, but still √(10² +
        // 11.4²) ≈ 15.16 from the pivot measured before. Had it turned about another point, the
        // distance would in general have changed.
        const QPointF corner = turning->mapToItem(qobject_cast<QQuickItem *>(icon.get()), QPointF(0, 0));
        QCOMPARE(QLineF(pivot, corner).length(), QLineF(QPointF(10, 11.4), QPointF(0, 0)).length());
        QML_VERIFY_NO_WARNINGS(loader);
    }

    // The symbol turns only once a load has lasted: a quick refresh leaves
    // it upright and still.
    void refreshSymbolTurnsOnlyForLongLoads()
    {
        QmlViewLoader loader;
        // The delay is shortened to 150 ms so that both cases, a load shorter than it and one that
        // outlasts it, can be tried quickly.
        QML_LOAD_CLEAN(loader, icon, QStringLiteral("board/qml/RefreshIcon.qml"),
                       (QVariantMap{{QStringLiteral("turnDelay"), 150}}));
        auto *turning = qobject_cast<QQuickItem *>(icon->findChild<QObject *>(QStringLiteral("refreshTurning")));
        QVERIFY(turning);
        icon->setProperty("isRefreshing", true);
        // Gives bindings and events a chance to run, yet takes far less than the delay. Turning at
        // this point would mean that the delay is not kept.
        QCoreApplication::processEvents();
        QVERIFY(!icon->property("isTurning").toBool());
        icon->setProperty("isRefreshing", false);
        QTest::qWait(300); // twice the delay: a turn still due would have started by now
        QVERIFY(!icon->property("isTurning").toBool());
        QCOMPARE(turning->rotation(), 0.0);

        icon->setProperty("isRefreshing", true);
        QTRY_VERIFY(icon->property("isTurning").toBool());
        icon->setProperty("isRefreshing", false);
        // Turning ends the moment loading does, but the symbol may first have to get back to
        // upright, so the angle is waited for while the flag is not.
        QVERIFY(!icon->property("isTurning").toBool());
        QTRY_COMPARE(turning->rotation(), 0.0);
        QML_VERIFY_NO_WARNINGS(loader);
    }

    void toolbar()
    {
        BoardFixture f;
        f.loadStandard();
        Shown shown;
        QVERIFY(shown.show(QStringLiteral("board/qml/BoardToolbarView.qml"),
                           {{QStringLiteral("board"), QVariant::fromValue(f.viewModel.get())}}, QSize(1000, 60)));
        QObject *toolbar = shown.root.get();
        QQuickItem *group = findByName<QQuickItem>(toolbar, "groupButton");
        QCOMPARE(group->property("text").toString(), QStringLiteral("Group"));
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Story);
        QCOMPARE(group->property("text").toString(), QStringLiteral("By Story"));
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Epic);
        QCOMPARE(group->property("text").toString(), QStringLiteral("By Epic"));

        // Assignee popover: loading, then users, then "Clear Selection".
        QSignalSpy loadRequests(toolbar, SIGNAL(loadUsersRequested()));
        // The toolbar does not load users itself: it asks by signal, and its owner sets the
        // loading flag, the list or the failure. The test plays the owner here, and sets the flag
        // before the popover opens.
        toolbar->setProperty("isLoadingUsers", true);
        click(findByName<QQuickItem>(toolbar, "assigneeButton"));
        QTRY_COMPARE(loadRequests.count(), 1);
        // The popover's content may not exist yet, so a null result counts as "not yet" and the
        // lookup is repeated on each try.
        QTRY_VERIFY(findByName<QQuickItem>(toolbar, "usersLoading") && findByName<QQuickItem>(toolbar, "usersLoading")->isVisible());
        QList<UserValue> users;
        for (int i = 1; i <= 5; ++i)
            users.append({QStringLiteral("u%1").arg(i), QStringLiteral("User %1").arg(i), QString()});
        toolbar->setProperty("assignableUsers", QVariant::fromValue(users));
        toolbar->setProperty("isLoadingUsers", false);
        QTRY_VERIFY(findByName<QQuickItem>(toolbar, "userList")->isVisible());
        // With no user selected there is nothing to clear. The button must appear when the filter
        // is set, not when the list is filled.
        QVERIFY(!findByName<QQuickItem>(toolbar, "clearSelection")->isVisible());
        f.viewModel->setFilterUserAccountIds({"u1", "u2", "u3", "u4", "u5"});
        QTRY_VERIFY(findByName<QQuickItem>(toolbar, "clearSelection")->isVisible());
        // Five users are selected and the button has room for three, so the remaining two are
        // given as a number.
        QCOMPARE(findByName<QQuickItem>(toolbar, "moreUsers")->property("text").toString(), QStringLiteral("+2"));
        click(findByName<QQuickItem>(toolbar, "clearSelection"));
        QVERIFY(f.viewModel->filterUserAccountIds().isEmpty());

        // Escape closes the popover; a second click on the button closes it
        // without opening it again (and asking for the users again).
        auto *popup = toolbar->findChild<QObject *>(QStringLiteral("assigneePopup"));
        QVERIFY(popup);
        QTest::keyClick(&shown.window, Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
        // This is a new opening after Escape, so the users are asked for once more and the count
        // goes to 2.
        click(findByName<QQuickItem>(toolbar, "assigneeButton"));
        QTRY_VERIFY(popup->property("opened").toBool());
        QCOMPARE(loadRequests.count(), 2);
        // A press outside an open popover may close it by itself, and the click that follows could
        // then open it again. The count staying at 2 shows that this did not happen.
        click(findByName<QQuickItem>(toolbar, "assigneeButton"));
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(loadRequests.count(), 2);
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        // Loading has finished, nothing has failed and the list is empty: the one combination in
        // which "no users" is the right answer.
        toolbar->setProperty("assignableUsers", QVariant::fromValue(QList<UserValue>()));
        QTRY_VERIFY(findByName<QQuickItem>(toolbar, "noUsers")->isVisible());
        // A load that failed is not an empty list: it says so, with Retry.
        QSignalSpy retries(toolbar, SIGNAL(retryUsersRequested()));
        toolbar->setProperty("usersFailed", true);
        QQuickItem *failure = nullptr;
        // The item is assigned inside the condition so that each try looks it up again; once the
        // check has passed, failure can be used below.
        QTRY_VERIFY((failure = findByName<QQuickItem>(toolbar, "usersFailure")) && failure->isVisible());
        QVERIFY(!findByName<QQuickItem>(toolbar, "noUsers")->isVisible());
        QVERIFY(!findByName<QQuickItem>(toolbar, "userList")->isVisible());
        QCOMPARE(findByName<QQuickItem>(failure, "usersFailureText")->property("text").toString(), QStringLiteral("Couldn't load users"));
        // Retry only emits the signal. The failure stays on screen until the owner resets the
        // flag, which the test does next.
        click(findByName<QQuickItem>(toolbar, "retryUsersButton"));
        QTRY_COMPARE(retries.count(), 1);
        toolbar->setProperty("usersFailed", false);
        QTRY_VERIFY(!failure->isVisible());

        // Three quick keystrokes: one filter change, 0.3 s after the last.
        QSignalSpy filter(f.viewModel.get(), &BoardViewModel::filterStateChanged);
        QQuickItem *search = findByName<QQuickItem>(toolbar, "searchField");
        search->forceActiveFocus();
        QTest::keyClick(&shown.window, Qt::Key_A);
        QTest::keyClick(&shown.window, Qt::Key_B);
        QTest::keyClick(&shown.window, Qt::Key_C);
        // Right after the keys nothing has been filtered yet. One change with the full text "abc"
        // then shows that each key started the delay afresh instead of running its own search.
        QCOMPARE(filter.count(), 0);
        QTRY_COMPARE(filter.count(), 1);
        QCOMPARE(f.viewModel->searchText(), QStringLiteral("abc"));
        QTest::qWait(400); // longer than the search delay: a second filter would have run by now
        QCOMPARE(filter.count(), 1);
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    // Choosing the active grouping again keeps its mark; the assignee
    // popover stays 220 × 200 with "Clear Selection" shown.
    void toolbarGroupMarkAndPopoverSize()
    {
        BoardFixture f;
        f.loadStandard();
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Epic);
        Shown shown;
        // The window is 400 high, unlike the 60 in toolbar(), because the popover of 200 has to
        // fit into it for its size to be checked.
        QVERIFY(shown.show(QStringLiteral("board/qml/BoardToolbarView.qml"),
                           {{QStringLiteral("board"), QVariant::fromValue(f.viewModel.get())}}, QSize(1000, 400)));
        QObject *toolbar = shown.root.get();
        auto epicItem = [&] {
            // Items of an open menu are not children of the toolbar but lie in the window's
            // overlay, so the search begins at the window's content. The class is compared by
            // name, since the C++ type of a menu item is private to Qt.
            for (QQuickItem *item : allItems(shown.window.contentItem())) {
                if (item->inherits("QQuickMenuItem") && item->isVisible() && item->property("text").toString() == QLatin1String("By Epic"))
                    return item;
            }
            return static_cast<QQuickItem *>(nullptr);
        };
        // The menu is made after the toolbar's first frame.
        QObject *menu = nullptr;
        QTRY_VERIFY((menu = toolbar->findChild<QObject *>(QStringLiteral("groupMenu"))));
        // The first round picks the grouping that is already active, a click that could switch a
        // checkable item off. The second round opens the menu again to see whether the mark
        // survived.
        for (int round = 0; round < 2; ++round) {
            click(findByName<QQuickItem>(toolbar, "groupButton"));
            QTRY_VERIFY(menu->property("opened").toBool());
            QQuickItem *epic = epicItem();
            QVERIFY(epic);
            QVERIFY2(epic->property("checked").toBool(), "the active grouping has no mark");
            QQuickItem *mark = findByName<QQuickItem>(epic, "groupCheckmark");
            QVERIFY(mark && mark->isVisible());
            click(epic);
            QTRY_VERIFY(!menu->property("visible").toBool());
            QCOMPARE(f.viewModel->swimlaneStrategy(), SwimlaneStrategy::Epic);
        }

        toolbar->setProperty("assignableUsers", QVariant::fromValue(QList<UserValue>{{"u1", "Ann", ""}}));
        // One selected user is enough for "Clear Selection" to be shown, the case in which the
        // popover could grow beyond its fixed size.
        f.viewModel->setFilterUserAccountIds({"u1"});
        click(findByName<QQuickItem>(toolbar, "assigneeButton"));
        QQuickItem *popup = nullptr;
        // Despite its name, popup is the "Clear Selection" item, searched for in the whole window.
        // The popover whose size is measured is assigneePopup below.
        QTRY_VERIFY((popup = findByName<QQuickItem>(shown.window.contentItem(), "clearSelection")) && popup->isVisible());
        QObject *assigneePopup = toolbar->findChild<QObject *>(QStringLiteral("assigneePopup"));
        QVERIFY(assigneePopup);
        QCOMPARE(assigneePopup->property("width").toReal(), 220.0);
        QCOMPARE(assigneePopup->property("height").toReal(), 200.0);
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    void dragToAnotherColumn()
    {
        BoardFixture f;
        f.loadStandard();
        f.issueService.transitionReplies.queued.append({{makeTransition("21", "2")}, {}, nullptr});
        Shown shown;
        QVERIFY(shown.showBoard(f.viewModel.get()));
        QQuickItem *cardA = findByName<QQuickItem>(shown.root.get(), "card-A");
        QQuickItem *cardD = findByName<QQuickItem>(shown.root.get(), "card-D");
        QVERIFY(cardA && cardD);
        QVERIFY(cardA->isVisible() && cardD->isVisible());
        // Over D the column shows the line at D, not the mark of a free drop;
        // below D (the free area of "In Progress") the other way round.
        QQuickItem *inProgress = cardD->parentItem();
        // Climbs from the card to the first parent that has an isTargeted property, which is the
        // column. An unknown property gives an invalid value, and running out of parents ends the
        // loop with null.
        while (inProgress && !inProgress->property("isTargeted").isValid())
            inProgress = inProgress->parentItem();
        QVERIFY(inProgress);
        dragAndHold(&shown.window, centerOf(cardA), centerOf(cardD));
        // The chip under the pointer shows the dragged card: its key and summary.
        QQuickItem *preview = findByName<QQuickItem>(shown.root.get(), "dragPreview");
        QVERIFY(preview && preview->isVisible());
        QCOMPARE(centerOf(preview), centerOf(cardD));
        QStringList previewTexts;
        // Gathers the texts that can be seen inside the chip. Comparing the whole list also
        // catches a text too many, not just a missing one.
        for (QQuickItem *item : allItems(preview)) {
            if (item->isVisible() && !item->property("text").toString().isEmpty())
                previewTexts.append(item->property("text").toString());
        }
        QCOMPARE(previewTexts, (QStringList{"A", "Summary of A"}));
        // Still held over D: the line there announces the exact place, so the column as a whole
        // must not be marked as well.
        QVERIFY(!inProgress->property("isTargeted").toBool());
        QCOMPARE(itemsNamed(shown.root.get(), "insertionLine").size(), 1);
        // This is 60 below D's lower edge, where "In Progress" has no more cards. A drop there
        // goes to the end of the column, hence D A in the result.
        const QPoint target = cardD->mapToScene(QPointF(cardD->width() / 2, cardD->height() + 60)).toPoint();
        QTest::mouseMove(&shown.window, target, 5);
        QVERIFY(inProgress->property("isTargeted").toBool());
        QVERIFY(itemsNamed(shown.root.get(), "insertionLine").isEmpty());
        QTest::mouseRelease(&shown.window, Qt::LeftButton, {}, target, 5);
        QTRY_COMPARE(f.board(), QStringLiteral("To Do: B C | In Progress: D A | Done: E"));
        // One drop asks for the transitions of A once; moving over the column beforehand must not
        // have asked for anything.
        QCOMPARE(f.issueService.transitionCalls, QStringList{"A"});
        QTRY_COMPARE(f.issueService.performCalls, (QList<std::pair<QString, QString>>{{"A", "21"}}));
        // The key of the dragged card is cleared by the release. If it stayed, the board would go
        // on treating A as being dragged.
        QCOMPARE(f.viewModel->draggingIssueKey(), QString());
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    void dragWithinColumn_data()
    {
        QTest::addColumn<double>("fy");
        // The half of the card under the pointer decides the side: a quarter of the way down means
        // before A, three quarters means after it.
        QTest::addColumn<bool>("before");
        QTest::newRow("upper half of A") << 0.25 << true;
        QTest::newRow("lower half of A") << 0.75 << false;
    }
    void dragWithinColumn()
    {
        QFETCH(double, fy);
        QFETCH(bool, before);
        BoardFixture f;
        f.loadStandard();
        Shown shown;
        QVERIFY(shown.showBoard(f.viewModel.get()));
        QQuickItem *cardA = findByName<QQuickItem>(shown.root.get(), "card-A");
        QQuickItem *cardC = findByName<QQuickItem>(shown.root.get(), "card-C");
        QVERIFY(cardA && cardC);
        // While C is held over A, the line shows on that side of A.
        dragAndHold(&shown.window, centerOf(cardC), centerOf(cardA, fy));
        const QList<QQuickItem *> lines = itemsNamed(shown.root.get(), "insertionLine");
        QCOMPARE(lines.size(), 1);
        const QRectF line = sceneRectOf(lines.first());
        const QRectF a = sceneRectOf(cardA);
        // The line has to lie in the gap next to A, not on the card itself, and within 8 of its
        // edge: above the upper edge for "before", below the lower one for "after". The message
        // gives all four edges, since a failure can hardly be understood without them.
        QVERIFY2(before ? line.bottom() <= a.top() && line.top() >= a.top() - 8
                        : line.top() >= a.bottom() && line.bottom() <= a.bottom() + 8,
                 qPrintable(QStringLiteral("line %1..%2, card %3..%4").arg(line.top()).arg(line.bottom()).arg(a.top()).arg(a.bottom())));
        // The line is set in by 4 on either side, which makes it 8 narrower than the card.
        QCOMPARE(line.left(), a.left() + 4);
        QCOMPARE(line.width(), a.width() - 8);
        QTest::mouseRelease(&shown.window, Qt::LeftButton, {}, centerOf(cardA, fy), 5);
        QTRY_COMPARE(f.issueService.rankCalls.size(), 1);
        QCOMPARE(f.issueService.rankCalls.first().key, QStringLiteral("C"));
        QCOMPARE(f.issueService.rankCalls.first().anchor, QStringLiteral("A"));
        QCOMPARE(f.issueService.rankCalls.first().before, before);
        QCOMPARE(f.board().section(QStringLiteral(" |"), 0, 0),
                 before ? QStringLiteral("To Do: C A B") : QStringLiteral("To Do: A C B"));
        // The card stayed in its column, so no transition may have been run; the rank call is all
        // that is sent.
        QVERIFY(f.issueService.performCalls.isEmpty());
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    // Grouped by epic, a card dropped on a card of another epic's lane in
    // its column is ranked against that card and keeps its own lane: held
    // over the card the line shows there, as over a card of its own lane.
    void aDropOnAnotherLanesCardRanksAgainstIt()
    {
        BoardFixture f;
        auto inEpic = [](const char *key, const char *epicKey) {
            JiraIssue issue = makeIssue(key, "1");
            EpicLink epic;
            epic.key = QString::fromLatin1(epicKey);
            epic.name = QStringLiteral("Epic ") + QString::fromLatin1(epicKey);
            issue.mutableFields().epic = epic;
            return issue;
        };
        // All four issues have status 1 and share one column. Grouped by epic it shows A and B in
        // the first lane and C and D in the second, so a drag from A to C crosses lanes without
        // changing the column.
        f.load(makeConfiguration(QStringLiteral("To Do:1|Done:3")),
               {inEpic("A", "E1"), inEpic("B", "E1"), inEpic("C", "E2"), inEpic("D", "E2")});
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Epic);
        Shown shown;
        QVERIFY(shown.showBoard(f.viewModel.get()));
        QQuickItem *cardA = findByName<QQuickItem>(shown.root.get(), "card-A");
        QQuickItem *cardB = findByName<QQuickItem>(shown.root.get(), "card-B");
        QQuickItem *cardC = findByName<QQuickItem>(shown.root.get(), "card-C");
        QVERIFY(cardA && cardB && cardC);
        dragAndHold(&shown.window, centerOf(cardA), centerOf(cardC, 0.25));
        QCOMPARE(itemsNamed(shown.root.get(), "insertionLine").size(), 1);
        // From the other lane the pointer goes back over B in A's own lane and then to C again.
        // There must be exactly one line each time: none left behind, and none missing over the
        // foreign lane.
        QTest::mouseMove(&shown.window, centerOf(cardB, 0.75), 5);
        QCOMPARE(itemsNamed(shown.root.get(), "insertionLine").size(), 1);
        QTest::mouseMove(&shown.window, centerOf(cardC, 0.75), 5);
        QCOMPARE(itemsNamed(shown.root.get(), "insertionLine").size(), 1);
        QTest::mouseRelease(&shown.window, Qt::LeftButton, {}, centerOf(cardC, 0.75), 5);
        QTRY_COMPARE(f.viewModel->draggingIssueKey(), QString());
        QTRY_COMPARE(f.issueService.rankCalls.size(), 1);
        QCOMPARE(f.issueService.rankCalls.at(0).key, QStringLiteral("A"));
        QCOMPARE(f.issueService.rankCalls.at(0).anchor, QStringLiteral("C"));
        // The release was on the lower half of C, so A goes after it. The earlier stops over C's
        // upper half and over B must have left no trace in the rank.
        QCOMPARE(f.issueService.rankCalls.at(0).before, false);
        QVERIFY(f.issueService.performCalls.isEmpty());
        // The column's order is B C A D; A stays in E1's lane, now after B.
        QCOMPARE(f.board(), QStringLiteral("To Do: B C A D | Done:"));
        // Reads the rows as the column's model holds them, a header by its lane name and a card by
        // its key. Grouping splits the order B C A D without re-sorting it: B and A fall to the
        // first lane, C and D to the second.
        QStringList drawn;
        for (const BoardRow &row : f.viewModel->columnsModel()->cards(0)->rows())
            drawn << (row.kind == BoardRow::Kind::LaneHeader ? row.laneName : row.issue.key());
        QCOMPARE(drawn, (QStringList{"Epic E1", "B", "A", "Epic E2", "C", "D"}));
        QVERIFY(!f.viewModel->moveError());
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    void contextMenu()
    {
        BoardFixture f;
        f.loadStandard();
        f.issueService.transitionReplies.queued.append({{makeTransition("31", "3")}, {}, nullptr});
        Shown shown;
        QVERIFY(shown.show(QStringLiteral("board/qml/KanbanBoardView.qml"),
                           {{QStringLiteral("board"), QVariant::fromValue(f.viewModel.get())},
                            {QStringLiteral("siteUrl"), QStringLiteral("https://site.example/")}}));
        // The menu is made after the board's first frame.
        QObject *menu = nullptr;
        QTRY_VERIFY((menu = shown.root->findChild<QObject *>(QStringLiteral("cardMenu"))));
        // The menu is asked through its own QML function which move entries it offers. The
        // function returns var, hence the QVariant for the result.
        auto moveEntries = [&]() {
            QVariant names;
            QMetaObject::invokeMethod(menu, "moveEntryNames", Q_RETURN_ARG(QVariant, names));
            return names.toStringList();
        };
        // The first card of its lane: only down and to the bottom. The menu
        // opens at the pointer.
        const QPoint atA = centerOf(findByName<QQuickItem>(shown.root.get(), "card-A"), 0.25) + QPoint(30, 0);
        QTest::mouseClick(&shown.window, Qt::RightButton, {}, atA);
        QTRY_VERIFY(menu->property("opened").toBool());
        // The position on screen belongs to the item Qt wraps around the menu, which is the parent
        // of its content item. Its upper left corner must be at the point that was clicked.
        auto *menuItem = qobject_cast<QQuickItem *>(menu->property("contentItem").value<QObject *>());
        QVERIFY(menuItem);
        QQuickItem *popupItem = menuItem->parentItem();
        QVERIFY(popupItem);
        QCOMPARE(popupItem->mapToScene(QPointF()).toPoint(), atA);
        QCOMPARE(moveEntries(), (QStringList{"moveDown", "moveBottom"}));
        // The transitions are requested when the menu opens and arrive later; the entries for
        // moving the card do not depend on them and were already checked.
        QTRY_VERIFY(!menu->property("isLoadingTransitions").toBool());
        QCOMPARE(f.issueService.transitionCalls, QStringList{"A"});
        const QVariantList transitions = menu->property("transitions").toList();
        QCOMPARE(transitions.size(), 1);
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!menu->property("visible").toBool());

        // The only card of its lane: no move submenu at all.
        click(findByName<QQuickItem>(shown.root.get(), "card-D"), Qt::RightButton);
        QTRY_VERIFY(menu->property("opened").toBool());
        // D is first and last at once, so no direction is left to move it in.
        QCOMPARE(moveEntries(), QStringList());
        QTRY_VERIFY(!menu->property("isLoadingTransitions").toBool());
        QCOMPARE(menu->property("transitions").toList().size(), 0); // nothing scripted: empty list

        // "Copy link" puts the browse address on the clipboard.
        QGuiApplication::clipboard()->clear();
        // Triggers the entry without a click, while the menu is still open for D, whose key must
        // be in the copied text. The site address passed in ends with a slash, and the result must
        // not have it twice.
        QMetaObject::invokeMethod(shown.root->findChild<QObject *>(QStringLiteral("copyLink")), "triggered");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://site.example/browse/D"));
        QMetaObject::invokeMethod(menu, "close");
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    // The pointing hand over a card, over no other part of the column.
    void cursorOverCards()
    {
        BoardFixture f;
        f.loadStandard();
        Shown shown;
        QVERIFY(shown.showBoard(f.viewModel.get()));
        QQuickItem *cardA = findByName<QQuickItem>(shown.root.get(), "card-A");
        QQuickItem *cardB = findByName<QQuickItem>(shown.root.get(), "card-B");
        QVERIFY(cardA && cardB);
        const QRectF a = sceneRectOf(cardA);
        // The places alternate between card and not card, so the shape has to change with every
        // move. The second is the middle of the gap between A and B; the last is 30 above A.
        const QList<std::pair<QPoint, Qt::CursorShape>> places{
            {centerOf(cardA), Qt::PointingHandCursor},
            {QPointF(a.center().x(), (a.bottom() + sceneRectOf(cardB).top()) / 2).toPoint(), Qt::ArrowCursor},
            {centerOf(cardB, 0.9), Qt::PointingHandCursor},
            {QPointF(a.center().x(), a.top() - 30).toPoint(), Qt::ArrowCursor}, // the column's header
        };
        // The offscreen window keeps no cursor of its own: the shape is the
        // one of the column's pointer area under the mouse.
        for (const auto &[place, shape] : places) {
            QTest::mouseMove(&shown.window, place, 5);
            // Stays an arrow when no pointer area lies under the place, which is as good as an
            // area that asks for an arrow.
            Qt::CursorShape cursor = Qt::ArrowCursor;
            for (QQuickItem *area : itemsNamed(shown.root.get(), "cardPointer")) {
                if (sceneRectOf(area).contains(place))
                    cursor = area->cursor().shape();
            }
            QCOMPARE(cursor, shape);
        }
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    // A click anywhere on the board that no card takes deselects: between
    // the columns, and on the empty part of a column below its cards.
    void clickOnTheEmptyBoardDeselects()
    {
        BoardFixture f;
        f.loadStandard();
        Shown shown;
        QVERIFY(shown.showBoard(f.viewModel.get()));
        QQuickItem *cardD = findByName<QQuickItem>(shown.root.get(), "card-D");
        QVERIFY(cardD);
        // One point is 80 below D within its column, the other at the same height but 18 to the
        // left of the card, in the space between two columns.
        const QPoint belowD = cardD->mapToScene(QPointF(cardD->width() / 2, cardD->height() + 80)).toPoint();
        const QPoint betweenColumns = cardD->mapToScene(QPointF(-12 - 6, cardD->height() + 80)).toPoint();
        for (const QPoint empty : {belowD, betweenColumns}) {
            // The card is selected again for each place. Otherwise the second click would find
            // nothing selected and prove nothing.
            click(cardD);
            QCOMPARE(f.viewModel->selectedIssueKey(), QStringLiteral("D"));
            QTest::mouseClick(&shown.window, Qt::LeftButton, {}, empty);
            QVERIFY2(f.viewModel->selectedIssueKey().isEmpty(),
                     qPrintable(QStringLiteral("a click at %1, %2 keeps the selection").arg(empty.x()).arg(empty.y())));
        }
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    // Seven columns in a window that shows about three: a sideways wheel,
    // a touchpad swipe and Shift+wheel over the columns scroll the board;
    // the bar reaches both paddings exactly; a card dragged to the right
    // edge scrolls the board until it can be dropped on the last column.
    void boardScrollsSideways()
    {
        BoardFixture f;
        f.load(makeConfiguration(QStringLiteral("A:1|B:2|C:3|D:4|E:5|F:6|G:7")),
               {makeIssue("K-1", "1"), makeIssue("K-2", "1"), makeIssue("K-3", "2")});
        // The status with id 7 belongs to the last column, G. Transition 77 is what allows K-1 to
        // be dropped there at the end of the test.
        f.issueService.transitionReplies.queued.append({{makeTransition("77", "7")}, {}, nullptr});
        Shown shown;
        QVERIFY(shown.showBoard(f.viewModel.get(), QSize(1000, 600)));
        QQuickItem *list = findByName<QQuickItem>(shown.root.get(), "columnsList");
        QVERIFY(list);
        // A list creates only the columns near its view, so itemAtIndex can give null. The empty
        // rectangle returned then fails the comparison, and a QTRY check simply asks again.
        auto columnEdges = [&](int index) {
            QQuickItem *column = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, column), Q_ARG(int, index));
            return column ? column->mapRectToScene(QRectF(0, 0, column->width(), column->height())) : QRectF();
        };
        auto contentX = [list] { return list->property("contentX").toReal(); };
        QCOMPARE(columnEdges(0).left(), 16.0);

        QQuickItem *card = findByName<QQuickItem>(shown.root.get(), "card-K-1");
        const QPointF overColumn = card->mapToScene(QPointF(card->width() / 2, card->height() + 40));
        qreal before = contentX();
        // A plain wheel turn belongs to the column under the pointer. It is tried first, while the
        // board is still at its start, where any sideways movement would show.
        sendWheel(&shown.window, overColumn, QPoint(0, -120)); // plain wheel: the column's own
        QCOMPARE(contentX(), before);
        sendWheel(&shown.window, overColumn, QPoint(-120, 0)); // a sideways wheel
        QTRY_VERIFY(contentX() > before);
        before = contentX();
        // A touchpad reports pixels, and hardly ever purely sideways ones. The small vertical part
        // of 3 must not turn the swipe of 40 into vertical scrolling.
        sendWheel(&shown.window, overColumn, QPoint(), Qt::NoModifier, QPoint(-40, 3)); // a swipe
        QTRY_VERIFY(contentX() > before);
        before = contentX();
        sendWheel(&shown.window, overColumn, QPoint(0, -120), Qt::ShiftModifier);
        QTRY_VERIFY(contentX() > before);
        before = contentX();
        // Shift with the wheel turned the other way has to lead back; one direction alone could be
        // the result of a wrong sign.
        sendWheel(&shown.window, overColumn, QPoint(0, 120), Qt::ShiftModifier);
        QTRY_VERIFY(contentX() < before);

        // The bar: the thumb dragged past either end stops at the paddings.
        QQuickItem *thumb = findByName<QQuickItem>(shown.root.get(), "scrollThumb");
        QQuickItem *track = findByName<QQuickItem>(shown.root.get(), "scrollTrack");
        QVERIFY(thumb && track && thumb->isVisible());
        // Past the ends of the track (still inside the window).
        const int trackY = centerOf(thumb).y();
        // The pointer ends at x = 999, beyond the track. The thumb has to stop at the track's end,
        // and the board where the right edge of column G is at 1000 − 16 = 984.
        drag(&shown.window, centerOf(thumb), QPoint(999, trackY));
        QTRY_COMPARE(columnEdges(6).right(), 1000.0 - 16);
        const qreal trackRight = track->mapToScene(QPointF(track->width(), 0)).x();
        QCOMPARE(thumb->mapToScene(QPointF(thumb->width(), 0)).x(), trackRight);
        // Also brings the board back to its start, which the last part relies on: K-1 has to be on
        // screen to be picked up.
        drag(&shown.window, centerOf(thumb), QPoint(1, trackY));
        QTRY_COMPARE(columnEdges(0).left(), 16.0);
        QCOMPARE(thumb->mapToScene(QPointF(0, 0)).x(), track->mapToScene(QPointF(0, 0)).x());

        // A card held at the right edge scrolls the board to its end.
        const QPoint from = centerOf(card);
        // The target is 8 inside the window's right edge, close enough for the board to start
        // scrolling.
        const QPoint edge(1000 - 8, from.y());
        QTest::mousePress(&shown.window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 12; ++i)
            QTest::mouseMove(&shown.window, from + (edge - from) * i / 12, 5);
        // No more mouse moves are sent while this waits, so the board has to keep scrolling by
        // itself for as long as the card is held at the edge.
        QTRY_COMPARE(columnEdges(6).right(), 1000.0 - 16);
        const QPoint lastColumn = columnEdges(6).center().toPoint();
        // The last column's place is known only now that the scrolling has ended. The extra move
        // makes it the column under the pointer before the button is released.
        QTest::mouseMove(&shown.window, lastColumn, 5);
        QTest::mouseRelease(&shown.window, Qt::LeftButton, {}, lastColumn, 5);
        // The columns are separated by " | " and counted from 0, so field 6 is the seventh, G.
        QTRY_COMPARE(f.board().section(QStringLiteral(" | "), 6, 6), QStringLiteral("G: K-1"));
        QCOMPARE(f.viewModel->draggingIssueKey(), QString());
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    // A column builds its cards when it first comes into the board's view
    // and keeps them when it leaves it again.
    void columnsBuildCardsWhenTheyComeIntoView()
    {
        BoardFixture f;
        QList<JiraIssue> issues;
        // One card per column, numbered like its status, so the presence of a card tells whether
        // its column has been built.
        for (int column = 1; column <= 7; ++column)
            issues.append(makeIssue(QStringLiteral("K-%1").arg(column), QString::number(column)));
        f.load(makeConfiguration(QStringLiteral("A:1|B:2|C:3|D:4|E:5|F:6|G:7")), issues);
        Shown shown;
        QVERIFY(shown.showBoard(f.viewModel.get(), QSize(1000, 600)));
        QVERIFY(findByName<QQuickItem>(shown.root.get(), "card-K-1"));
        // Hidden items are found by this search too, so null means that the card has not been
        // created at all. The headers, by contrast, are all there from the beginning.
        QVERIFY(!findByName<QQuickItem>(shown.root.get(), "card-K-7"));
        QCOMPARE(itemsNamed(shown.root.get(), "columnCount").size(), 7); // every column header is there

        QQuickItem *list = findByName<QQuickItem>(shown.root.get(), "columnsList");
        const QPointF overColumns = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        // Scrolls one wheel turn at a time until the card exists. The limit of 40 turns ends the
        // loop if it never appears, and the check after it then fails.
        for (int i = 0; i < 40 && !findByName<QQuickItem>(shown.root.get(), "card-K-7"); ++i) {
            sendWheel(&shown.window, overColumns, QPoint(-120, 0));
            QTest::qWait(20); // the list lays out the columns the turn brought in
        }
        QQuickItem *last = findByName<QQuickItem>(shown.root.get(), "card-K-7");
        QVERIFY(last);
        auto *lastFace = qobject_cast<IssueCardFace *>(findByName<QQuickItem>(last, "cardFace"));
        QVERIFY(lastFace);
        QCOMPARE(lastFace->partText(QStringLiteral("cardSummary")), QStringLiteral("Summary of K-7"));
        // Scrolls back until the view is at its start, which lies 16 before the list's origin
        // because of the left padding.
        for (int i = 0; i < 40 && list->property("contentX").toReal() > list->property("originX").toReal() - 16; ++i) {
            sendWheel(&shown.window, overColumns, QPoint(120, 0));
            QTest::qWait(20); // the list lays out the columns the turn brought in
        }
        // The same item as before, not just one of the same name: column G was kept while it was
        // out of view and not built a second time.
        QCOMPARE(findByName<QQuickItem>(shown.root.get(), "card-K-7"), last);
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    // Grouped by assignee, a search that swaps every card of a column for
    // others under the same lanes, then no grouping: the column draws its
    // own cards, with no lane header or card of before left drawn.
    void aColumnDrawsOnlyItsRowsWhenItsLanesChange()
    {
        BoardFixture f;
        const auto issue = [](const QString &key, const QString &summary, const std::optional<QString> &assignee) {
            // All issues get status 2, so they share "In Progress" and the other column stays
            // empty. An assignee of nullopt makes the issue unassigned.
            IssueSpec spec{key, QStringLiteral("2"), summary};
            spec.assigneeId = assignee;
            return makeIssue(spec);
        };
        const QString jonas = QStringLiteral("jonas");
        const QString mira = QStringLiteral("mira");
        const QString priya = QStringLiteral("priya");
        f.load(makeConfiguration(QStringLiteral("To Do:1|In Progress:2")),
               {issue("O-26", "Orbit share sheet", jonas), issue("O-14", "Orbit onboarding", std::nullopt),
                issue("O-15", "Orbit notifications", QStringLiteral("ada")), issue("O-28", "Orbit timeline", jonas),
                issue("O-18", "Orbit sync queue", jonas), issue("O-23", "Orbit offline cache", std::nullopt),
                issue("O-1", "Orbit widgets", mira), issue("O-27", "Orbit crash reporter", priya),
                issue("H-1", "Harbor sync", jonas), issue("H-21", "Harbor notifications", mira),
                issue("H-7", "Harbor auto-update", std::nullopt), issue("H-11", "Harbor settings", priya),
                issue("H-20", "Harbor onboarding", QStringLiteral("sandbox")),
                issue("H-35", "Harbor crash reporter", QStringLiteral("ada")),
                issue("H-12", "Harbor onboarding", std::nullopt)});
        Shown shown;
        QVERIFY(shown.showBoard(f.viewModel.get(), QSize(1000, 1000)));
        BoardViewModel *board = f.viewModel.get();
        // Compares what the window draws with what the view model holds and waits until the two
        // agree. The last difference found is kept, so a failure can name it together with the
        // step.
        const auto drawnAsHeld = [&](const char *when) {
            QString problem;
            QTRY_VERIFY2((problem = DrawnBoard::mismatch(&shown.window, board)).isEmpty(),
                         qPrintable(QLatin1String(when) + QStringLiteral(": ") + problem));
        };
        board->setSearchText(QStringLiteral("orbit"));
        board->setSwimlaneStrategy(SwimlaneStrategy::Assignee);
        drawnAsHeld("orbit by assignee");
        // Counting the unassigned as a lane, the first search gives 8 cards in 5 lanes and this
        // one 7 cards in 6. Both make 13 rows, and 5 of the lanes are the same, so neither the
        // number of rows nor most of the headers give away that every card has changed.
        board->setSearchText(QStringLiteral("harbor"));
        drawnAsHeld("harbor by assignee");
        // Now all headers go at once and 7 rows remain where there were 13. Anything still drawn
        // below them would be left over from before.
        board->setSwimlaneStrategy(SwimlaneStrategy::None);
        drawnAsHeld("harbor, no group");
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }

    void longColumnCreatesOnlyVisibleCards()
    {
        BoardFixture f;
        QList<JiraIssue> issues;
        for (int i = 0; i < 2000; ++i)
            issues.append(makeIssue(QStringLiteral("L-%1").arg(i), QStringLiteral("1")));
        f.load(makeConfiguration(QStringLiteral("To Do:1|Done:3")), issues);
        Shown shown;
        QVERIFY(shown.showBoard(f.viewModel.get()));
        int cards = 0;
        // Counts every card that exists, not just the visible ones as itemsNamed() would: cards
        // created out of sight are the cost this test is about.
        for (QQuickItem *item : allItems(shown.root.get())) {
            if (item->objectName().startsWith(QLatin1String("card-L-")))
                ++cards;
        }
        // The lower limit rules out an empty column passing as a thrifty one. The upper one leaves
        // room for some cards beyond the visible part, yet is far below the 2,000 in the column.
        QVERIFY2(cards > 5 && cards < 120, qPrintable(QString::number(cards)));
        QML_VERIFY_NO_WARNINGS(shown.loader);
    }
};

// The application object made here is needed by everything above: the windows, the fonts measured
// and the clipboard.
QTEST_MAIN(tst_BoardViews)
#include "tst_BoardViews.moc"
