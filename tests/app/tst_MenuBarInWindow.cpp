// The window's menu bar in the real app, signed in to the sandbox: its menus
// name their keyboard shortcuts, a menu closed with Esc leaves no title lit,
// and the Help menu's entries open their dialogs. Every path fails on any
// QML warning printed on the way.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WindowDriving.h"
#include "support/WebEngineTestMain.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// The menu bar's title item called `title` ("&File").
QQuickItem *menuTitle(QQuickWindow *window, const QString &title)
{
    for (QObject *object : allObjects(window->contentItem())) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item && item->inherits("QQuickMenuBarItem") && item->property("text").toString() == title)
            return item;
    }
    return nullptr;
}

// Opens the Help menu with a click on its title and returns its entry
// `text` once shown (null if it does not show).
QQuickItem *helpEntry(QQuickWindow *window, const QString &text)
{
    QQuickItem *title = menuTitle(window, QStringLiteral("&Help"));
    if (!title)
        return nullptr;
    auto *menu = title->property("menu").value<QObject *>();
    if (!menu)
        return nullptr;
    click(title);
    QQuickItem *entry = nullptr;
    // Null when the entry never shows: the caller's check fails on it.
    // The entry is clicked once the menu has opened and laid its entries
    // out: they are made at first all at the top of its list.
    const auto laidOut = [](QQuickItem *entry) {
        for (QQuickItem *sibling : entry->parentItem()->childItems()) {
            if (sibling != entry && sibling->inherits("QQuickMenuItem") && sibling->isVisible()
                && sibling->y() == entry->y())
                return false;
        }
        return true;
    };
    if (!QTest::qWaitFor([&] {
            return menu->property("opened").toBool()
                && (entry = visibleItemWithText(window->contentItem(), text, "QQuickMenuItem")) && laidOut(entry);
        }))
        return nullptr;
    return entry;
}

} // namespace

class MenuBarInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Each menu opened with a click on its title lists its entries with
    // their shortcuts; Esc closes it, and once the pointer has left the bar
    // no title stays lit.
    void menusNameTheirShortcutsAndEscLeavesNoTitleLit_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shortcuts");
        QTest::newRow("File") << "&File" << QStringList{QStringLiteral("Ctrl+N"), QStringLiteral("Ctrl+,"),
                                                        QStringLiteral("Ctrl+Q")};
        QTest::newRow("View") << "&View" << QStringList{QStringLiteral("Ctrl+R"), QStringLiteral("Ctrl+F")};
    }

    void menusNameTheirShortcutsAndEscLeavesNoTitleLit()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, shortcuts);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        QQuickItem *titleItem = menuTitle(window, title);
        QVERIFY(titleItem);
        auto *menu = titleItem->property("menu").value<QObject *>();
        QVERIFY(menu);

        // The pointer rests on the title while the menu opens and closes.
        // (The offscreen platform turns hover effects off; desktops have
        // them on.)
        titleItem->setProperty("hoverEnabled", true);
        const QPoint onTitle = titleItem->mapToScene(QPointF(titleItem->width() / 2, titleItem->height() / 2)).toPoint();
        QTest::mouseMove(window, onTitle, 100);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onTitle, 100);
        QTRY_VERIFY(menu->property("opened").toBool());
        QStringList shown;
        for (QObject *object : allObjects(window->contentItem())) {
            auto *label = qobject_cast<QQuickItem *>(object);
            if (label && label->objectName() == QLatin1String("shortcutText") && label->isVisible())
                shown.append(label->property("text").toString());
        }
        QCOMPARE(shown, shortcuts);

        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 2), 100);
        QTRY_VERIFY2(!titleItem->property("highlighted").toBool(), qPrintable(title + QLatin1String(" stays lit")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The menus' entries and the dialogs are made after the window's first
    // frame: the Help menu still lists its entries, and "About Tavolin"
    // opens the dialog with the version, which OK closes.
    void aboutOpensFromTheHelpMenu()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        QQuickItem *about = helpEntry(window, QStringLiteral("About Tavolin"));
        QVERIFY(about);
        QVERIFY(visibleItemWithText(window->contentItem(), QStringLiteral("Check for Updates…"), "QQuickMenuItem"));
        click(about);
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = findByName(window->contentItem(), QStringLiteral("aboutDialog"))));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(visibleItemWithText(window->contentItem(), QStringLiteral("Tavolin ") + QCoreApplication::applicationVersion()
                                                               + QStringLiteral("\nA desktop client for Jira Cloud.")));
        QQuickItem *ok = visibleItemWithText(window->contentItem(), QStringLiteral("OK"), "QQuickAbstractButton");
        QVERIFY(ok);
        click(ok);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // With an update feed, "Check for Updates…" asks it and the dialog it
    // opens says what it found, with the way to the download page.
    void checkForUpdatesShowsTheResult()
    {
        QmlWarningRecorder qml;
        SandboxServer feedServer;
        QVERIFY(feedServer.start());
        ScriptedReply feed;
        feed.headers = {{"Content-Type", "application/json"}};
        feed.body = R"({"version": "999.0", "url": "https://example.net/tavolin-999"})";
        feedServer.addRoute("GET", QStringLiteral("/feed.json"), [feed](const SandboxRequest &) { return feed; });
        QUrl feedUrl = feedServer.baseUrl();
        feedUrl.setPath(QStringLiteral("/feed.json"));
        qputenv("TAVOLIN_UPDATE_FEED_URL", feedUrl.toString().toUtf8());
        SignedInApp signedIn;
        const bool started = signedIn.startOnHarborBoard();
        qunsetenv("TAVOLIN_UPDATE_FEED_URL");
        QVERIFY(started);
        QQuickWindow *window = signedIn.app->mainWindow();
        QQuickItem *check = helpEntry(window, QStringLiteral("Check for Updates…"));
        QVERIFY(check);
        QTRY_VERIFY(check->isEnabled());
        click(check);
        QObject *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = findByName(window->contentItem(), QStringLiteral("updateDialog"))),
                                 loadTimeoutMs);
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *updater = dialog->property("updater").value<QObject *>();
        QVERIFY(updater);
        const QString message = updater->property("resultMessage").toString();
        QVERIFY2(message.startsWith(QLatin1String("Tavolin 999.0 is available.")), qPrintable(message));
        QVERIFY(visibleItemWithText(window->contentItem(), message));
        QVERIFY(visibleItem(window->contentItem(), QStringLiteral("openDownloadButton")));
        QQuickItem *close = visibleItemWithText(window->contentItem(), QStringLiteral("Close"), "QQuickAbstractButton");
        QVERIFY(close);
        click(close);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(MenuBarInWindowTest)
#include "tst_MenuBarInWindow.moc"
