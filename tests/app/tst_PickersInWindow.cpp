// Pickers, menus and small controls of the real window, signed in to the
// sandbox and driven with the mouse and keys: every picker and menu opens
// with its current value lit, a tooltip gives way to the menu its button
// opens, Return saves the labels editor, the search field shows the
// keyboard's ring, and the assignee picker opens with an empty search.
// Every path fails on any QML warning printed on the way.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/ThemePalettes.h"
#include "support/SignedInApp.h"
#include "support/WindowDriving.h"
#include "support/WebEngineTestMain.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "board/BoardViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "detail/IssueFieldEdits.h"
#include "main/MainViewModel.h"
#include "model/JiraIssue.h"
#include "model/SwimlaneStrategy.h"

#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

namespace {

// Scene coordinates are the window's own logical pixels, so these rectangles can be compared
// between items at different depths and, scaled, looked up in a grabbed image of the window.
QRectF pickSceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Gives the point the QTest mouse calls take. Halves round to a whole pixel: an item at (10, 20)
// of 30 by 11 has its centre at (25, 25.5), clicked at (25, 26).
QPoint pickMiddle(const QQuickItem *item)
{
    return pickSceneRect(item).center().toPoint();
}

// A null popup counts as closed, so a lookup that has found nothing yet can be polled. `opened`
// turns true only once the opening transition has ended, and false as soon as the closing one
// starts.
bool pickIsOpen(QObject *popup)
{
    return popup && popup->property("opened").toBool();
}

// Opens `key` from its card on the shown board and waits for the issue.
void pickOpenCard(QQuickWindow *window, MainViewModel *hub, const QString &key)
{
    // A failed check in here leaves only this helper, not the test that called it. Callers must
    // therefore look at QTest::currentTestFailed() afterwards and return themselves.
    QQuickItem *card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)), loadTimeoutMs);
    settleIntoView(card);
    click(card);
    // The key alone doesn't say that the issue's content is there, so all three are waited for.
    // When the same issue is already open and loaded, this can pass at once.
    QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == key && hub->detail()->hasIssue()
                                 && !hub->detail()->isLoadingIssue(),
                             loadTimeoutMs);
}

// The label of the shared tooltip while it shows `text`.
QQuickItem *shownToolTip(QQuickWindow *window, const QString &text)
{
    // The same words may stand elsewhere in the window, so the text found counts only with a
    // popup's item among its ancestors. QQuickPopupItem is the item in which Qt Quick Controls
    // shows a popup's contents.
    QQuickItem *label = visibleItemWithText(window->contentItem(), text);
    for (QQuickItem *item = label; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return label;
    }
    // Text that isn't shown and text outside a popup both answer null, which the callers read as
    // "no tooltip".
    return nullptr;
}

} // namespace

// Each test signs in an app of its own, so no open panel or typed text carries over to the next.
// The warning recorder is made before the app, so that warnings from loading the window count too,
// and is checked as the last step, after the popups were opened and closed.
class PickersInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Controls take hover as on a desktop (the offscreen platform says no
    // hover effects), so that tooltips show.
    void initTestCase() { QGuiApplication::styleHints()->setUseHoverEffects(true); }

    // The panel's issue-type, priority and status pickers open with the
    // issue's own value lit (not the first row): Return keeps it, Down
    // moves on from it. On the lit row the tick of the current value stands
    // out (3:1) and its text reads (4.5:1), in either look.
    void panelPickersOpenOnTheCurrentValue_data()
    {
        // `opener` and `popupName` are object names looked up inside the detail panel. The status
        // badge opens its picker on a double click and the others on a single one, hence the
        // `doubleClick` column.
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("popupName");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("dark");
        QTest::newRow("issue type") << QStringLiteral("issueTypeButton") << QStringLiteral("issueTypePopover") << false << false;
        QTest::newRow("priority") << QStringLiteral("priorityButton") << QStringLiteral("priorityPopover") << false << false;
        QTest::newRow("status") << QStringLiteral("statusBadge") << QStringLiteral("statusPopover") << true << false;
        QTest::newRow("issue type, dark") << QStringLiteral("issueTypeButton") << QStringLiteral("issueTypePopover") << false << true;
        QTest::newRow("priority, dark") << QStringLiteral("priorityButton") << QStringLiteral("priorityPopover") << false << true;
    }

    void panelPickersOpenOnTheCurrentValue()
    {
        QFETCH(QString, opener);
        QFETCH(QString, popupName);
        QFETCH(bool, doubleClick);
        QFETCH(bool, dark);
        // The application's palette outlives a row, so it is kept here to be put back. The dark
        // one is set before the app starts, so the window is built with it.
        const QPalette saved = QGuiApplication::palette();
        if (dark)
            QGuiApplication::setPalette(darkDesktopPalette());
        // Runs on every way out, a failed check included, so a dark row can't colour the rows
        // after it. Declared before the app, it runs after the app is destroyed.
        const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(saved); });
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        // A task with a medium priority, in progress: none of them first.
        pickOpenCard(window, hub, QStringLiteral("HBR-35"));
        if (QTest::currentTestFailed())
            return;
        QQuickItem *panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"));
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = visibleItem(panel, opener)));
        // The panel's header still moves while it fills: click where the
        // button stays.
        settleIntoView(button);
        // The popup is looked up as an object rather than as a visible item, because it is still
        // closed at this point.
        QObject *popup = findByName(panel, popupName);
        QVERIFY(popup);
        if (doubleClick)
            QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, pickMiddle(button));
        else
            click(button);
        QTRY_VERIFY(pickIsOpen(popup));
        // The rows and the current value are read once, just below, so loading must be over first;
        // the row search would otherwise run over an incomplete list.
        QTRY_VERIFY(!popup->property("isLoading").toBool());
        const QString currentId = popup->property("currentId").toString();
        const int rowCount = popup->property("rowCount").toInt();
        // Stays -1 when no row carries the current value. The list must then have no current row
        // either, and Down is expected to land on row 0.
        int current = -1;
        for (int row = 0; row < rowCount && current < 0; ++row) {
            QVariant checkId;
            // The row's id comes from a function of the popup called by name. Argument and result
            // go as QVariant, the type QML functions without type annotations use; a wrong name or
            // signature makes the call return false and fails the test.
            QVERIFY(QMetaObject::invokeMethod(popup, "rowCheckId", Q_RETURN_ARG(QVariant, checkId), Q_ARG(QVariant, row)));
            if (checkId.toString() == currentId)
                current = row;
        }
        // A picker that ignored the current value and lit its first row would pass if the value
        // were in that row, so the test issue must have its value further down.
        QVERIFY2(current != 0, "the current value is the first row: the case shows nothing");
        auto *list = qobject_cast<QQuickItem *>(findByName(popup, QStringLiteral("pickerList")));
        QVERIFY(list);
        QTRY_COMPARE(list->property("currentIndex").toInt(), current);
        if (current >= 0) {
            auto *lit = list->property("currentItem").value<QQuickItem *>();
            QVERIFY(lit);
            QVERIFY(lit->property("highlighted").toBool());
            // Being the current item isn't enough: in a list longer than its view the row could be
            // scrolled out of sight. Any overlap with the list's area will do.
            QTRY_VERIFY(pickSceneRect(list).intersects(pickSceneRect(lit)));
            auto *tick = qobject_cast<QQuickItem *>(findByName(lit, QStringLiteral("pickerCheckmark")));
            QVERIFY(tick && tick->isVisible());
            QQuickItem *label = nullptr;
            // The row's text is found by content: a visible Text item showing the same string as
            // the row's `text` property. This keeps other drawings in the row, such as the tick,
            // from being measured as the label.
            for (QObject *object : allObjects(lit)) {
                auto *text = qobject_cast<QQuickItem *>(object);
                if (text && text->isVisible() && text->inherits("QQuickText")
                    && text->property("text").toString() == lit->property("text").toString())
                    label = text;
            }
            QVERIFY(label);
            // The row's ground beside its contents, and the colour of a
            // drawing that stands out most from it.
            const auto contrasts = [&]() -> QString {
                // Grabbed anew on each call, because the wait below repeats the measurement until
                // the row is drawn in its final colours.
                const QImage image = window->grabWindow();
                // The image is in device pixels and the items in logical ones. A grab 2000 wide of
                // a window 1000 wide gives 2, so the point (10.5, 20) is read at (21, 40).
                const qreal ratio = image.width() / qreal(window->width());
                const auto colourAt = [&](QPointF at) { return QColor(image.pixel((at * ratio).toPoint())); };
                const QRectF row = pickSceneRect(lit);
                // Three pixels in from the row's left edge, at half its height.
                const QColor ground = colourAt(QPointF(row.left() + 3, row.center().y()));
                const auto strongest = [&](QQuickItem *item) {
                    // 1 is the ratio of two equal colours, the lowest there is. The strongest
                    // pixel is taken because smoothed edges blend into the ground and would read
                    // weaker than the stroke itself.
                    double best = 1;
                    const QRectF place = pickSceneRect(item);
                    for (qreal y = place.top() + 0.5; y < place.bottom(); y += 1)
                        for (qreal x = place.left() + 0.5; x < place.right(); x += 1)
                            best = std::max(best, contrastRatio(colourAt(QPointF(x, y)), ground));
                    return best;
                };
                const double tickContrast = strongest(tick);
                const double textContrast = strongest(label);
                // An empty answer means both are readable. A tick at 3.20 with text at 4.40 fails
                // on the text, and the message gives both figures.
                if (tickContrast >= 3 && textContrast >= 4.5)
                    return {};
                return QStringLiteral("on %1 the tick reads %2:1, the text %3:1")
                    .arg(ground.name()).arg(tickContrast, 0, 'f', 2).arg(textContrast, 0, 'f', 2);
            };
            QString problem;
            // The assignment inside the condition keeps the last measurement, so a timeout reports
            // the colours and ratios seen on the final try.
            QTRY_VERIFY2((problem = contrasts()).isEmpty(), qPrintable(problem));
        }
        // Down moves on from the current row.
        QTest::keyClick(window, Qt::Key_Down);
        // Down stops at the end of the list: with five rows, 2 moves to 3, while 4 stays at 4.
        QTRY_COMPARE(list->property("currentIndex").toInt(), qMin(current + 1, rowCount - 1));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!pickIsOpen(popup));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The toolbar's Group menu opens on the active grouping; the settings'
    // menus open on their stored choice.
    void menusOpenOnTheCurrentValue()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        // The stored values must be there before the window loads. The 30 days are what the
        // expiration menu is expected to show further down; no refresh interval is passed.
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")},
                                {QString::fromLatin1(AppPreferenceSchema::doneColumnExpirationDays.key), 30}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The view model may not exist during the first tries, so it is tested before use. A count
        // above zero shows that the board's issues have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(signedIn.app->appState()->mainViewModel()
                                     && signedIn.app->appState()->mainViewModel()->board()->totalIssueCount() > 0,
                                 loadTimeoutMs);
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        board->setSwimlaneStrategy(SwimlaneStrategy::Assignee);

        QQuickItem *group = nullptr;
        QTRY_VERIFY((group = visibleItem(window->contentItem(), QStringLiteral("groupButton"))));
        click(group);
        QObject *menu = nullptr;
        // The menu is looked up again on each try, since it need not exist at the moment of the
        // click.
        QTRY_VERIFY((menu = findByName(window->contentItem(), QStringLiteral("groupMenu"))) && pickIsOpen(menu));
        QQuickItem *assignee = visibleItem(window->contentItem(), QStringLiteral("groupOption_2"));
        QVERIFY(assignee);
        QTRY_VERIFY(assignee->property("highlighted").toBool());
        QCOMPARE(menu->property("currentIndex").toInt(), 2);
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("groupOption_3"))->property("highlighted").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!pickIsOpen(menu));
        // Down moved the light to the next option and Escape closed the menu; neither may change
        // the grouping.
        QCOMPARE(board->swimlaneStrategy(), SwimlaneStrategy::Assignee);

        // Ctrl+Comma is a shortcut of the main window, and Qt matches window shortcuts only while
        // their window is active.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        QQuickWindow *settings = qobject_cast<QQuickWindow *>(findByName(window, QStringLiteral("settingsWindow")));
        QVERIFY(settings);
        QTRY_VERIFY(settings->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        // `tab` completes the object name "tab_N", `row` is the object name of the setting's row,
        // and `current` is the index its menu must open on.
        struct Choice
        {
            int tab;
            const char *row;
            int current;
        };
        for (const Choice &choice : {Choice{3, "expirationPicker", 3}, Choice{4, "refreshIntervalPicker", 2}}) {
            click(visibleItem(settings->contentItem(), QStringLiteral("tab_%1").arg(choice.tab)));
            QQuickItem *row = nullptr;
            QTRY_VERIFY2((row = visibleItem(settings->contentItem(), QLatin1String(choice.row))), choice.row);
            QQuickItem *box = visibleItem(row, QStringLiteral("comboBox"));
            QVERIFY(box);
            QCOMPARE(box->property("currentIndex").toInt(), choice.current);
            click(box);
            auto *popup = box->property("popup").value<QObject *>();
            QTRY_VERIFY2(pickIsOpen(popup), choice.row);
            // A combo box keeps the chosen index and the lit index apart. The first was checked
            // while closed; this one is where the arrow keys would start in the open list.
            QCOMPARE(box->property("highlightedIndex").toInt(), choice.current);
            QTest::keyClick(settings, Qt::Key_Escape);
            QTRY_VERIFY(!pickIsOpen(popup));
        }
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The tooltip of "More" (the toolbar's folded controls) and of "Issue
    // actions" goes when its menu opens, though the pointer stays on the
    // button.
    void aTooltipGivesWayToItsMenu()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        // Narrow enough, with the panel open, for the toolbar to fold controls into the "More"
        // button that the first round needs.
        window->resize(1000, 700);
        QTRY_COMPARE(window->width(), 1000);
        pickOpenCard(window, hub, QStringLiteral("HBR-1"));
        if (QTest::currentTestFailed())
            return;
        struct Opener
        {
            const char *button;
            const char *tip;
            const char *menu;
        };
        for (const Opener &opener : {Opener{"toolbarOverflowButton", "More", "toolbarOverflowMenu"},
                                     Opener{"actionsButton", "Issue actions", "actionsMenu"}}) {
            QQuickItem *button = nullptr;
            QTRY_VERIFY2((button = visibleItem(window->contentItem(), QLatin1String(opener.button))), opener.button);
            // Parking the pointer in the corner first makes the next move an entry onto the
            // button, also in the second round, when the pointer was left on the previous one.
            QTest::mouseMove(window, QPoint(2, 2));
            QTest::mouseMove(window, pickMiddle(button));
            // The tooltip has to be seen first; otherwise its absence later would prove nothing.
            QTRY_VERIFY2(shownToolTip(window, QLatin1String(opener.tip)), opener.tip);
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, pickMiddle(button));
            QObject *menu = findByName(window->contentItem(), QLatin1String(opener.menu));
            QTRY_VERIFY2(pickIsOpen(menu), opener.menu);
            QTRY_VERIFY2(!shownToolTip(window, QLatin1String(opener.tip)), opener.tip);
            // Still gone a moment later, the pointer still on the button.
            QTest::mouseMove(window, pickMiddle(button));
            // Absence can't be polled for: a retrying check would pass on its first look, before
            // the tooltip had a chance to return. Hence a fixed wait and then a single check.
            QTest::qWait(100); // the tooltip would come back on the next hover event
            QVERIFY2(!shownToolTip(window, QLatin1String(opener.tip)), opener.tip);
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!pickIsOpen(menu));
        }
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The toolbar's buttons that show only a symbol say what they do when
    // the pointer rests on them.
    void theToolbarsSymbolButtonsHaveTooltips()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        QTRY_VERIFY(!signedIn.app->appState()->mainViewModel()->board()->isLoading());
        for (const auto &[name, tip] : {std::pair{"refreshButton", "Refresh"}, std::pair{"settingsButton", "Settings"}}) {
            QQuickItem *button = nullptr;
            QTRY_VERIFY2((button = visibleItem(window->contentItem(), QLatin1String(name))), name);
            // Starts each round off the buttons, so that the pointer enters the button under test.
            QTest::mouseMove(window, QPoint(2, 2));
            QTest::mouseMove(window, pickMiddle(button));
            QTRY_VERIFY2(shownToolTip(window, QLatin1String(tip)), tip);
        }
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // In the labels editor Return adds what is typed; in the empty input it
    // saves, and on the focused Save button it saves, as Space does.
    void returnSavesTheLabels()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        // The panel shows the labels while the cards do.
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")},
                                {QStringLiteral("cardConfig.showLabels"), true}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        pickOpenCard(window, hub, QStringLiteral("HBR-1"));
        if (QTest::currentTestFailed())
            return;
        IssueFieldEdits *edits = hub->detail()->fieldEdits();
        // Reads the issue afresh on each call, so the wait after a save sees the saved labels. An
        // issue without a label list counts as having none.
        const auto labels = [&] { return hub->detail()->issue()->fields().labels.value_or(QList<QString>()); };
        // Each round covers one way to save: "alpha" with Return in the emptied input, "beta" with
        // Return on the Save button. The second round also opens the editor on an issue that
        // already has a label.
        for (const QString &label : {QStringLiteral("alpha"), QStringLiteral("beta")}) {
            QQuickItem *field = nullptr;
            QTRY_VERIFY((field = visibleItem(window->contentItem(), QStringLiteral("labelsField"))));
            QQuickItem *readArea = visibleItem(field, QStringLiteral("readArea"));
            QVERIFY(readArea);
            settleIntoView(readArea);
            QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
                               readArea->mapToScene(QPointF(4, readArea->height() / 2)).toPoint());
            QQuickItem *input = nullptr;
            QTRY_VERIFY((input = visibleItem(field, QStringLiteral("labelInput"))));
            // Typed keys go to whatever has the focus, so typing must wait until the input has it.
            QTRY_VERIFY(input->hasActiveFocus());
            typeText(window, label);
            QTest::keyClick(window, Qt::Key_Return);
            QTRY_COMPARE(edits->draftLabels().contains(label), true);
            // The first Return may only add the label to the draft; the editor must still be open,
            // or the second way of saving would not be tested.
            QCOMPARE(edits->editingFieldName(), QStringLiteral("labels"));
            if (label == QLatin1String("alpha")) {
                // Return again, in the empty input.
                QTest::keyClick(window, Qt::Key_Return);
            } else {
                // Tab to Save, then Return.
                QQuickItem *save = visibleItem(field, QStringLiteral("saveButton"));
                QVERIFY(save);
                // Stops as soon as Save has the focus, so the number of tab stops before it isn't
                // fixed. If six Tabs don't reach it, the check below fails.
                for (int i = 0; i < 6 && !save->hasActiveFocus(); ++i)
                    QTest::keyClick(window, Qt::Key_Tab);
                QVERIFY(save->hasActiveFocus());
                QTest::keyClick(window, Qt::Key_Return);
            }
            // Both are needed: the editor would also close on a cancel, and only the issue's own
            // labels show that the save went through.
            QTRY_VERIFY_WITH_TIMEOUT(edits->editingFieldName().isEmpty() && labels().contains(label), loadTimeoutMs);
        }
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The search field shows the keyboard's ring when clicked, drawn round
    // its box like the other controls'.
    void theSearchFieldShowsTheKeyboardsRing()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        QQuickItem *box = nullptr;
        QTRY_VERIFY((box = visibleItem(window->contentItem(), QStringLiteral("searchBox"))));
        QQuickItem *field = visibleItem(box, QStringLiteral("searchField"));
        QVERIFY(field);
        const QRectF place = pickSceneRect(box);
        // Counts pixels of the ring's colour just outside the box, three on each side at half its
        // height. For a box from x = 100 to 300 these are 99, 98 and 97, then 300, 301 and 302.
        const auto ringPixels = [&] {
            const QImage image = window->grabWindow();
            const qreal ratio = image.width() / qreal(window->width());
            const QColor accent = QColor(QStringLiteral("#0c66e4"));
            int count = 0;
            for (int dx = 0; dx < 3; ++dx) {
                const QPointF left(place.left() - 1 - dx, place.center().y());
                const QPointF right(place.right() + dx, place.center().y());
                for (const QPointF &at : {left, right}) {
                    const QColor pixel = image.pixelColor((at * ratio).toPoint());
                    // Allows for smoothing by summing the differences of the three channels. The
                    // accent is (12, 102, 228): a pixel of (30, 115, 235) differs by 38 and
                    // counts, while white differs by 423 and doesn't.
                    if (qAbs(pixel.red() - accent.red()) + qAbs(pixel.green() - accent.green())
                            + qAbs(pixel.blue() - accent.blue()) < 60)
                        ++count;
                }
            }
            return count;
        };
        // With no such pixel before the click, those found afterwards must come from the focus
        // ring.
        QCOMPARE(ringPixels(), 0);
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        // Two of the six samples are enough, so the ring may be thinner than three pixels. Retried
        // because the ring may be drawn a frame after the focus arrives.
        QTRY_VERIFY2(ringPixels() >= 2, "no ring round the search box");
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The assignee picker opens with an empty search each time, on another
    // issue too.
    void theAssigneePickerOpensWithAnEmptySearch()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        // Each round leaves "zed" typed behind. The second round would find it on the same issue,
        // the third on another one.
        for (const QString &key : {QStringLiteral("HBR-1"), QStringLiteral("HBR-1"), QStringLiteral("HBR-2")}) {
            pickOpenCard(window, hub, key);
            if (QTest::currentTestFailed())
                return;
            QQuickItem *panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"));
            QQuickItem *button = nullptr;
            QTRY_VERIFY((button = visibleItem(panel, QStringLiteral("assigneeButton"))));
            settleIntoView(button);
            click(button);
            QObject *popup = findByName(panel, QStringLiteral("assigneePopover"));
            QTRY_VERIFY(pickIsOpen(popup));
            QQuickItem *search = nullptr;
            QTRY_VERIFY((search = visibleItem(panel, QStringLiteral("assigneeSearch"))));
            QTRY_VERIFY(search->hasActiveFocus());
            // Checked once the picker is open and its field has the focus, and before this round
            // types anything.
            QVERIFY2(search->property("text").toString().isEmpty(),
                     qPrintable(key + QStringLiteral(" opens searching \"") + search->property("text").toString()
                                + QLatin1Char('"')));
            typeText(window, QStringLiteral("zed"));
            // The query must have reached the view model before the picker closes; otherwise
            // nothing would be left over for the next opening to clear.
            QTRY_COMPARE(hub->detail()->userSearchQuery(), QStringLiteral("zed"));
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!pickIsOpen(popup));
        }
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
TAVOLIN_WEBENGINE_TEST_MAIN(PickersInWindowTest)
#include "tst_PickersInWindow.moc"
