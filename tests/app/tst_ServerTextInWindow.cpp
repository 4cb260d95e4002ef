// Server text in the real window: names and summaries carrying markup show
// as typed in every picker, menu and popover, and very long names and
// summaries leave the panel's buttons and the cards' icons in view. The app
// runs signed in to a sandbox that serves such text; every path fails on
// any QML warning printed on the way.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WindowDriving.h"
#include "support/WebEngineTestMain.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "board/BoardCard.h"
#include "board/BoardViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {


// Maps the item's own rectangle, from 0,0 to its width and height, into scene coordinates. Every
// geometry check below goes through these coordinates, so rectangles of items with different
// parents can be compared directly.
QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The cards of the board whose middle is on screen.
QList<QQuickItem *> cardsOnScreen(QQuickWindow *window)
{
    // Scene coordinates start at the window's top left corner, so this is the visible area. In a
    // window 1400 wide, a card from x 1200 to 1460 has its middle at 1330 and counts, though its
    // right edge is cut off; one from 1300 to 1560 has its middle at 1430 and does not.
    const QRectF shown(0, 0, window->width(), window->height());
    QList<QQuickItem *> cards;
    for (QObject *object : allObjects(window->contentItem())) {
        auto *item = qobject_cast<QQuickItem *>(object);
        // The tests rely on this name prefix: they cut its five characters off to get the issue
        // key. Items without a width are passed over, since their middle could lie in the window
        // with nothing to click.
        if (item && item->objectName().startsWith(QLatin1String("card-")) && item->isVisible() && item->width() > 0
            && shown.contains(sceneRect(item).center()))
            cards.append(item);
    }
    return cards;
}

// A popup is not an item itself, so the searches for items start from its contentItem. A null
// popup gives null, which shownTexts() answers with a count of zero.
QQuickItem *popupContent(QObject *popup)
{
    return popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
}

// Qt sets "opened" only when the enter transition is over and clears it when the exit transition
// starts, so a wait on this also waits for the opening animation. A null popup counts as closed.
bool isOpen(QObject *popup)
{
    return popup && popup->property("opened").toBool();
}

// The visible text items below `root` whose text contains `needle`, and
// among them those that would read it as markup.
struct ShownTexts
{
    // Read this together with asMarkup: an empty asMarkup says nothing when count is 0, because
    // then no matching text was looked at.
    int count = 0;
    QStringList asMarkup;
};

ShownTexts shownTexts(QQuickItem *root, const QString &needle)
{
    ShownTexts texts;
    if (!root)
        return texts;
    for (QObject *object : allObjects(root)) {
        auto *item = qobject_cast<QQuickItem *>(object);
        // The classes are matched by name because their headers are private to Qt. inherits() also
        // accepts derived types, so labels and text areas are covered along with plain Text and
        // TextEdit.
        if (!item || !item->isVisible() || !(item->inherits("QQuickText") || item->inherits("QQuickTextEdit")))
            continue;
        const QString text = item->property("text").toString();
        if (!text.contains(needle))
            continue;
        ++texts.count;
        // Anything other than PlainText is reported, including AutoText, the default of Text,
        // which turns to styled text as soon as a string looks like markup. The class names of the
        // item and its parent go into the entry, to help find the QML that declares it.
        if (item->property("textFormat").toInt() != Qt::PlainText)
            texts.asMarkup.append(QString::fromLatin1(item->metaObject()->className()) + QLatin1String(" in ")
                                  + QString::fromLatin1(item->parentItem() ? item->parentItem()->metaObject()->className()
                                                                           : "nothing")
                                  + QLatin1String(": ") + text);
    }
    return texts;
}

// Every text of the popup's entries shows the markup as typed.
#define VERIFY_SHOWN_AS_TYPED(popup, what)                                                                             \
    do {                                                                                                               \
        QTRY_VERIFY2_WITH_TIMEOUT(shownTexts(popupContent(popup), markup).count > 0, what, loadTimeoutMs);            \
        const ShownTexts texts = shownTexts(popupContent(popup), markup);                                              \
        QVERIFY2(texts.asMarkup.isEmpty(), qPrintable(QLatin1String(what) + QLatin1String(" reads markup: ")          \
                                                      + texts.asMarkup.join(QLatin1String("\n"))));                    \
    } while (false)

// The pictures shown in any window that are read from this machine's disk:
// every Image whose address is a file: one.
QStringList localPictures()
{
    QStringList found;
    // All top-level windows are searched, not just the main one, because the create sheet has a
    // window of its own.
    for (QWindow *shown : QGuiApplication::topLevelWindows()) {
        auto *window = qobject_cast<QQuickWindow *>(shown);
        if (!window || !window->isVisible())
            continue;
        // Unlike shownTexts(), this does not ask whether the item is visible: an Image loads its
        // source even while hidden, so a hidden one with a file: address counts too. Pictures from
        // the app's resources have the qrc: scheme and are not listed.
        for (QObject *object : allObjects(window->contentItem())) {
            if (!object->inherits("QQuickImage"))
                continue;
            const QUrl source = object->property("source").toUrl();
            if (source.isLocalFile() || source.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
                found.append(object->parent()->objectName() + QLatin1Char(' ') + source.toString());
        }
    }
    return found;
}

// Starts the app on project HBR and board 1, with one extra field on the cards. The object is
// returned by value, so a test can change its own copy before passing it to start().
QJsonObject boardPreferences()
{
    return {{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")},
            {QString::fromLatin1(AppPreferenceSchema::selectedBoardId.key), 1},
            {QString::fromLatin1(AppPreferenceSchema::cardExtraFieldIds.key), QJsonArray{QStringLiteral("customfield_10037")}}};
}

} // namespace

// Each test builds its own recorder and its own signed-in app, so no state of one app is handed to
// the next. The recorder is declared first: it is there before the app starts, and it is destroyed
// after the app.
class ServerTextInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Opens one popup at a time, waits for a text with the markup, checks the format of each such
    // text, and closes the popup with Escape before going on. The window's remaining texts are
    // checked at the end.
    void markupInNamesShowsAsTyped()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        // Set before start(), so that the first data the app loads already carries the markup.
        signedIn.sandbox.applyTextStress(JiraSite::TextStress::HostileMarkup);
        const QString markup = JiraSite::hostileMarkup();
        QVERIFY(signedIn.start(boardPreferences()));
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
                QTRY_VERIFY_WITH_TIMEOUT(app.appState()->mainViewModel(), loadTimeoutMs);
        MainViewModel *hub = app.appState()->mainViewModel();
        BoardViewModel *board = hub->board();
        // Both conditions are needed: isLoading() may also be false before loading has begun,
        // while a count above zero shows that issues have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading() && board->totalIssueCount() > 0, loadTimeoutMs);

        // The sidebar's project, board and release pickers.
        for (const QString &name : {QStringLiteral("projectPicker"), QStringLiteral("boardPicker"),
                                    QStringLiteral("versionPicker")}) {
            QQuickItem *picker = nullptr;
            // The assignment is part of the condition, so each retry searches again and picker
            // holds the result of the last search. The same pattern is used for the other items
            // that may take a moment to appear.
            QTRY_VERIFY2_WITH_TIMEOUT((picker = visibleItem(window->contentItem(), name)), qPrintable(name),
                                      loadTimeoutMs);
            QVERIFY2(!picker->property("displayText").toString().isEmpty(), qPrintable(name));
            auto *popup = picker->property("popup").value<QObject *>();
            click(picker);
            QTRY_VERIFY2(isOpen(popup), qPrintable(name));
            VERIFY_SHOWN_AS_TYPED(popup, qPrintable(name));
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY2(!isOpen(popup), qPrintable(name));
        }

        // A card's "Change status" menu.
        QQuickItem *card = nullptr;
        QTRY_VERIFY(!cardsOnScreen(window).isEmpty());
        card = cardsOnScreen(window).first();
        click(card, Qt::RightButton);
        // Searched with findByName() because the menu is not open yet and is not an item. There is
        // one try only, so the menu object has to exist as soon as the card has been
        // right-clicked.
        QObject *statusMenu = findByName(window->contentItem(), QStringLiteral("statusMenu"));
        QVERIFY(statusMenu);
        QQuickItem *changeStatus = nullptr;
        QTRY_VERIFY((changeStatus = visibleItemWithText(window->contentItem(), QStringLiteral("Change status"),
                                                        "QQuickMenuItem")));
        clickOnceReached(changeStatus);
        QTRY_VERIFY(isOpen(statusMenu));
        VERIFY_SHOWN_AS_TYPED(statusMenu, "the card's status menu");
        // Two presses, because two menus are open: the status menu and the card's menu it was
        // opened from.
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_Escape);
        QObject *cardMenu = findByName(window->contentItem(), QStringLiteral("cardMenu"));
        // The next step clicks a card, and a menu that is still open could take that click.
        QTRY_VERIFY(!isOpen(cardMenu));

        // The panel's pickers.
        card = cardsOnScreen(window).first();
        // Drops the "card-" prefix: "card-HBR-6" becomes "HBR-6", the form issueKey() is compared
        // with below.
        const QString key = card->objectName().mid(5);
        click(card);
        // The key alone would not show that the issue's data is there, so the wait also asks for a
        // present issue and a finished load before the panel's controls are used.
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == key && hub->detail()->hasIssue()
                                     && !hub->detail()->isLoadingIssue(),
                                 loadTimeoutMs);
        QQuickItem *panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"));
        QVERIFY(panel);
        // The opener is looked up inside the panel, the popup in the whole window. The names are
        // plain C strings so that they can also serve as the failure messages of QVERIFY2.
        struct Picker
        {
            const char *opener;
            const char *popup;
            bool doubleClick;
        };
        for (const Picker &picker : {Picker{"statusBadge", "statusPopover", true},
                                     Picker{"priorityButton", "priorityPopover", false},
                                     Picker{"issueTypeButton", "issueTypePopover", false},
                                     Picker{"assigneeButton", "assigneePopover", false}}) {
            QQuickItem *opener = nullptr;
            QTRY_VERIFY2((opener = visibleItem(panel, QLatin1String(picker.opener))), picker.opener);
            QObject *popup = findByName(window->contentItem(), QLatin1String(picker.popup));
            QVERIFY2(popup, picker.popup);
            if (picker.doubleClick) {
                // QTest takes a point in window coordinates, which are the scene coordinates here.
                // A badge 80 by 24 with its corner at 1000,300 is clicked at 1040,312.
                const QPointF center = opener->mapToScene(QPointF(opener->width() / 2, opener->height() / 2));
                QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, center.toPoint());
            } else {
                click(opener);
            }
            QTRY_VERIFY2(isOpen(popup), picker.popup);
            VERIFY_SHOWN_AS_TYPED(popup, picker.popup);
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY2(!isOpen(popup), picker.popup);
        }

        // What stays on screen: the cards, the panel and the sidebar.
        const ShownTexts window_ = shownTexts(window->contentItem(), markup);
        // Without this, a window that shows no such text would pass the next check with an empty
        // list.
        QVERIFY(window_.count > 0);
        QVERIFY2(window_.asMarkup.isEmpty(), qPrintable(window_.asMarkup.join(QLatin1String("\n"))));
        // Comes last because it judges everything recorded since the test began, start-up
        // included.
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A site whose picture addresses are file: addresses on this machine:
    // no picture is read from the disk, in the sidebar, the releases, the
    // panel and its pickers, or the create sheet; each shows its stand-in.
    void picturesAreReadOnlyFromTheWeb()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        signedIn.sandbox.applyTextStress(JiraSite::TextStress::LocalPictures);
        QVERIFY(signedIn.start(boardPreferences()));
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(app.appState()->mainViewModel(), loadTimeoutMs);
        MainViewModel *hub = app.appState()->mainViewModel();
        QTRY_VERIFY_WITH_TIMEOUT(!hub->board()->isLoading() && hub->board()->totalIssueCount() > 0, loadTimeoutMs);
        // The sidebar's project picker and the releases' icons and avatars.
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("projectPicker"))
                                     && visibleItem(window->contentItem(), QStringLiteral("releaseTypeIcon")),
                                 loadTimeoutMs);
        // The list tells only what is set at this moment, so each call comes after a wait for the
        // items whose pictures are in question.
        QVERIFY2(localPictures().isEmpty(), qPrintable(localPictures().join(QLatin1Char('\n'))));

        // The panel, with its people and icons, and its pickers.
        QTRY_VERIFY(!cardsOnScreen(window).isEmpty());
        QQuickItem *card = cardsOnScreen(window).first();
        const QString key = card->objectName().mid(5);
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == key && hub->detail()->hasIssue()
                                     && !hub->detail()->isLoadingIssue(),
                                 loadTimeoutMs);
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"))));
        QVERIFY2(localPictures().isEmpty(), qPrintable(localPictures().join(QLatin1Char('\n'))));
        for (const auto &[opener, popupName] : {std::pair{"priorityButton", "priorityPopover"},
                                                std::pair{"assigneeButton", "assigneePopover"}}) {
            QQuickItem *button = nullptr;
            QTRY_VERIFY2((button = visibleItem(panel, QLatin1String(opener))), opener);
            QObject *popup = findByName(window->contentItem(), QLatin1String(popupName));
            QVERIFY2(popup, popupName);
            click(button);
            QTRY_VERIFY2(isOpen(popup), popupName);
            // Its rows are in: the priorities' icons, or the users.
            const auto rowsShown = [&] {
                // The two popovers fill differently: one shows icons, the other a user list. The
                // list item may be visible while still empty, so its count is checked as well. The
                // lambda searches afresh at each retry.
                QQuickItem *users = visibleItem(popupContent(popup), QStringLiteral("userList"));
                return visibleItem(popupContent(popup), QStringLiteral("pickerIcon"))
                       || (users && users->property("count").toInt() > 0);
            };
            QTRY_VERIFY2_WITH_TIMEOUT(rowsShown(), popupName, loadTimeoutMs);
            // A fixed wait, because a retrying check for an empty list would succeed at its first
            // look, before a late picture had its address.
            QTest::qWait(200); // the rows' pictures are set as the rows are laid out
            QVERIFY2(localPictures().isEmpty(), qPrintable(localPictures().join(QLatin1Char('\n'))));
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY2(!isOpen(popup), popupName);
        }

        // The create sheet's issue types, priorities and reporter.
        QQuickWindow *sheet = nullptr;
        openCreateSheet(window, QStringLiteral("Pictures"), &sheet);
        // A failed check inside the helper returns from the helper only, not from this test.
        // Without this test of the result, the lines below could use a sheet that is still null.
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(sheet->contentItem(), QStringLiteral("priorityPicker"))
                                     && visibleItem(sheet->contentItem(), QStringLiteral("userButton")),
                                 loadTimeoutMs);
        QVERIFY2(localPictures().isEmpty(), qPrintable(localPictures().join(QLatin1Char('\n'))));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A paragraph field comes from the platform API as a document (the agile
    // API gives it as text): a card of the search board that shows it shows
    // its text.
    void aParagraphFieldShowsItsTextOnTheCard()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        // The agile API's request for the board's issues is answered with 403, so that the cards
        // come from the platform API's search. The fault has to be in place before start(), since
        // the board loads right after it.
        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/agile/1.0/board/*/issue=403"));
        QJsonObject preferences = boardPreferences();
        // Replaces the value from boardPreferences(), as a JSON object holds one value per key.
        // The cards are then asked for customfield_10035 alone.
        preferences.insert(QString::fromLatin1(AppPreferenceSchema::cardExtraFieldIds.key), QJsonArray{QStringLiteral("customfield_10035")});
        QVERIFY(signedIn.start(preferences));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // cardsOnScreen() sees only what fits in the window, and at least one of the four cards
        // named below has to be among them. A larger window makes room for more.
        window->resize(1600, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(signedIn.app->appState()->mainViewModel(), loadTimeoutMs);
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading() && board->totalIssueCount() > 0, loadTimeoutMs);
        // HBR-6, 15, 24 and 33 hold release notes.
        const QStringList withNotes{"HBR-6", "HBR-15", "HBR-24", "HBR-33"};
        QStringList shown;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            // The lambda runs again at each retry, so the lines of the try before are dropped
            // first.
            shown.clear();
            for (QQuickItem *card : cardsOnScreen(window)) {
                auto *face = qobject_cast<QQuickItem *>(findByName(card, QStringLiteral("cardFace")));
                const BoardCard data = face ? face->property("card").value<BoardCard>() : BoardCard();
                if (!withNotes.contains(data.key))
                    continue;
                for (const BoardCardField &field : data.extraFields)
                    shown.append(data.key + QLatin1String(": ") + field.name + QLatin1String(": ") + field.text);
                // A card without the field still adds a line, such as "HBR-6: nothing". That ends
                // the wait and then fails the comparison below, so a missing field is reported
                // instead of being skipped.
                if (data.extraFields.isEmpty())
                    shown.append(data.key + QLatin1String(": nothing"));
            }
            return !shown.isEmpty();
        }(), loadTimeoutMs);
        // The comparison leaves out the key at the front and covers the field's name and its whole
        // text. A field with an empty text would give "HBR-6: Release notes: " and fail.
        for (const QString &line : std::as_const(shown))
            QVERIFY2(line.endsWith(QLatin1String(": Release notes: Fixes a crash on start when the cache folder is read-only.")),
                     qPrintable(line));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Loads the long texts, then measures in scene coordinates: the panel against the window, its
    // controls and Reply buttons against the panel, and the parts of each card against that card.
    void longTextLeavesControlsInView()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        signedIn.sandbox.applyTextStress(JiraSite::TextStress::LongText);
        QVERIFY(signedIn.start(boardPreferences()));
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A set size keeps the measurements from depending on the size the window opens with.
        window->resize(1400, 900);
        QTRY_VERIFY_WITH_TIMEOUT(app.appState()->mainViewModel(), loadTimeoutMs);
        MainViewModel *hub = app.appState()->mainViewModel();
        BoardViewModel *board = hub->board();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading() && board->totalIssueCount() > 0, loadTimeoutMs);
        QTRY_VERIFY(!cardsOnScreen(window).isEmpty());

        QQuickItem *first = cardsOnScreen(window).first();
        const QString key = first->objectName().mid(5);
        click(first);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == key && hub->detail()->hasIssue()
                                     && !hub->detail()->isLoadingIssue(),
                                 loadTimeoutMs);
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"))));
        QTest::qWait(200); // one more frame of layout after the load
        const QRectF shown(0, 0, window->width(), window->height());
        // Taken once and used again for the Reply buttons further down, so the test counts on the
        // panel keeping its place and width when another issue is selected.
        const QRectF panelRect = sceneRect(panel);
        // contains() accepts touching edges but not an empty rectangle. In a window 1400 wide, a
        // panel at x 1000 passes with a width of 400 and fails with 401.
        QVERIFY2(shown.contains(panelRect), qPrintable(QStringLiteral("panel %1,%2 %3x%4")
                                                           .arg(panelRect.x()).arg(panelRect.y())
                                                           .arg(panelRect.width()).arg(panelRect.height())));
        // The top bar's buttons in view; the header's controls (below the
        // summary, which may be scrolled away) within the panel's width.
        for (const QString &name : {QStringLiteral("closeButton"), QStringLiteral("actionsButton"),
                                    QStringLiteral("priorityButton"), QStringLiteral("statusBadge")}) {
            QQuickItem *control = visibleItem(panel, name);
            QVERIFY2(control, qPrintable(name));
            const QRectF place = sceneRect(control);
            const bool inTopBar = name == QLatin1String("closeButton") || name == QLatin1String("actionsButton");
            // With the panel from x 1000 to 1400, a status badge ending at 1410 fails, while one
            // above the panel's top edge still passes as long as it lies between 1000 and 1400.
            // The top bar's buttons must fit in both directions.
            const bool inside = inTopBar ? panelRect.contains(place)
                                         : place.left() >= panelRect.left() && place.right() <= panelRect.right();
            QVERIFY2(inside,
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside the panel at %6 (width %7)")
                                    .arg(name).arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())
                                    .arg(panelRect.x()).arg(panelRect.width())));
        }

        // A comment's Reply stays in the panel beside a long author name
        // (HBR-26 has a comment).
        hub->selectIssue(QStringLiteral("HBR-26"));
        // The comments have a loading state of their own, so the wait asks for them and not just
        // for the issue's key.
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == QLatin1String("HBR-26")
                                     && !hub->detail()->commentThread()->isLoadingComments() && hub->detail()->commentThread()->commentCount() > 0,
                                 loadTimeoutMs);
        QTRY_VERIFY(visibleItem(panel, QStringLiteral("replyButton")));
        // visibleItem() gives a single button, so the panel is walked to measure every visible
        // Reply.
        for (QObject *object : allObjects(panel)) {
            auto *reply = qobject_cast<QQuickItem *>(object);
            if (!reply || reply->objectName() != QLatin1String("replyButton") || !reply->isVisible())
                continue;
            const QRectF place = sceneRect(reply);
            QVERIFY2(place.right() <= panelRect.right(),
                     qPrintable(QStringLiteral("Reply ends at %1, the panel at %2")
                                    .arg(place.right()).arg(panelRect.right())));
        }

        // Every card on screen keeps its priority and assignee inside.
        const QList<QQuickItem *> cards = cardsOnScreen(window);
        // An empty list would let the loop below pass without measuring anything.
        QVERIFY(!cards.isEmpty());
        // Counts the parts really measured. Empty ones are skipped, so without the check after the
        // loop the test could pass with none measured.
        int checked = 0;
        for (QQuickItem *card : cards) {
            const QRectF cardRect = sceneRect(card);
            auto *face = qobject_cast<QQuickItem *>(findByName(card, QStringLiteral("cardFace")));
            QVERIFY(face);
            for (const QString &name : {QStringLiteral("cardPriority"), QStringLiteral("cardAssignee")}) {
                QRectF part;
                // The face is asked by method name for the rectangle of one of its parts. If the
                // call fails, part keeps its empty default and is skipped like a part that the
                // card does not show.
                QMetaObject::invokeMethod(face, "partRect", Q_RETURN_ARG(QRectF, part), Q_ARG(QString, name));
                if (part.isEmpty())
                    continue;
                ++checked;
                // The part's rectangle is in the face's own coordinates. With an unscaled face at
                // 310,200, a part at 10,80 lies at 320,280 in the scene, where it can be compared
                // with the card.
                const QRectF place = face->mapRectToScene(part);
                QVERIFY2(cardRect.contains(place),
                         qPrintable(QStringLiteral("%1 of %2 at %3,%4 outside the card at %5,%6 %7x%8")
                                        .arg(name, card->objectName()).arg(place.x()).arg(place.y())
                                        .arg(cardRect.x()).arg(cardRect.y()).arg(cardRect.width())
                                        .arg(cardRect.height())));
            }
        }
        QVERIFY(checked > 0);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

// Supplies the program's main() for this test class. The moc output is included after it because
// the Q_OBJECT class is declared in a .cpp file and not in a header.
TAVOLIN_WEBENGINE_TEST_MAIN(ServerTextInWindowTest)
#include "tst_ServerTextInWindow.moc"
