// The sign-in and site screens, loaded headless over a real OAuthManager
// (token store in a temporary folder, scripted browser sessions).
#include "auth/AuthTestSupport.h"
#include "support/QmlViewLoader.h"
#include "support/QuickItems.h"
#include "support/WindowDriving.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

namespace {

bool shown(QObject *root, const char *name)
{
    auto *item = qobject_cast<QQuickItem *>(findByName(root, name));
    return item && item->isVisible();
}

// Puts a loaded view in a shown window, where clicks reach it.
void showInWindow(QQuickWindow &window, QObject *view)
{
    auto *item = qobject_cast<QQuickItem *>(view);
    QVERIFY(item);
    window.resize(int(item->width()), int(item->height()));
    item->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

constexpr int plainText = 0; // Text.PlainText

} // namespace

class SignInViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void loginViewFollowsTheState()
    {
        AuthFixture fixture;
        OAuthManager &manager = fixture.make();
        fixture.useScriptedSessions();
        QQuickWindow window;
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("auth/LoginView.qml"),
                       (QVariantMap{{QStringLiteral("authManager"), QVariant::fromValue<QObject *>(&manager)},
                                    {QStringLiteral("width"), 600},
                                    {QStringLiteral("height"), 700}}));
        showInWindow(window, view.get());

        // Signed out: only the connect button.
        QVERIFY(shown(view.get(), "connectButton"));
        QVERIFY(!shown(view.get(), "connectingArea"));
        QVERIFY(!shown(view.get(), "errorArea"));
        QVERIFY(!shown(view.get(), "startupNotice"));

        // "Connect to Jira": the progress with its Cancel replaces the button.
        click(findByName<QQuickItem>(view.get(), "connectButton"));
        QCOMPARE(manager.authState(), AuthState::authenticating());
        QVERIFY(!shown(view.get(), "connectButton"));
        QVERIFY(shown(view.get(), "connectingArea"));
        QVERIFY(shown(view.get(), "progressIndicator"));
        QCOMPARE(findByName(view.get(), "progressLabel")->property("text").toString(), QStringLiteral("Connecting to Jira..."));

        // Cancel ends the sign-in without an error.
        click(findByName<QQuickItem>(view.get(), "cancelButton"));
        QCOMPARE(manager.authState(), AuthState::loggedOut());
        QVERIFY(shown(view.get(), "connectButton"));
        QVERIFY(!shown(view.get(), "errorArea"));

        // An error shows the manager's message as plain text and "Try Again".
        const QString message = QStringLiteral("<img src=\"http://127.0.0.1:9/x.png\"><b>Token exchange failed</b>");
        manager.setAuthState(AuthState::error(message));
        QVERIFY(shown(view.get(), "errorArea"));
        QVERIFY(!shown(view.get(), "connectButton"));
        QObject *errorText = findByName(view.get(), "errorText");
        QCOMPARE(errorText->property("text").toString(), message);
        QCOMPARE(errorText->property("textFormat").toInt(), plainText);
        click(findByName<QQuickItem>(view.get(), "tryAgainButton"));
        QCOMPARE(manager.authState(), AuthState::authenticating());

        // Selecting a site and signed in: the lower area is empty.
        manager.setAuthState(AuthState::authenticated());
        QVERIFY(!shown(view.get(), "connectButton"));
        QVERIFY(!shown(view.get(), "connectingArea"));
        QVERIFY(!shown(view.get(), "errorArea"));
        QML_VERIFY_NO_WARNINGS(loader);
    }

    void startupNoticeStandsAboveTheStateArea()
    {
        AuthFixture fixture;
        OAuthManager &manager = fixture.make();
        manager.setAuthState(AuthState::error(QStringLiteral("Failed")));
        QmlViewLoader loader;
        const QString notice = QStringLiteral("Session expired. Please log in again.");
        QML_LOAD_CLEAN(loader, view, QStringLiteral("auth/LoginView.qml"),
                       (QVariantMap{{QStringLiteral("authManager"), QVariant::fromValue<QObject *>(&manager)},
                                    {QStringLiteral("startupError"), notice},
                                    {QStringLiteral("width"), 600},
                                    {QStringLiteral("height"), 700}}));
        QVERIFY(shown(view.get(), "startupNotice"));
        QObject *text = findByName(view.get(), "startupNoticeText");
        QCOMPARE(text->property("text").toString(), notice);
        QCOMPARE(text->property("textFormat").toInt(), plainText);
        auto *noticeItem = qobject_cast<QQuickItem *>(findByName(view.get(), "startupNotice"));
        auto *errorItem = qobject_cast<QQuickItem *>(findByName(view.get(), "errorArea"));
        QVERIFY(noticeItem->y() + noticeItem->height() < errorItem->y());

        view->setProperty("startupError", QString());
        QVERIFY(!shown(view.get(), "startupNotice"));
        QML_VERIFY_NO_WARNINGS(loader);
    }

    void siteListShowsTheSitesInReplyOrder()
    {
        AuthFixture fixture;
        OAuthManager &manager = fixture.make();
        const QList<CloudSite> sites = {
            {QStringLiteral("c-1"), QStringLiteral("https://alpha.atlassian.net"), QStringLiteral("<b>Alpha</b>"),
             {QStringLiteral("read:jira-work")}, std::nullopt},
            {QStringLiteral("c-2"), QStringLiteral("http://beta.example/jira/"), QStringLiteral("Beta"), {},
             QStringLiteral("javascript:alert(1)")},
            {QStringLiteral("c-3"), QStringLiteral("HTTPS://GAMMA.example"), QStringLiteral("Gamma"), {}, std::nullopt},
        };
        manager.setAuthState(AuthState::selectingSite(sites));

        // The list makes its rows when it is laid out, which needs a window.
        QQuickWindow window;
        window.resize(600, 900);
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("auth/SiteSelectionView.qml"),
                       (QVariantMap{{QStringLiteral("authManager"), QVariant::fromValue<QObject *>(&manager)},
                                    {QStringLiteral("width"), 600},
                                    {QStringLiteral("height"), 900}}));
        qobject_cast<QQuickItem *>(view.get())->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QList<QQuickItem *> rows;
        for (const CloudSite &site : sites) {
            auto *row = findByName<QQuickItem>(view.get(), QStringLiteral("siteRow_") + site.id);
            QVERIFY2(row, qPrintable(site.id));
            rows.append(row);
        }
        QVERIFY(rows[0]->y() < rows[1]->y());
        QVERIFY(rows[1]->y() < rows[2]->y());

        const QStringList expectedAddresses = {QStringLiteral("alpha.atlassian.net"), QStringLiteral("beta.example/jira/"),
                                               QStringLiteral("HTTPS://GAMMA.example")};
        for (int i = 0; i < rows.size(); ++i) {
            QObject *name = rows[i]->findChild<QObject *>(QStringLiteral("siteName"));
            QObject *address = rows[i]->findChild<QObject *>(QStringLiteral("siteAddress"));
            QCOMPARE(name->property("text").toString(), sites[i].name);
            QCOMPARE(name->property("textFormat").toInt(), plainText);
            QCOMPARE(address->property("text").toString(), expectedAddresses[i]);
            QCOMPARE(address->property("textFormat").toInt(), plainText);
            // No picture (or none that may be loaded): the placeholder, and no request.
            auto *image = rows[i]->findChild<QObject *>(QStringLiteral("avatarImage"));
            QCOMPARE(image->property("source").toUrl(), QUrl());
            auto *placeholder = rows[i]->findChild<QQuickItem *>(QStringLiteral("avatarPlaceholder"));
            QVERIFY(placeholder->isVisible());
        }

        // A row press selects its site and completes the sign-in.
        click(rows[1]);
        QTRY_COMPARE(manager.authState(), AuthState::authenticated());
        QCOMPARE(manager.tokenStore()->load().cloudId.value_or(QString()), QStringLiteral("c-2"));
        QCOMPARE(manager.tokenStore()->load().siteUrl.value_or(QString()), QStringLiteral("http://beta.example/jira/"));
        QCOMPARE(fixture.analytics.events, QStringList{QStringLiteral("signed_in")});
        QML_VERIFY_NO_WARNINGS(loader);
    }

    // Symbols are drawn from bundled SVG icons: a font may lack the glyph
    // (Debian's default fonts show a box for "ⓘ").
    void symbolsComeFromIcons_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("icons"); // objectName of each icon that must show
        QTest::newRow("sign-in screen with notice and error")
            << QStringLiteral("auth/LoginView.qml") << QStringList{"startupNoticeIcon", "errorIcon"};
        QTest::newRow("site list") << QStringLiteral("auth/SiteSelectionView.qml")
                                   << QStringList{"avatarPlaceholder", "rowChevron"};
    }

    void symbolsComeFromIcons()
    {
        QFETCH(QString, view);
        QFETCH(QStringList, icons);
        AuthFixture fixture;
        OAuthManager &manager = fixture.make();
        if (view.contains(QLatin1String("Login")))
            manager.setAuthState(AuthState::error(QStringLiteral("Failed")));
        else
            manager.setAuthState(AuthState::selectingSite({{QStringLiteral("1"), QStringLiteral("https://a"),
                                                            QStringLiteral("A"), {}, {}}}));
        QQuickWindow window;
        window.resize(600, 800);
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, root, view,
                       (QVariantMap{{QStringLiteral("authManager"), QVariant::fromValue<QObject *>(&manager)},
                                    {QStringLiteral("startupError"), QStringLiteral("Session expired. Please log in again.")},
                                    {QStringLiteral("width"), 600},
                                    {QStringLiteral("height"), 800}}));
        auto *top = qobject_cast<QQuickItem *>(root.get());
        top->setParentItem(window.contentItem());

        QList<QQuickItem *> items{top};
        for (qsizetype i = 0; i < items.size(); ++i)
            items.append(items.at(i)->childItems());
        for (QQuickItem *item : items) {
            const QVariant text = item->property("text");
            if (!text.isValid() || item->metaObject()->indexOfProperty("textFormat") < 0)
                continue;
            for (const QChar c : text.toString()) {
                const bool symbol = c.category() == QChar::Symbol_Other || c.category() == QChar::Symbol_Math
                                    || c == QChar(0x2039) || c == QChar(0x203A);
                QVERIFY2(!symbol, qPrintable(QStringLiteral("%1 draws U+%2 from a font")
                                                 .arg(item->objectName())
                                                 .arg(c.unicode(), 4, 16, QLatin1Char('0'))));
            }
        }
        for (const QString &name : icons) {
            auto *icon = findByName<QQuickItem>(top, name);
            QVERIFY2(icon, qPrintable(name));
            QVERIFY(icon->isVisible());
            QVERIFY(icon->property("source").toUrl().toString().endsWith(QLatin1String(".svg")));
            QTRY_COMPARE(icon->property("status").toInt(), 1); // Image.Ready: the file is bundled
        }
        QML_VERIFY_NO_WARNINGS(loader);
    }

    void cancelInTheSiteListSignsOut()
    {
        AuthFixture fixture;
        OAuthManager &manager = fixture.make();
        manager.tokenStore()->saveTokens(QStringLiteral("a"), QStringLiteral("r"), 3600);
        manager.setAuthState(AuthState::selectingSite(
            {{QStringLiteral("1"), QStringLiteral("https://a"), QStringLiteral("A"), {}, {}},
             {QStringLiteral("2"), QStringLiteral("https://b"), QStringLiteral("B"), {}, {}}}));
        QQuickWindow window;
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("auth/SiteSelectionView.qml"),
                       (QVariantMap{{QStringLiteral("authManager"), QVariant::fromValue<QObject *>(&manager)},
                                    {QStringLiteral("width"), 600},
                                    {QStringLiteral("height"), 700}}));
        showInWindow(window, view.get());
        click(findByName<QQuickItem>(view.get(), "cancelButton"));
        QCOMPARE(manager.authState(), AuthState::loggedOut());
        QVERIFY(!QFile::exists(fixture.storagePath()));
        QCOMPARE(fixture.analytics.events, QStringList{QStringLiteral("signed_out")});
        QML_VERIFY_NO_WARNINGS(loader);
    }
};

QTEST_MAIN(SignInViewsTest)
#include "tst_SignInViews.moc"
