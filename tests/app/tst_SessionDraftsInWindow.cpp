// Unsent work across the end of a session, in the real window: a comment
// typed into the composer survives a session that Jira ends (its refresh
// token refused) and is back, in the composer of the same issue, once the
// same account signs in to the same site again. Signing out on purpose asks
// first and then drops it. A create form whose issue the site refused (it
// had forgotten the session) is back when the sheet opens after the next
// sign-in. Fails on any QML warning.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppState.h"
#include "auth/OAuthManager.h"
#include "auth/TokenStore.h"
#include "board/BoardViewModel.h"
#include "detail/CommentComposer.h"
#include "detail/IssueDetailController.h"
#include "detail/IssueDetailViewModel.h"
#include "create/CreateIssueViewModel.h"
#include "main/MainViewModel.h"
#include "richtext/ADFDocumentBinding.h"
#include "richtext/TipTapCoordinator.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

CommentComposer *panelCommentComposer(QQuickWindow *window)
{
    for (QObject *object : allObjects(window->contentItem())) {
        if (auto *controller = qobject_cast<IssueDetailController *>(object))
            return controller->viewModel() ? controller->viewModel()->commentThread()->composer() : nullptr;
    }
    return nullptr;
}

// The composer's page once it is live.
TipTapCoordinator *composerPage(QQuickWindow *window)
{
    QQuickItem *editor = nullptr;
    TipTapCoordinator *coordinator = nullptr;
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT((editor = visibleItem(window->contentItem(), QStringLiteral("commentEditor"))),
                                 loadTimeoutMs);
        coordinator = editor->property("coordinator").value<TipTapCoordinator *>();
        QVERIFY(coordinator);
        QTRY_VERIFY_WITH_TIMEOUT(coordinator->isReady() && coordinator->navigationComplete(), loadTimeoutMs);
    }();
    return QTest::currentTestFailed() ? nullptr : coordinator;
}

// The plain text the page shows.
QString pageText(TipTapCoordinator *coordinator)
{
    std::optional<TipTapCoordinator::Read> read;
    coordinator->getADFContent([&](TipTapCoordinator::Read r) { read = r; });
    if (!QTest::qWaitFor([&] { return read.has_value(); }, loadTimeoutMs) || !read->document)
        return QString();
    return read->document->plainText();
}

} // namespace

class SessionDraftsInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void commentDraftOutlivesAnEndedSession()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        TokenStore *tokens = app.appState()->authManager()->tokenStore();
        double clockShift = 0;
        tokens->setClock([&clockShift] { return QDateTime::currentMSecsSinceEpoch() / 1000.0 + clockShift; });

        // A comment typed into HBR-4's composer, not sent.
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = visibleItem(window->contentItem(), QStringLiteral("card-HBR-4"))));
        click(card);
        IssueDetailViewModel *detail = app.appState()->mainViewModel()->detail();
        QTRY_VERIFY_WITH_TIMEOUT(detail->issueKey() == QLatin1String("HBR-4") && detail->hasIssue()
                                     && !detail->commentThread()->isLoadingComments(),
                                 loadTimeoutMs);
        QQuickItem *placeholder = visibleItem(window->contentItem(), QStringLiteral("commentPlaceholder"));
        settleIntoView(placeholder);
        click(placeholder);
        TipTapCoordinator *page = composerPage(window);
        QVERIFY(page);
        QTest::qWait(200); // the caret is placed after the keyboard arrives
        const QString typed = QStringLiteral("Retested after the deploy");
        typeText(window, typed);
        CommentComposer *composer = panelCommentComposer(window);
        QVERIFY(composer);
        QTRY_COMPARE_WITH_TIMEOUT(composer->commentContent()->plainText(), typed, loadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(app.appState()->hasUnsentDrafts(), loadTimeoutMs);

        // The access token runs out and Jira refuses the stored refresh token:
        // the session ends at the next request.
        clockShift = 7200;
        app.appState()->mainViewModel()->refreshBoard();
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("loginView")), loadTimeoutMs);
        QCOMPARE(app.appState()->startupErrorText(), QString::fromLatin1(AppState::sessionExpiredMessage));
        QVERIFY(!app.appState()->hasUnsentDrafts()); // kept aside, not this signed-out app's
        clockShift = 0;

        // The same account on the same site: HBR-4 opens again, its composer
        // holding the comment, in the page too.
        connectToFirstSite(signedIn);
        if (QTest::currentTestFailed())
            return;
        MainViewModel *hub = app.appState()->mainViewModel();
        QTRY_COMPARE_WITH_TIMEOUT(hub->board()->selectedIssueKey(), QStringLiteral("HBR-4"), loadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->hasIssue(), loadTimeoutMs);
        composer = panelCommentComposer(window);
        QVERIFY(composer);
        QTRY_COMPARE_WITH_TIMEOUT(composer->commentContent()->plainText(), typed, loadTimeoutMs);
        page = composerPage(window);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(page), typed, loadTimeoutMs);
        QVERIFY(app.appState()->hasUnsentDrafts());

        // Signing out asks first; confirmed, the draft goes for good.
        QQuickItem *signOut = visibleItem(window->contentItem(), QStringLiteral("signOutButton"));
        QVERIFY(signOut);
        click(signOut);
        QQuickItem *confirm = nullptr;
        QTRY_VERIFY((confirm = visibleItem(window->contentItem(), QStringLiteral("confirmSignOutButton"))));
        QVERIFY(visibleItem(window->contentItem(), QStringLiteral("cancelSignOutButton")));
        click(confirm);
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("loginView")), loadTimeoutMs);
        connectToFirstSite(signedIn);
        if (QTest::currentTestFailed())
            return;
        hub = app.appState()->mainViewModel();
        QTRY_VERIFY_WITH_TIMEOUT(hub->board()->totalIssueCount() > 0, loadTimeoutMs);
        // The account is read (the drafts know it) with the board loaded: a
        // draft kept for it would have opened its issue by then.
        QTRY_VERIFY_WITH_TIMEOUT(!app.appState()->sessionDrafts()->accountId().isEmpty() && !hub->board()->isLoading(),
                                 loadTimeoutMs);
        QCOMPARE(hub->board()->selectedIssueKey(), QString());
        QVERIFY(!app.appState()->hasUnsentDrafts());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The site forgot the session while the create form was open: Create is
    // refused, the token can't be renewed, the session ends, and the form
    // waits for the next sign-in. Nothing is created.
    void createFormOutlivesARefusedCreate()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        JiraSite *site = signedIn.sandbox.site(signedIn.sandbox.cloudId());
        const int issuesBefore = site->issueCount();

        const QString typed = QStringLiteral("Crane sensor drifts after the night shift");
        QQuickWindow *sheet = nullptr;
        openCreateSheet(window, typed, &sheet);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *create = visibleItem(sheet->contentItem(), QStringLiteral("createButton"));
        QVERIFY(create);
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), loadTimeoutMs);
        MainViewModel *hub = app.appState()->mainViewModel();
        QTRY_VERIFY_WITH_TIMEOUT(hub->createIssue() && hub->createIssue()->form().userValue(QStringLiteral("reporter")),
                                 loadTimeoutMs);

        signedIn.sandbox.revokeAllTokens();
        click(create);
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("loginView")), loadTimeoutMs);
        QCOMPARE(app.appState()->startupErrorText(), QString::fromLatin1(AppState::sessionExpiredMessage));
        QTRY_VERIFY(!visibleWindowTitled(QStringLiteral("Create Issue")));
        QCOMPARE(site->issueCount(), issuesBefore);

        connectToFirstSite(signedIn);
        if (QTest::currentTestFailed())
            return;
        hub = app.appState()->mainViewModel();
        QTRY_VERIFY_WITH_TIMEOUT(hub->board()->totalIssueCount() > 0, loadTimeoutMs);
        // The account is read and its kept form is there to be taken up.
        QTRY_VERIFY_WITH_TIMEOUT(app.appState()->hasUnsentDrafts(), loadTimeoutMs);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT((sheet = visibleWindowTitled(QStringLiteral("Create Issue"))), loadTimeoutMs);
        QQuickItem *summary = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((summary = visibleItem(sheet->contentItem(), QStringLiteral("summaryField"))),
                                 loadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(summary->property("text").toString(), typed, loadTimeoutMs);

        // Sent now, it is created once.
        create = visibleItem(sheet->contentItem(), QStringLiteral("createButton"));
        QVERIFY(create);
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), loadTimeoutMs);
        click(create);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowTitled(QStringLiteral("Create Issue")), loadTimeoutMs);
        QCOMPARE(site->issueCount(), issuesBefore + 1);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(SessionDraftsInWindowTest)
#include "tst_SessionDraftsInWindow.moc"
