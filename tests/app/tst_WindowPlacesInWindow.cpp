// The windows of the real app, signed in to the sandbox: the main window
// keeps the size the user gave it when an issue opens (the panel and the
// board's toolbar fit into it), the settings window and the panel's
// confirmations open over the main window, the settings window works signed
// out, and the lightboxes float above the main window. Every path fails on
// any QML warning printed on the way.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WindowDriving.h"
#include "support/WebEngineTestMain.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/HttpAnalyticsClient.h"
#include "app/PreferencesStore.h"
#include "app/WindowStateManager.h"
#include "board/BoardViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "detail/LightboxPresenter.h"
#include "main/DetailPanelGeometry.h"
#include "main/MainViewModel.h"
#include "model/SwimlaneStrategy.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

QRectF placeSceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Opens `key` from its card on the shown board and waits for the issue.
void placeOpenCard(QQuickWindow *window, MainViewModel *hub, const QString &key)
{
    QQuickItem *card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)), loadTimeoutMs);
    settleIntoView(card);
    click(card);
    QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == key && hub->detail()->hasIssue()
                                 && !hub->detail()->isLoadingIssue(),
                             loadTimeoutMs);
}

// Picks the entry called `entryName` of the board toolbar's "…" menu.
void placePickFromOverflow(QQuickWindow *window, const QString &entryName)
{
    QQuickItem *overflow = visibleItem(window->contentItem(), QStringLiteral("toolbarOverflowButton"));
    QVERIFY2(overflow, "the toolbar has no \"…\" menu");
    click(overflow);
    QQuickItem *entry = nullptr;
    QTRY_VERIFY2((entry = visibleItem(window->contentItem(), entryName)), qPrintable(entryName));
    QTRY_VERIFY(entry->property("opacity").toReal() == 1.0); // the menu has finished opening
    click(entry);
}

QQuickWindow *placeSettingsWindow(QQuickWindow *main)
{
    return qobject_cast<QQuickWindow *>(findByName(main, QStringLiteral("settingsWindow")));
}

} // namespace

class WindowPlacesInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // A 1000-point window: clicking a card opens the panel at the width its
    // rule gives for the detail column, and the window stays 1000 wide. The
    // board area's toolbar fits what is left: every control shown lies
    // whole inside it, and those that don't fit are reached through its
    // "…" menu. With room for all, nothing is folded.
    void openingAnIssueLeavesTheWindowItsWidth()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        MainViewModel *hub = app.appState()->mainViewModel();
        window->resize(1000, 700);
        QTRY_COMPARE(window->width(), 1000);
        QQuickItem *sidebar = visibleItem(window->contentItem(), QStringLiteral("sidebarView"));
        QVERIFY(sidebar);

        placeOpenCard(window, hub, QStringLiteral("HBR-1"));
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"))));
        const qreal column = window->width() - placeSceneRect(sidebar).right() - 1;
        const qreal expected = DetailPanelGeometry::effectiveWidth(app.settings()->detailPanelWidth(), column);
        QCOMPARE(expected, 380.0);
        QTRY_COMPARE(panel->width(), expected);
        QCOMPARE(window->width(), 1000);
        QCOMPARE(placeSceneRect(panel).right(), 1000.0);

        QQuickItem *area = visibleItem(window->contentItem(), QStringLiteral("boardArea"));
        QVERIFY(area);
        const QRectF areaRect = placeSceneRect(area);
        QVERIFY(visibleItem(area, QStringLiteral("searchField")));
        QStringList folded;
        for (const QString &name : {QStringLiteral("sidebarToggle"), QStringLiteral("groupButton"),
                                    QStringLiteral("assigneeButton"), QStringLiteral("searchBox"),
                                    QStringLiteral("refreshButton"), QStringLiteral("settingsButton"),
                                    QStringLiteral("toolbarOverflowButton")}) {
            QQuickItem *control = visibleItem(area, name);
            if (!control) {
                folded.append(name);
                continue;
            }
            const QRectF place = placeSceneRect(control);
            QVERIFY2(place.left() >= areaRect.left() - 0.5 && place.right() <= areaRect.right() + 0.5,
                     qPrintable(QStringLiteral("%1 spans %2 … %3, the board area %4 … %5")
                                    .arg(name).arg(place.left()).arg(place.right())
                                    .arg(areaRect.left()).arg(areaRect.right())));
        }
        // 248 points leave room for the search box and little else.
        QCOMPARE(folded, (QStringList{QStringLiteral("groupButton"), QStringLiteral("assigneeButton"),
                                      QStringLiteral("refreshButton"), QStringLiteral("settingsButton")}));

        // The folded controls work from the menu.
        placePickFromOverflow(window, QStringLiteral("overflowSettingsItem"));
        QQuickWindow *settings = placeSettingsWindow(window);
        QVERIFY(settings);
        QTRY_VERIFY(settings->isVisible());
        settings->close();
        QTRY_VERIFY(!settings->isVisible());

        placePickFromOverflow(window, QStringLiteral("overflowGroupItem"));
        QQuickItem *byEpic = nullptr;
        QTRY_VERIFY((byEpic = visibleItem(window->contentItem(),
                                          QStringLiteral("groupOption_%1").arg(int(SwimlaneStrategy::Epic)))));
        QTRY_VERIFY(byEpic->property("opacity").toReal() == 1.0);
        click(byEpic);
        QTRY_COMPARE(hub->board()->swimlaneStrategy(), SwimlaneStrategy::Epic);

        const QDateTime before = hub->board()->lastRefreshTime();
        placePickFromOverflow(window, QStringLiteral("overflowRefreshItem"));
        QTRY_VERIFY_WITH_TIMEOUT(hub->board()->lastRefreshTime() > before && !hub->board()->isLoading(),
                                 loadTimeoutMs);

        placePickFromOverflow(window, QStringLiteral("overflowAssigneeItem"));
        QObject *assignees = nullptr;
        QTRY_VERIFY((assignees = findByName(window->contentItem(), QStringLiteral("assigneePopup")))
                    && assignees->property("visible").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!assignees->property("visible").toBool());
        QCOMPARE(window->width(), 1000);

        // A wide window has room for every control.
        window->resize(1600, 800);
        QTRY_VERIFY(visibleItem(area, QStringLiteral("settingsButton")));
        QVERIFY(visibleItem(area, QStringLiteral("groupButton")));
        QVERIFY(visibleItem(area, QStringLiteral("assigneeButton")));
        QVERIFY(visibleItem(area, QStringLiteral("refreshButton")));
        QVERIFY(!visibleItem(area, QStringLiteral("toolbarOverflowButton")));
        QCOMPARE(window->width(), 1600);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The settings window opens centred over the main window and whole on
    // its screen; the archive confirmation opens over the middle of the
    // main window, not of the panel at its edge.
    void settingsAndConfirmationsOpenOverTheMainWindow()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        MainViewModel *hub = app.appState()->mainViewModel();
        // A 1280 × 800 screen with a 30-point panel at its top.
        const QRect available(0, 30, 1280, 770);
        app.windowStateManager()->setScreenAreas([available] { return QList<QRect>{available}; });
        window->setGeometry(QRect(100, 60, 1000, 700));
        QTRY_COMPARE(window->geometry(), QRect(100, 60, 1000, 700));

        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        QQuickWindow *settings = placeSettingsWindow(window);
        QVERIFY(settings);
        QTRY_VERIFY(settings->isVisible());
        QTRY_COMPARE(settings->geometry().center(), window->geometry().center());
        settings->close();
        QTRY_VERIFY(!settings->isVisible());

        // Near the screen's lower right corner: moved in to show whole.
        window->setPosition(700, 400);
        QTRY_COMPARE(window->position(), QPoint(700, 400));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(settings->isVisible());
        QVERIFY2(available.contains(settings->geometry()),
                 qPrintable(QStringLiteral("settings at %1,%2 %3×%4 on a screen area %5,%6 %7×%8")
                                .arg(settings->x()).arg(settings->y()).arg(settings->width())
                                .arg(settings->height()).arg(available.x()).arg(available.y())
                                .arg(available.width()).arg(available.height())));
        settings->close();
        QTRY_VERIFY(!settings->isVisible());
        window->setPosition(100, 60);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));

        placeOpenCard(window, hub, QStringLiteral("HBR-1"));
        QQuickItem *actions = nullptr;
        QTRY_VERIFY((actions = visibleItem(window->contentItem(), QStringLiteral("actionsButton"))));
        click(actions);
        QQuickItem *archive = nullptr;
        QTRY_VERIFY((archive = visibleItem(window->contentItem(), QStringLiteral("archiveItem"))));
        QTRY_VERIFY(archive->property("opacity").toReal() == 1.0);
        click(archive);
        QQuickItem *confirm = nullptr;
        QTRY_VERIFY((confirm = visibleItem(window->contentItem(), QStringLiteral("confirmArchiveButton"))));
        QObject *dialog = findByName(window->contentItem(), QStringLiteral("archiveDialog"));
        QVERIFY(dialog);
        auto *dialogItem = dialog->property("contentItem").value<QQuickItem *>()->parentItem();
        QVERIFY(dialogItem);
        QTRY_VERIFY(dialog->property("opacity").toReal() == 1.0);
        const QRectF place = placeSceneRect(dialogItem);
        QVERIFY2(qAbs(place.center().x() - window->width() / 2.0) <= 1
                     && qAbs(place.center().y() - window->height() / 2.0) <= 1,
                 qPrintable(QStringLiteral("the confirmation's middle is at %1,%2 in a window of %3×%4")
                                .arg(place.center().x()).arg(place.center().y())
                                .arg(window->width()).arg(window->height())));
        click(visibleItem(window->contentItem(), QStringLiteral("cancelArchiveButton")));
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("confirmArchiveButton")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Signed out, after a sign-out from the settings window or before the
    // first sign-in, the settings keep their five tabs: Account without a
    // site or a sign-out, the board's tabs asking for a board instead of
    // showing the last one's columns, and every preference and the consent
    // changeable there and kept, with what was set before the sign-out.
    void settingsWorkSignedOut_data()
    {
        QTest::addColumn<bool>("signOutFirst");
        QTest::newRow("after sign-out") << true;
        QTest::newRow("before sign-in") << false;
    }

    void settingsWorkSignedOut()
    {
        QFETCH(bool, signOutFirst);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        if (signOutFirst) {
            QVERIFY(signedIn.startOnHarborBoard());
        } else {
            QVERIFY(signedIn.start({}, 500, false));
            QVERIFY(QTest::qWaitForWindowExposed(signedIn.app->mainWindow()));
        }
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        QTRY_VERIFY(visibleItem(window->contentItem(), QLatin1String(signOutFirst ? "boardArea" : "loginView")));

        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        QQuickWindow *settings = placeSettingsWindow(window);
        QVERIFY(settings);
        QTRY_VERIFY(settings->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        QQuickItem *content = settings->contentItem();
        if (signOutFirst) {
            QTRY_VERIFY(!app.settings()->availableColumnNames().isEmpty());
            click(visibleItem(content, QStringLiteral("tab_3")));
            QTRY_VERIFY(visibleItem(content, QStringLiteral("columnList")));
            // The settings window may be smaller than its tab (its size is kept
            // from the test before): the preset is scrolled to first.
            QQuickItem *extraLarge = visibleItem(content, QStringLiteral("preset_Extra Large"));
            QVERIFY(extraLarge);
            scrollIntoView(extraLarge);
            click(extraLarge);
            QCOMPARE(app.settings()->fontSizeScale(), 1.4);
            click(visibleItem(content, QStringLiteral("tab_0")));
            QQuickItem *signOut = nullptr;
            QTRY_VERIFY((signOut = visibleItem(content, QStringLiteral("signOutButton"))));
            click(signOut);
            QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("loginView")));
            QVERIFY(settings->isVisible());
        }

        // Account: the consent, no site, nothing to sign out of.
        QTRY_VERIFY(visibleItem(content, QStringLiteral("settingsTabBar")));
        for (int tab = 0; tab < 5; ++tab)
            QVERIFY2(visibleItem(content, QStringLiteral("tab_%1").arg(tab)), qPrintable(QString::number(tab)));
        QTRY_VERIFY(visibleItem(content, QStringLiteral("accountSettingsTab")));
        for (const QString &name : {QStringLiteral("signOutButton"), QStringLiteral("connectedSiteRow"),
                                    QStringLiteral("cloudIdRow"), QStringLiteral("signedOutSettings")})
            QVERIFY2(!visibleItem(content, name), qPrintable(name));
        QQuickItem *consent = visibleItem(content, QStringLiteral("usageDataSwitch"));
        QVERIFY(consent);
        QVERIFY(app.appState()->shareUsageData());
        click(visibleItem(consent, QStringLiteral("switch")));
        QTRY_VERIFY(!app.appState()->shareUsageData());

        // Card Appearance: the standard elements switch; the site's fields
        // wait for a site.
        click(visibleItem(content, QStringLiteral("tab_1")));
        QQuickItem *assignee = nullptr;
        QTRY_VERIFY((assignee = visibleItem(content, QStringLiteral("standard_cardShowAssignee"))));
        QVERIFY(visibleItem(content, QStringLiteral("signedOutFieldsText")));
        QVERIFY(!visibleItem(content, QStringLiteral("loadErrorView")));
        QVERIFY(app.settings()->cardShowAssignee());
        click(visibleItem(assignee, QStringLiteral("switch")));
        QTRY_VERIFY(!app.settings()->cardShowAssignee());

        // Filters and Board: no board, no last board's columns.
        click(visibleItem(content, QStringLiteral("tab_2")));
        QTRY_VERIFY(visibleItem(content, QStringLiteral("noIssueTypesText")));
        QVERIFY(visibleItem(content, QStringLiteral("noStatusesText")));
        click(visibleItem(content, QStringLiteral("tab_3")));
        QTRY_VERIFY(visibleItem(content, QStringLiteral("noColumnsText")));
        QVERIFY(!visibleItem(content, QStringLiteral("columnList")));
        click(visibleItem(content, QStringLiteral("preset_Large")));
        QCOMPARE(app.settings()->fontSizeScale(), 1.2);

        // Refresh.
        click(visibleItem(content, QStringLiteral("tab_4")));
        QQuickItem *autoRefresh = nullptr;
        QTRY_VERIFY((autoRefresh = visibleItem(content, QStringLiteral("autoRefreshSwitch"))));
        QVERIFY(app.settings()->autoRefreshEnabled());
        click(visibleItem(autoRefresh, QStringLiteral("switch")));
        QTRY_VERIFY(!app.settings()->autoRefreshEnabled());

        // All of it is on disk.
        PreferencesStore reread(signedIn.preferencesPath());
        QCOMPARE(reread.value(QString::fromLatin1(HttpAnalyticsClient::consentKey)), QJsonValue(false));
        QCOMPARE(reread.value(QString::fromLatin1(AppPreferenceSchema::fontSizeScale.key)).toDouble(), 1.2);
        QCOMPARE(reread.value(QString::fromLatin1(AppPreferenceSchema::autoRefreshEnabled.key)), QJsonValue(false));
        if (signOutFirst)
            QCOMPARE(reread.value(QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key)).toString(),
                     QStringLiteral("HBR"));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A new user's first window (no saved frame) on a screen lower than
    // the window's first size: its frame fits the screen's available area
    // once the window has settled, as wide as it can stay.
    void theFirstWindowFitsItsScreen()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.start({}, 500, false));
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        const QRect area(0, 0, 1280, 700);
        app.windowStateManager()->setScreenAreas([area] { return QList<QRect>{area}; });
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->width(), 1200);
        QTRY_VERIFY2(area.contains(window->frameGeometry()),
                     qPrintable(QStringLiteral("the window's frame %1,%2 %3×%4")
                                    .arg(window->frameGeometry().x()).arg(window->frameGeometry().y())
                                    .arg(window->frameGeometry().width()).arg(window->frameGeometry().height())));
        QCOMPARE(window->width(), 1200);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Another start of the app brings the window to the front as it was:
    // maximised or full-screen it stays so; minimised from maximised it
    // comes back maximised.
    void aSecondStartRaisesTheWindowAsItWas_data()
    {
        QTest::addColumn<Qt::WindowStates>("before");
        QTest::addColumn<Qt::WindowStates>("after");
        QTest::newRow("maximised") << Qt::WindowStates(Qt::WindowMaximized) << Qt::WindowStates(Qt::WindowMaximized);
        QTest::newRow("full screen") << Qt::WindowStates(Qt::WindowFullScreen)
                                     << Qt::WindowStates(Qt::WindowFullScreen);
        QTest::newRow("minimised from maximised") << (Qt::WindowMinimized | Qt::WindowMaximized)
                                                  << Qt::WindowStates(Qt::WindowMaximized);
    }

    void aSecondStartRaisesTheWindowAsItWas()
    {
        QFETCH(Qt::WindowStates, before);
        QFETCH(Qt::WindowStates, after);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        window->setWindowStates(before);
        QTRY_COMPARE(window->windowStates(), before);
        const QRect shown = window->geometry();
        // What the app does when a second start hands it over.
        app.raiseMainWindow();
        QTRY_COMPARE(window->windowStates(), after);
        QVERIFY(window->isVisible());
        if (!(before & Qt::WindowMinimized))
            QCOMPARE(window->geometry(), shown);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The image and the video lightbox open as floating panels of the main
    // window: kept above it while the user clicks it. Closed, they leave the
    // panel scrolled where it was.
    void lightboxesFloatAboveTheMainWindow()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        MainViewModel *hub = app.appState()->mainViewModel();
        placeOpenCard(window, hub, QStringLiteral("HBR-4"));

        for (const QString &tile : {QStringLiteral("attachmentTile_10800"), QStringLiteral("attachmentTile_10818")}) {
            QQuickItem *item = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((item = visibleItem(window->contentItem(), tile)), loadTimeoutMs);
            settleIntoView(item);
            QQuickItem *content = visibleItem(window->contentItem(), QStringLiteral("issueContent"));
            QVERIFY(content);
            auto *flickable = content->property("contentItem").value<QQuickItem *>();
            QVERIFY(flickable);
            const qreal place = flickable->property("contentY").toReal();
            QVERIFY2(place > 0, "the tile shows without scrolling: the case shows nothing");
            click(item);
            QQuickWindow *lightbox = nullptr;
            const bool video = tile.endsWith(QLatin1String("10818"));
            QTRY_VERIFY2((lightbox = video ? LightboxPresenter::videoWindow() : LightboxPresenter::imageWindow())
                             && lightbox->isVisible(),
                         qPrintable(tile));
            QCOMPARE(lightbox->transientParent(), window);
            QCOMPARE(lightbox->flags() & Qt::WindowType_Mask, Qt::Tool);
            QTest::keyClick(lightbox, Qt::Key_Escape);
            QTRY_VERIFY(video ? !LightboxPresenter::videoWindow() : !LightboxPresenter::imageWindow());
            window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::qWait(300); // the panel would move once the window is active again
            QCOMPARE(flickable->property("contentY").toReal(), place);
        }
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(WindowPlacesInWindowTest)
#include "tst_WindowPlacesInWindow.moc"
