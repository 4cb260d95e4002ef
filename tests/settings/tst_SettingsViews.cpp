/*
 * Loads the QML settings views against the app's state objects and checks that the controls and
 * the stored preferences follow each other. A test typically builds a fixture or a scripted fake
 * service, sets stored values, loads one view with these objects as initial properties, then
 * drives it by property, by invoked QML function, or by click and wheel in a shown window. Results
 * are read back on both sides: from named QML items and from the settings, the preference store or
 * the recording fakes. The backing objects have to outlive the view, so the view is declared after
 * them.
 */
#include "app/AppSettings.h"
#include "app/AppSettingsBoardPreferences.h"
#include "app/AppState.h"
#include "app/PreferencesStore.h"
#include "auth/AuthTestSupport.h"
#include "board/BoardTestFakes.h"
#include "services/OptionValue.h"
#include "board/BoardViewModel.h"
#include "support/FakeFieldService.h"
#include "settings/CardConfigurationViewModel.h"
#include "settings/CardFieldListModel.h"
#include "settings/MemoryCardFieldPreferences.h"
#include "settings/SettingsAccount.h"
#include "settings/SettingsPreferences.h"
#include "support/FakeReplies.h"
#include "support/InputEvents.h"
#include "support/QmlViewLoader.h"
#include "support/QuickItems.h"
#include "support/WindowDriving.h"
#include "support/TaskRunner.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Shows a loaded settings view in a window of the settings window's size, so
// that clicks reach it at its controls' places.
bool showSettingsInWindow(QQuickWindow &window, QObject *view)
{
    window.resize(450, 550);
    auto *item = qobject_cast<QQuickItem *>(view);
    // Sets the visual parent only. The caller still owns the view and has to detach it before the
    // window is destroyed.
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(450, 550));
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

JiraField textField(const QString &id, const QString &name)
{
    JiraField f;
    f.id = id;
    f.name = name;
    // The schema has to hold a value before the next line writes through it.
    f.schema = JiraField::FieldSchema{};
    f.schema->type = QStringLiteral("string");
    return f;
}

// The app's real state objects over a temporary folder, signed out.
struct AppFixture
{
    // Members are built in the order they are declared below, not in the order of this list: the
    // folder exists before its path is used, and the state comes last because it is given auth,
    // settings and analytics. Destruction runs backwards, so the state goes first and the folder
    // last. Keep that order when adding a member.
    AppFixture()
        : preferences(dir.filePath(QStringLiteral("preferences.json"))),
          settings(&preferences),
          state(&auth.make(), &settings, auth.configuration, &analytics)
    {
    }
    QTemporaryDir dir;
    AuthFixture auth;
    PreferencesStore preferences;
    AppSettings settings;
    // Separate from the recorder inside auth: opt-out calls arrive here, while the sign-out event
    // is recorded in auth.analytics.
    RecordingAnalytics analytics;
    AppState state;
};

} // namespace

// The class has no data members, so the tests share nothing through it. Each private slot builds
// its own fixture and can be run alone.
class tst_SettingsViews : public QObject
{
    Q_OBJECT

    static QVariantMap viewProperties(AppFixture &app)
    {
        // The empty lists describe a window with no board loaded. signedIn is passed as a plain
        // true, not read from the state, which in this fixture is signed out.
        return {{QStringLiteral("preferences"), QVariant::fromValue(app.state.settingsPreferences())},
                {QStringLiteral("account"), QVariant::fromValue(app.state.settingsAccount())},
                {QStringLiteral("cardConfiguration"), QVariant::fromValue(app.state.cardConfiguration())},
                {QStringLiteral("boardIssueTypes"), QVariantList()},
                {QStringLiteral("boardStatuses"), QVariantList()},
                {QStringLiteral("signedIn"), true}};
    }

private slots:
    void fiveTabsInOrderStartingOnAccount()
    {
        AppFixture app;
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("settings/qml/SettingsView.qml"), viewProperties(app));
        QStringList titles;
        for (int i = 0; i < 5; ++i) {
            // The tabs are looked up by index, so the titles collected here are in tab order, and
            // a missing index stops the test before it is dereferenced.
            QObject *tab = findByName(view.get(), QStringLiteral("tab_%1").arg(i));
            QVERIFY(tab);
            titles.append(tab->property("text").toString());
        }
        QCOMPARE(titles, (QStringList{"Account", "Card Appearance", "Filters", "Board", "Refresh"}));
        QCOMPARE(findByName(view.get(), QStringLiteral("settingsTabBar"))->property("currentIndex").toInt(), 0);
    }

    void filtersWithoutABoardAskForOne()
    {
        AppFixture app;
        // Stored before the view loads, so there is a hidden status that the empty tab could
        // wrongly show or drop.
        app.settings.setHiddenStatusIds({QStringLiteral("10001")});
        QmlViewLoader loader;
        const QVariantMap properties{{QStringLiteral("settings"), QVariant::fromValue(app.state.settingsPreferences())},
                                     {QStringLiteral("issueTypes"), QVariantList()},
                                     {QStringLiteral("statuses"), QVariantList()}};
        QML_LOAD_CLEAN(loader, tab, QStringLiteral("settings/qml/FilterSettingsTab.qml"), properties);
        QVERIFY(findByName(tab.get(), QStringLiteral("noIssueTypesText"))->property("visible").toBool());
        QVERIFY(findByName(tab.get(), QStringLiteral("noStatusesText"))->property("visible").toBool());
        // The id is hidden in the settings but absent from the statuses handed in, and only the
        // latter may produce a switch.
        QVERIFY(!findByName(tab.get(), QStringLiteral("statusSwitch_10001")));
        // The hidden set stays as it is.
        QCOMPARE(app.settings.hiddenStatusIds(), QSet<QString>{QStringLiteral("10001")});
    }

    void filterSwitchesHideFromTheBoardAndAreSaved()
    {
        FakeBoardService boardService;
        FakeIssueService issueService;
        TestPreferences boardPreferences;
        BoardViewModel board(&boardService, &issueService, &boardPreferences);
        // The spec is given only the type's id, so the display name is written afterwards into the
        // issue type the issue already has.
        auto issue = [](const QString &key, const QString &status, const QString &typeId, const QString &typeName) {
            JiraIssue made = makeIssue(IssueSpec{key, status, QString(), QStringLiteral("new"), std::nullopt, typeId});
            made.mutableFields().issuetype->name = typeName;
            return made;
        };
        // Issues A and B are in status 1, C and D in status 3. Status 2 belongs to the To Do
        // column but holds no issue, which lets the test check that it still gets a switch.
        boardService.scriptLoad(makeConfiguration(QStringLiteral("To Do:1,2|Done:3")),
                                {issue("A", "1", "t1", "Task"), issue("B", "1", "t2", "Epic"),
                                 issue("C", "3", "t3", "story"), issue("D", "3", "t4", "Improvement")});
        await(board.loadBoard(7));

        AppFixture app;
        QmlViewLoader loader;
        const QVariantMap properties{{QStringLiteral("settings"), QVariant::fromValue(app.state.settingsPreferences())},
                                     {QStringLiteral("issueTypes"), QVariant::fromValue(board.discoveredIssueTypes())},
                                     {QStringLiteral("statuses"), QVariant::fromValue(board.discoveredStatuses())}};
        QML_LOAD_CLEAN(loader, tab, QStringLiteral("settings/qml/FilterSettingsTab.qml"), properties);
        // Each change of the hidden sets is told, and the app hands the
        // preferences' sets to the loaded board (SettingsContent).
        QSignalSpy chosen(tab.get(), SIGNAL(filtersChosen()));
        // Clearing the spy first makes each later count cover one change only, which is why it is
        // 1 after every flip instead of growing. Nothing connects this tab to the board, so
        // without this call the board would keep its old filters.
        auto applyToBoard = [&] {
            chosen.clear();
            board.setHiddenFilters(app.settings.hiddenIssueTypeIdsList(), app.settings.hiddenStatusIdsList());
        };
        QStringList typeNames;
        for (const QVariant &type : tab->property("sortedIssueTypes").toList())
            typeNames.append(type.value<OptionValue>().name);
        // Capitals sort before small letters here: "story" comes after "Task", where an order
        // ignoring case would put it before.
        QCOMPARE(typeNames, (QStringList{"Epic", "Improvement", "Task", "story"}));
        // One switch per status id, labelled with its column's name.
        QObject *status2 = findByName(tab.get(), QStringLiteral("statusSwitch_2"));
        QVERIFY(status2);
        QCOMPARE(status2->property("text").toString(), QStringLiteral("To Do"));

        // Parameters of a QML function without type annotations are exposed as QVariant, so the
        // arguments have to be wrapped for the call to find it.
        QMetaObject::invokeMethod(tab.get(), "setStatusVisible", Q_ARG(QVariant, QStringLiteral("3")),
                                  Q_ARG(QVariant, false));
        QCOMPARE(chosen.count(), 1);
        applyToBoard();
        QCOMPARE(app.settings.hiddenStatusIds(), QSet<QString>{QStringLiteral("3")});
        QCOMPARE(board.filterState().hiddenStatusIds, QSet<QString>{QStringLiteral("3")});
        // This is the board's own store, separate from the fixture's settings. It holds the id
        // only because the board saves the filters it is handed.
        QCOMPARE(boardPreferences.hiddenStatusIds(), QSet<QString>{QStringLiteral("3")});
        // Hiding status 3 takes out C and D, leaving A and B.
        QCOMPARE(board.visibleIssueCount(), 2);

        QMetaObject::invokeMethod(tab.get(), "setIssueTypeVisible", Q_ARG(QVariant, QStringLiteral("t1")),
                                  Q_ARG(QVariant, false));
        QCOMPARE(chosen.count(), 1);
        applyToBoard();
        QCOMPARE(app.settings.hiddenIssueTypeIds(), QSet<QString>{QStringLiteral("t1")});
        // Both filters apply together: status 3 still hides C and D, and type t1 now hides A, so
        // only B is left.
        QCOMPARE(board.visibleIssueCount(), 1);
        QMetaObject::invokeMethod(tab.get(), "setIssueTypeVisible", Q_ARG(QVariant, QStringLiteral("t1")),
                                  Q_ARG(QVariant, true));
        QCOMPARE(chosen.count(), 1);
        applyToBoard();
        QCOMPARE(app.settings.hiddenIssueTypeIds(), QSet<QString>());
        // Only the type filter was lifted. A returns beside B, while C and D stay hidden by their
        // status.
        QCOMPARE(board.visibleIssueCount(), 2);
    }

    // Tabs that grow taller than the 450 × 550 window once a board has
    // loaded (the window already open) scroll with the wheel, down to their
    // last control.
    void longTabsScrollToTheirLastControl_data()
    {
        // Qt Test runs this function first and then the test of the same name once for each row.
        // The indexes follow the tab order checked above: 2 is Filters, 3 is Board.
        QTest::addColumn<int>("tabIndex");
        QTest::addColumn<QString>("lastControl");
        QTest::newRow("Board, twelve columns") << 3 << QStringLiteral("preset_Extra Large");
        QTest::newRow("Filters, many statuses") << 2 << QStringLiteral("statusSwitch_12");
    }

    void longTabsScrollToTheirLastControl()
    {
        QFETCH(int, tabIndex);
        QFETCH(QString, lastControl);
        FakeBoardService boardService;
        FakeIssueService issueService;
        TestPreferences boardPreferences;
        BoardViewModel board(&boardService, &issueService, &boardPreferences);
        AppFixture app;
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("settings/qml/SettingsView.qml"),
                       viewProperties(app));
        // The lists follow the board, as the app binds them (SettingsContent).
        QObject::connect(&board, &BoardViewModel::discoveredIssueTypesChanged, view.get(), [&] {
            // The view is the connection's context object, so the connection ends with the view
            // and the lambda cannot run on a destroyed one.
            view->setProperty("boardIssueTypes", QVariant::fromValue(board.discoveredIssueTypes()));
        });
        QObject::connect(&board, &BoardViewModel::discoveredStatusesChanged, view.get(), [&] {
            view->setProperty("boardStatuses", QVariant::fromValue(board.discoveredStatuses()));
        });
        QQuickWindow window;
        QVERIFY(showSettingsInWindow(window, view.get()));
        // The tab is chosen before the board loads, so its content grows while it is already on
        // screen.
        findByName(view.get(), QStringLiteral("settingsTabBar"))->setProperty("currentIndex", tabIndex);

        // The board loads while the window is open.
        boardService.scriptLoad(makeConfiguration(QStringLiteral("A:1,2,3|B:4,5,6|C:7,8,9|D:10,11,12")),
                                {makeIssue(QStringLiteral("K-1"), QStringLiteral("1"))});
        await(board.loadBoard(7));
        // The Board row gets its length from these twelve names, not from the loaded board, which
        // has only four columns. The Filters row gets its length from the twelve statuses of those
        // columns.
        app.settings.setAvailableColumnNames({"Backlog", "Ready", "Design", "In Progress", "Review", "Testing", "Staging",
                                         "Released", "Verified", "Archived", "Blocked", "Done"});

        QQuickItem *target = nullptr;
        // The control may be created only after the new lists reach the view, so the lookup itself
        // is repeated until it finds a visible item.
        QTRY_VERIFY((target = qobject_cast<QQuickItem *>(findByName(view.get(), lastControl))) && target->isVisible());
        // Captures the pointer by value, so it has to be made after the lookup succeeded. The view
        // fills the window from its origin, so a result of 550 is the window's lower edge.
        auto bottom = [target] { return target->mapToScene(QPointF(0, target->height())).y(); };
        // Without this check a tab that fits would skip the loop below and pass without any
        // scrolling.
        QTRY_VERIFY2(bottom() > 550, "the tab fits the window: nothing to scroll");
        // Each turn moves the content up (with a short animation), until the
        // last control is inside the window.
        for (int turn = 0; turn < 30 && bottom() > 550; ++turn) {
            const qreal before = bottom();
            // The point lies in the middle of the window's width, over the tab's content. An angle
            // of 120 is one notch of a common wheel, and the negative sign scrolls down.
            sendWheel(&window, QPointF(225, 300), QPoint(0, -120));
            // Waits for the first movement, not for the end of the animation. A turn that moves
            // nothing fails here with its position, so a stuck view does not use up all 30 turns.
            QTRY_VERIFY2(bottom() < before, qPrintable(QStringLiteral("turn %1 moved nothing from %2").arg(turn).arg(before)));
        }
        QVERIFY2(bottom() <= 550, qPrintable(QStringLiteral("last control ends at %1").arg(bottom())));
        // Checked again at the end, so that warnings raised while the lists grew and scrolled
        // count too.
        QML_VERIFY_NO_WARNINGS(loader);
        // The window is declared after the view and so is destroyed first. Detaching takes the
        // view out of the scene while both still exist.
        qobject_cast<QQuickItem *>(view.get())->setParentItem(nullptr);
    }

    void usageSwitchDefaultsOnAndWritesOnlyWhenFlipped()
    {
        AppFixture app;
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("settings/qml/SettingsView.qml"), viewProperties(app));
        QObject *row = findByName(view.get(), QStringLiteral("usageDataSwitch"));
        // Searched below the row, because the name "switch" is shared by the inner control of
        // other rows.
        QObject *toggle = findByName(row, QStringLiteral("switch"));
        QVERIFY(toggle->property("checked").toBool());
        // The switch shows on although nothing is stored: the default is not written just by
        // opening the view.
        QVERIFY(!app.preferences.contains(QStringLiteral("analytics.enabled")));
        QVERIFY(app.analytics.optOutCalls.isEmpty());

        // toggle() changes the checked state but does not emit toggled(), which Qt Quick Controls
        // reserves for a user's action. The test emits it by hand, second, so that the handler
        // sees the new state.
        QMetaObject::invokeMethod(toggle, "toggle");
        QMetaObject::invokeMethod(toggle, "toggled");
        // The optional tells a stored false from a missing key, which would compare as empty.
        QCOMPARE(app.preferences.boolValue(QStringLiteral("analytics.enabled")), std::optional<bool>(false));
        QMetaObject::invokeMethod(toggle, "toggle");
        QMetaObject::invokeMethod(toggle, "toggled");
        QCOMPARE(app.preferences.boolValue(QStringLiteral("analytics.enabled")), std::optional<bool>(true));
        // Opting out is the reverse of the switch: turning it off reports true, turning it on
        // again reports false. Loading the view adds no call.
        QCOMPARE(app.analytics.optOutCalls, (QList<bool>{true, false}));
    }

    void accountShowsTheStoredSiteAndSignsOut()
    {
        AppFixture app;
        // Written straight into the token store before the view loads; no sign-in takes place.
        app.auth.manager->tokenStore()->saveSite(QStringLiteral("cloud-1"), QStringLiteral("https://acme.example/"));
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("settings/qml/SettingsView.qml"), viewProperties(app));
        QVERIFY(findByName(view.get(), QStringLiteral("connectedSiteRow"))->property("visible").toBool());
        QCOMPARE(app.state.connectedSiteUrl(), QStringLiteral("https://acme.example/"));

        QQuickWindow window;
        QVERIFY(showSettingsInWindow(window, view.get()));
        auto *signOut = findByName<QQuickItem>(view.get(), QStringLiteral("signOutButton"));
        QVERIFY(signOut);
        // The click goes to a position in the window, so the button has to be in view and at rest
        // first.
        settleIntoView(signOut);
        click(signOut);
        // Signing out removes the storage file itself, not just the values in it.
        QVERIFY(!QFile::exists(app.auth.storagePath()));
        QCOMPARE(app.auth.analytics.events, QStringList{QStringLiteral("signed_out")});
        QCOMPARE(app.state.connectedSiteUrl(), QString());
        qobject_cast<QQuickItem *>(view.get())->setParentItem(nullptr);
    }

    void boardTabColumnListAndPickers()
    {
        AppFixture app;
        app.settings.setAvailableColumnNames({"C", "A", "B"});
        // X is in the stored order but not among the available names, and B is available but not
        // in the order. The list expected below is C, A, B: X is left out and B is added at the
        // end.
        app.settings.setColumnOrder({"C", "X", "A"});
        app.settings.setDoneColumnExpirationDays(45);
        QmlViewLoader loader;
        const QVariantMap properties{{QStringLiteral("settings"), QVariant::fromValue(app.state.settingsPreferences())}};
        QML_LOAD_CLEAN(loader, tab, QStringLiteral("settings/qml/BoardSettingsTab.qml"), properties);
        QQuickWindow window;
        QVERIFY(showSettingsInWindow(window, tab.get()));
        QCOMPARE(tab->property("orderedColumns").toStringList(), (QStringList{"C", "A", "B"}));
        // A stored value that is not a choice shows no selection.
        QObject *picker = findByName(findByName(tab.get(), QStringLiteral("expirationPicker")), QStringLiteral("comboBox"));
        QCOMPARE(picker->property("currentIndex").toInt(), -1);

        // Moves the item at index 2 to index 0 in the shown list, turning C, A, B into B, C, A.
        // The shown list is what gets saved, so X disappears from the stored order.
        QMetaObject::invokeMethod(tab.get(), "moveColumn", Q_ARG(QVariant, 2), Q_ARG(QVariant, 0));
        QCOMPARE(app.settings.columnOrder(), (QStringList{"B", "C", "A"}));
        QVERIFY(findByName(tab.get(), QStringLiteral("resetColumnOrderButton"))->property("visible").toBool());
        auto *reset = findByName<QQuickItem>(tab.get(), QStringLiteral("resetColumnOrderButton"));
        QVERIFY(reset);
        settleIntoView(reset);
        click(reset);
        // Resetting stores an empty order instead of a copy of the default one, and the button
        // hides again because no custom order is left.
        QCOMPARE(app.settings.columnOrder(), QStringList());
        QVERIFY(!findByName(tab.get(), QStringLiteral("resetColumnOrderButton"))->property("visible").toBool());

        // Changed in the settings while the tab is open, so the highlight has to follow the
        // setting without a click on a preset.
        app.settings.setFontSizeScale(1.195);
        QVERIFY(findByName(tab.get(), QStringLiteral("preset_Large"))->property("highlighted").toBool());
        QVERIFY(!findByName(tab.get(), QStringLiteral("preset_Default"))->property("highlighted").toBool());
        qobject_cast<QQuickItem *>(tab.get())->setParentItem(nullptr);
    }

    void refreshIntervalShowsOnlyWhileEnabled()
    {
        AppFixture app;
        // Set while refreshing is off, to check below that the picker shows the stored interval
        // once it appears.
        app.settings.setAutoRefreshInterval(10);
        app.settings.setAutoRefreshEnabled(false);
        QmlViewLoader loader;
        const QVariantMap properties{{QStringLiteral("settings"), QVariant::fromValue(app.state.settingsPreferences())}};
        QML_LOAD_CLEAN(loader, tab, QStringLiteral("settings/qml/RefreshSettingsTab.qml"), properties);
        QObject *picker = findByName(tab.get(), QStringLiteral("refreshIntervalPicker"));
        QVERIFY(!picker->property("visible").toBool());
        app.settings.setAutoRefreshEnabled(true);
        // Read at once, without waiting: the binding is updated during the setter call.
        QVERIFY(picker->property("visible").toBool());
        QCOMPARE(findByName(picker, QStringLiteral("comboBox"))->property("currentText").toString(),
                 QStringLiteral("10 minutes"));
    }

    void additionalFieldsLoadSearchAndSwitch()
    {
        FakeFieldService service;
        QList<JiraField> fields;
        for (int i = 0; i < 52; ++i)
            fields.append(textField(QStringLiteral("customfield_%1").arg(100 + i), QStringLiteral("Field %1").arg(100 + i)));
        // The gate holds the reply back until it is released. Otherwise the loading state could be
        // over before the test looks at it.
        auto gate = makeGate();
        service.fieldReplies.append({fields, {}, gate});
        MemoryCardFieldPreferences preferences;
        // No loaded field has the id "gone". It gives no row among the chosen fields, yet it has
        // to stay in the stored list.
        preferences.values.cardExtraFieldIds = {"customfield_101", "gone"};
        CardConfigurationViewModel model(&service, &preferences, 50);

        model.reload();
        QVERIFY(model.isLoadingFields());
        gate->release();
        QTRY_VERIFY(!model.isLoadingFields());
        QCOMPARE(model.chosenFields()->rowCount(), 1);
        QCOMPARE(model.searchResults()->rowCount(), 50);
        // The 52 loaded fields less the chosen customfield_101 leave 51.
        QCOMPARE(model.moreResultCount(), 1); // 51 results, 50 listed

        model.setFieldOnCard(QStringLiteral("customfield_102"), true);
        // The new id is appended after the existing ones, and the unknown id keeps its place.
        QCOMPARE(preferences.values.cardExtraFieldIds, (QStringList{"customfield_101", "gone", "customfield_102"}));
        QCOMPARE(model.chosenFields()->rowCount(), 2);
        // With two fields chosen, 50 results remain, which just fill the limit.
        QCOMPARE(model.moreResultCount(), 0);
        model.setFieldOnCard(QStringLiteral("customfield_102"), true); // already on: nothing written
        QCOMPARE(preferences.writes.cardExtraFieldIds, 1);

        model.setSearchText(QStringLiteral("  nothing  "));
        QCOMPARE(model.searchResults()->rowCount(), 0);
        // The message quotes the search text as typed, outer spaces included.
        QCOMPARE(model.emptyResultsText(), QStringLiteral("No fields match \"  nothing  \""));

        // Clears the whole stored list, including the id that matched no field and so had no row
        // to remove.
        model.removeAllFields();
        QCOMPARE(preferences.values.cardExtraFieldIds, QStringList());
    }

    // The standard fields' switches: eight rows in the card's order with the
    // stored choices; a flip is saved under the field's key and reaches what
    // the board's cards show.
    void standardSwitchesShowAndSaveTheCardsElements()
    {
        FakeFieldService service;
        // Answers the request for fields that the view makes when it loads.
        service.fieldReplies.append({QList<JiraField>(), {}, {}});
        MemoryCardFieldPreferences fieldPreferences;
        CardConfigurationViewModel model(&service, &fieldPreferences, 50);
        AppFixture app;
        app.settings.setCardShowPriority(false);
        // Wraps the same settings object that the view edits, so a flip in the view can be
        // observed from the board's side.
        AppSettingsBoardPreferences boardPreferences(&app.settings);
        QmlViewLoader loader;
        const QVariantMap properties{{QStringLiteral("settings"), QVariant::fromValue(app.state.settingsPreferences())},
                                     {QStringLiteral("fields"), QVariant::fromValue(&model)}};
        QML_LOAD_CLEAN(loader, tab, QStringLiteral("settings/qml/CardConfigurationView.qml"), properties);

        // This list, the checked states and the collected items share one index, so a new row has
        // to be added at the same place in the first two. The labels row is used by its index, 3,
        // further down.
        const QList<std::pair<QString, QString>> rows{
            {"cardShowIssueType", "Issue Type Icon"}, {"cardShowAssignee", "Assignee Avatar"},
            {"cardShowPriority", "Priority Icon"},    {"cardShowLabels", "Labels"},
            {"cardShowFixVersion", "Fix Version / Release"}, {"cardShowEpic", "Epic Link"},
            {"cardShowStoryPoints", "Story Points"},  {"cardShowDueDate", "Due Date"}};
        // Priority is off because of the value stored above. The others have nothing stored and
        // show their defaults: issue type and assignee on, the rest off.
        const QList<bool> checked{true, true, false, false, false, false, false, false};
        QList<QQuickItem *> items;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            auto *row = qobject_cast<QQuickItem *>(findByName(tab.get(), "standard_" + rows.at(i).first));
            QVERIFY2(row, qPrintable(rows.at(i).first));
            QCOMPARE(row->property("text").toString(), rows.at(i).second);
            QCOMPARE(findByName(row, QStringLiteral("switch"))->property("checked").toBool(), checked.at(i));
            items.append(row);
        }
        // Positions are set by the layout, which may run after loading, so each comparison is
        // retried.
        for (qsizetype i = 1; i < items.size(); ++i)
            QTRY_VERIFY(items.at(i)->y() > items.at(i - 1)->y());

        // Created after the view has loaded, so the single change expected below can only come
        // from the flip.
        QSignalSpy displayChanges(&boardPreferences, &BoardPreferences::cardDisplayChanged);
        QObject *labels = findByName(items.at(3), QStringLiteral("switch"));
        QMetaObject::invokeMethod(labels, "toggle");
        QMetaObject::invokeMethod(labels, "toggled");
        // The stored key differs from the property name cardShowLabels, so both the store and the
        // settings are checked.
        QCOMPARE(app.preferences.boolValue(QStringLiteral("cardConfig.showLabels")), std::optional<bool>(true));
        QVERIFY(app.settings.cardShowLabels());
        QCOMPARE(displayChanges.size(), 1);
        const BoardCardDisplay display = boardPreferences.cardDisplay();
        QVERIFY(display.shows(CardField::Labels));
        // The flip changed labels alone: priority is still off as stored, and assignee is still on
        // by default.
        QVERIFY(!display.shows(CardField::Priority));
        QVERIFY(display.shows(CardField::Assignee));
    }

    void additionalFieldsFailureKeepsCandidatesAndRetries()
    {
        FakeFieldService service;
        // Replies are used in order: the first by the view's own load, the next two by the
        // explicit reloads. The count of three calls at the end confirms it.
        service.fieldReplies.append({{textField("customfield_1", "Team")}, {}, {}});
        service.fieldReplies.append({{}, QStringLiteral("The request timed out."), {}});
        service.fieldReplies.append({{textField("customfield_1", "Team")}, {}, {}});
        MemoryCardFieldPreferences preferences;
        CardConfigurationViewModel model(&service, &preferences, 50);
        QmlViewLoader loader;
        AppFixture app;
        const QVariantMap properties{{QStringLiteral("settings"), QVariant::fromValue(app.state.settingsPreferences())},
                                     {QStringLiteral("fields"), QVariant::fromValue(&model)}};
        QML_LOAD_CLEAN(loader, tab, QStringLiteral("settings/qml/CardConfigurationView.qml"), properties);
        QTRY_VERIFY(findByName(tab.get(), QStringLiteral("candidatesView"))->property("visible").toBool());

        model.reload();
        QTRY_COMPARE(model.loadError(), QStringLiteral("The request timed out."));
        // The failed reload keeps the fields from the first one. The view shows the error in place
        // of the list, so the model has to be asked.
        QVERIFY(model.hasCandidates());
        QVERIFY(findByName(tab.get(), QStringLiteral("loadErrorView"))->property("visible").toBool());
        QVERIFY(!findByName(tab.get(), QStringLiteral("candidatesView"))->property("visible").toBool());

        model.reload();
        QTRY_VERIFY(findByName(tab.get(), QStringLiteral("candidatesView"))->property("visible").toBool());
        // A successful reload also clears the earlier error, which lets the list take the error's
        // place again.
        QCOMPARE(model.loadError(), QString());
        QCOMPARE(service.fieldCalls, 3);
    }
};

// Defines main(), which creates the application object and runs the slots. The class is declared
// in a .cpp file, so its moc output has to be included below it.
QTEST_MAIN(tst_SettingsViews)
#include "tst_SettingsViews.moc"
