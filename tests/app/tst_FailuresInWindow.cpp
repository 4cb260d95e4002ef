// Failures in the real window signed in to the sandbox: each one is said
// where the user looks, in a sentence with a way to try again, and none
// passes for an empty list or a made-up value. Every path fails on any QML
// warning printed on the way.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppCommands.h"
#include "app/AppState.h"
#include "auth/SignInMessages.h"
#include "board/BoardCard.h"
#include "board/BoardViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "main/AutoRefreshController.h"
#include "main/MainViewModel.h"
#include "services/BoardService.h"

#include <algorithm>
#include <chrono>

#include <QCoreApplication>
#include <QSignalSpy>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class FailuresInWindowTest : public QObject
{
    Q_OBJECT

private:
    static QRectF sceneRect(QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    // Opens `key` in the panel and starts editing its summary with `typed`.
    static void editSummary(QQuickWindow *window, IssueDetailViewModel *detail, const QString &key,
                            const QString &typed)
    {
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)));
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(detail->issueKeyText() == key && detail->hasIssue(), loadTimeoutMs);
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = visibleItem(window->contentItem(), QStringLiteral("summaryField"))));
        const QPointF readPoint = field->mapToScene(QPointF(field->width() / 2, field->height() - 6));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, readPoint.toPoint());
        QQuickItem *editor = nullptr;
        QTRY_VERIFY((editor = visibleItem(window->contentItem(), QStringLiteral("summaryEditor"))));
        QTRY_VERIFY(editor->hasActiveFocus());
        QTest::keySequence(window, QKeySequence::SelectAll);
        typeText(window, typed);
        QCOMPARE(detail->fieldEdits()->draftSummary(), typed);
    }

    // Opens `key` in the panel and clicks the panel's assignee button (the
    // board's toolbar has an assignee filter of the same name).
    static void openAssigneePicker(QQuickWindow *window, IssueDetailViewModel *detail, const QString &key)
    {
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)));
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(detail->issueKeyText() == key && detail->hasIssue(), loadTimeoutMs);
        QQuickItem *panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"));
        QVERIFY(panel);
        QQuickItem *assignee = nullptr;
        QTRY_VERIFY((assignee = visibleItem(panel, QStringLiteral("assigneeButton"))));
        scrollIntoView(assignee);
        click(assignee);
    }

private slots:
    // The board list fails at start: the sidebar says so with Retry instead
    // of a made-up board; Retry brings the real list (and its one board).
    void aFailedBoardListSaysSoAndRetries()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/agile/1.0/board=500"));
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();

        QQuickItem *failure = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((failure = visibleItem(window->contentItem(), QStringLiteral("boardsError"))),
                                 loadTimeoutMs);
        QVERIFY(visibleItemWithText(failure, QStringLiteral("Couldn't load boards")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("fallbackBoard")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("boardPicker")));
        QVERIFY(!visibleItemWithText(window->contentItem(), QStringLiteral("No boards for this project")));
        QVERIFY(!hub->selectedBoardId());

        signedIn.sandbox.clearFaults();
        click(visibleItem(failure, QStringLiteral("retryBoardsButton")));
        QTRY_VERIFY_WITH_TIMEOUT(hub->selectedBoardId() == std::optional<qint64>(1), loadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("boardPicker")), loadTimeoutMs);
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("boardsError")));
        QTRY_VERIFY_WITH_TIMEOUT(hub->board()->totalIssueCount() > 0, loadTimeoutMs);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The access token ran out (a laptop's sleep) and the token endpoint is
    // down at start: nothing could be asked of the site, and nothing is
    // made up. The board says it failed with Retry, the sidebar's lists say
    // so with theirs. Once the site is back, the board's Retry or Ctrl+R
    // brings the board and the lists together.
    void aTokenThatCannotBeRenewedAtStartIsSaidWithRetry_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("the board's Retry") << false;
        QTest::newRow("Ctrl+R") << true;
    }

    void aTokenThatCannotBeRenewedAtStartIsSaidWithRetry()
    {
        QFETCH(bool, byKeyboard);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        signedIn.tokenLifetime = -600;
        signedIn.addFault(QStringLiteral("POST /oauth/token=503"));
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("ORB")},
                                {QString::fromLatin1(AppPreferenceSchema::selectedBoardId.key), 2}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        QVERIFY(hub);

        QQuickItem *failure = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((failure = visibleItem(window->contentItem(), QStringLiteral("errorState"))),
                                 loadTimeoutMs);
        QCOMPARE(visibleItem(failure, QStringLiteral("errorText"))->property("text").toString(),
                 SignInMessages::renewalFailed(503));
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("projectsError"))
                                     && visibleItem(window->contentItem(), QStringLiteral("boardsError")),
                                 loadTimeoutMs);
        QVERIFY(visibleItem(window->contentItem(), QStringLiteral("retryProjectsButton")));
        QVERIFY(!visibleItemWithText(window->contentItem(), QStringLiteral("No projects available")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("fallbackBoard")));
        QVERIFY(hub->boards().isEmpty());
        QCOMPARE(hub->selectedBoardId(), std::optional<qint64>(2));
        QCOMPARE(signedIn.app->appState()->authManager()->authState(), AuthState::authenticated());

        // The token endpoint is back and renews the session, as Jira's would.
        signedIn.sandbox.clearFaults();
        signedIn.sandbox.scriptReply(
            "POST", QStringLiteral("/oauth/token"),
            ScriptedReply::json(QJsonObject{{"access_token", signedIn.sandbox.issueAccessToken()},
                                            {"refresh_token", "refresh-2"},
                                            {"expires_in", 3600},
                                            {"token_type", "Bearer"},
                                            {"scope", OAuthManager::scopeString()}}));
        if (byKeyboard) {
            window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        } else {
            click(visibleItem(failure, QStringLiteral("retryButton")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(hub->board()->canvasState() == BoardViewModel::CanvasState::Board, loadTimeoutMs);
        QQuickItem *projects = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((projects = visibleItem(window->contentItem(), QStringLiteral("projectPicker"))),
                                 loadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(projects->property("displayText").toString().endsWith(QLatin1String("(ORB)")),
                                 loadTimeoutMs);
        QQuickItem *boards = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((boards = visibleItem(window->contentItem(), QStringLiteral("boardPicker"))),
                                 loadTimeoutMs);
        QCOMPARE(boards->property("displayText").toString(), QStringLiteral("ORB Scrum"));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("projectsError")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("boardsError")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The search board stood in for the agile boards in a session that
    // could not list them; the next start lists them again instead of
    // keeping it as the user's choice.
    void theSearchBoardIsNotKeptForTheNextStart()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")},
                                {QString::fromLatin1(AppPreferenceSchema::selectedBoardId.key), -1}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        QVERIFY(hub);
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("card-HBR-1")), loadTimeoutMs);
        QCOMPARE(hub->selectedBoardId(), std::optional<qint64>(1));
        QQuickItem *boards = visibleItem(window->contentItem(), QStringLiteral("boardPicker"));
        QVERIFY(boards);
        QCOMPARE(boards->property("displayText").toString(), QStringLiteral("HBR board"));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("fallbackBoard")));
        // Nothing was asked for the search board (its columns come from the
        // project's statuses).
        for (const RecordedRequest &request : signedIn.sandbox.requestLog()) {
            QVERIFY2(!request.path.contains(QLatin1String("/board/-1")), qPrintable(request.path));
            QVERIFY2(!request.path.endsWith(QLatin1String("/statuses")), qPrintable(request.path));
        }
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A site whose OAuth app lacks the agile scopes answers 401 to every
    // agile call while the platform API takes the token. The one refresh
    // that a 401 asks for does not cure it, and that says nothing of the
    // session: the board comes from the fallback (the project's issues in
    // columns by status), the agile API is marked unavailable, the user
    // stays signed in, and a refresh keeps it so.
    void aSiteRefusingTheAgileApiShowsTheFallbackBoard_data()
    {
        QTest::addColumn<QStringList>("refused"); // agile paths answered 401
        QTest::addColumn<bool>("boardListFallsBack");
        QTest::newRow("every agile call")
            << QStringList{"board", "board/*/configuration", "board/*/issue"} << true;
        QTest::newRow("the board's configuration and issues")
            << QStringList{"board/*/configuration", "board/*/issue"} << false;
    }

    void aSiteRefusingTheAgileApiShowsTheFallbackBoard()
    {
        QFETCH(QStringList, refused);
        QFETCH(bool, boardListFallsBack);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        for (const QString &path : refused)
            signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/agile/1.0/%1=401").arg(path));
        // The token endpoint renews the session once, as Jira's would.
        signedIn.sandbox.scriptReply(
            "POST", QStringLiteral("/oauth/token"),
            ScriptedReply::json(QJsonObject{{"access_token", signedIn.sandbox.issueAccessToken()},
                                            {"refresh_token", "refresh-2"},
                                            {"expires_in", 3600},
                                            {"token_type", "Bearer"},
                                            {"scope", OAuthManager::scopeString()}}));
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        OAuthManager *auth = signedIn.app->appState()->authManager();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        QVERIFY(hub);

        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("card-HBR-1")), loadTimeoutMs);
        if (boardListFallsBack) {
            QQuickItem *fallback = visibleItem(window->contentItem(), QStringLiteral("fallbackBoard"));
            QVERIFY(fallback);
            QVERIFY(visibleItemWithText(fallback, QStringLiteral("HBR Board")));
        } else {
            QVERIFY(visibleItem(window->contentItem(), QStringLiteral("boardPicker")));
        }
        // The columns are the project's statuses by category: Harbor's
        // "Backlog" (to do) first, "Done" last.
        const QList<BoardColumn> &columns = hub->board()->columns();
        QVERIFY(columns.size() >= 2);
        QCOMPARE(columns.constFirst().name, QStringLiteral("Backlog"));
        QCOMPARE(columns.constLast().name, QStringLiteral("Done"));
        QVERIFY(hub->board()->error().isEmpty());
        QVERIFY(!signedIn.app->appState()->boardService()->agileAPIAvailable());
        // The cards show what they show on the agile board: the story
        // points the site keeps in a field of its own.
        const QHash<QString, QString> points{{"HBR-4", "8 pts"}, {"HBR-5", "3 pts"}, {"HBR-6", "2 pts"},
                                             {"HBR-9", "13 pts"}, {"HBR-10", "8 pts"}, {"HBR-11", "3 pts"},
                                             {"HBR-12", "13 pts"}, {"HBR-16", "0.5 pts"}, {"HBR-17", "0.5 pts"}};
        int pointed = 0;
        for (QObject *object : allObjects(window->contentItem())) {
            auto *face = qobject_cast<QQuickItem *>(object);
            if (!face || face->objectName() != QLatin1String("cardFace") || !face->isVisible())
                continue;
            const BoardCard card = face->property("card").value<BoardCard>();
            if (!points.contains(card.key))
                continue;
            QCOMPARE(card.storyPoints, points.value(card.key));
            ++pointed;
        }
        QVERIFY(pointed > 0);
        QCOMPARE(auth->authState(), AuthState::authenticated());
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("loginView")));
        QCOMPARE(signedIn.app->appState()->startupErrorText(), QString());

        // Ctrl+R loads the fallback board again: no agile call, no refresh,
        // no sign-out.
        signedIn.sandbox.clearRequestLog();
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!signedIn.sandbox.requestLog().isEmpty() && !hub->board()->isLoading(),
                                 loadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("card-HBR-1")), loadTimeoutMs);
        int tokenRequests = 0;
        for (const RecordedRequest &request : signedIn.sandbox.requestLog()) {
            QVERIFY2(!request.path.contains(QLatin1String("/rest/agile/")), qPrintable(request.path));
            tokenRequests += request.path == QLatin1String("/oauth/token") ? 1 : 0;
        }
        QCOMPARE(tokenRequests, 0);
        QCOMPARE(auth->authState(), AuthState::authenticated());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A user search that fails is not an empty result: the assignee picker
    // says so with Retry, which searches again.
    void aFailedUserSearchSaysSoAndRetries()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        openAssigneePicker(window, detail, QStringLiteral("HBR-2"));
        if (QTest::currentTestFailed())
            return;
        QQuickItem *search = nullptr;
        QTRY_VERIFY((search = visibleItem(window->contentItem(), QStringLiteral("assigneeSearch"))));
        QTRY_VERIFY(search->hasActiveFocus());
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isLoadingAssignableUsers(), loadTimeoutMs);

        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/api/3/user/search=500"));
        typeText(window, QStringLiteral("a"));
        QQuickItem *failure = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((failure = visibleItem(window->contentItem(), QStringLiteral("userSearchFailure"))),
                                 loadTimeoutMs);
        QVERIFY(visibleItemWithText(failure, QStringLiteral("Couldn't search users")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("userList")));

        signedIn.sandbox.clearFaults();
        click(visibleItem(failure, QStringLiteral("retryUserSearchButton")));
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = visibleItem(window->contentItem(), QStringLiteral("userList"))), loadTimeoutMs);
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("userSearchFailure")));
        QTRY_VERIFY(list->property("count").toInt() > 0);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The assignable users fail to load as the picker opens: the picker says
    // so with Retry instead of an empty list, in the panel and in the
    // create sheet; Retry brings the users.
    void aPickerWhoseUsersFailToLoadSaysSoAndRetries()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        const QString fault = QStringLiteral("GET /ex/jira/*/rest/api/3/user/assignable/search=500");
        signedIn.addFault(fault);
        openAssigneePicker(window, detail, QStringLiteral("HBR-2"));
        if (QTest::currentTestFailed())
            return;
        QQuickItem *failure = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((failure = visibleItem(window->contentItem(), QStringLiteral("userListFailure"))),
                                 loadTimeoutMs);
        QVERIFY(visibleItemWithText(failure, QStringLiteral("Couldn't load users")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("userList")));
        signedIn.sandbox.clearFaults();
        click(visibleItem(failure, QStringLiteral("retryUserListButton")));
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = visibleItem(window->contentItem(), QStringLiteral("userList"))), loadTimeoutMs);
        QTRY_VERIFY(list->property("count").toInt() > 0);
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("userListFailure")));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("userList")));

        signedIn.addFault(fault);
        QQuickWindow *sheet = nullptr;
        openCreateSheet(window, QStringLiteral("Someone to assign"), &sheet);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *userButton = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((userButton = visibleItem(sheet->contentItem(), QStringLiteral("userButton"))),
                                 loadTimeoutMs);
        scrollIntoView(userButton);
        click(userButton);
        QQuickItem *sheetFailure = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (sheetFailure = visibleItem(sheet->contentItem(), QStringLiteral("userListFailure"))), loadTimeoutMs);
        QVERIFY(visibleItemWithText(sheetFailure, QStringLiteral("Couldn't load users")));
        signedIn.sandbox.clearFaults();
        click(visibleItem(sheetFailure, QStringLiteral("retryUserListButton")));
        QQuickItem *users = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((users = visibleItem(sheet->contentItem(), QStringLiteral("userList"))), loadTimeoutMs);
        QTRY_VERIFY(users->property("count").toInt() > 0);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The create metadata fails: the sheet says so with Retry, which loads
    // it and lets the issue be created.
    void failedCreateMetadataSaysSoAndRetries()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/api/3/issue/createmeta/*/issuetypes/*=500"));
        QQuickWindow *sheet = nullptr;
        openCreateSheet(window, QStringLiteral("Made after a retry"), &sheet);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *message = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((message = visibleItem(sheet->contentItem(), QStringLiteral("formError"))),
                                 loadTimeoutMs);
        QVERIFY(message->property("text").toString().startsWith(QLatin1String("Failed to load field metadata")));
        QQuickItem *retry = nullptr;
        QTRY_VERIFY((retry = visibleItem(sheet->contentItem(), QStringLiteral("retryLoadButton"))));

        signedIn.sandbox.clearFaults();
        click(retry);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleItem(sheet->contentItem(), QStringLiteral("formError")), loadTimeoutMs);
        QVERIFY(!visibleItem(sheet->contentItem(), QStringLiteral("retryLoadButton")));
        QQuickItem *create = visibleItem(sheet->contentItem(), QStringLiteral("createButton"));
        QVERIFY(create);
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), loadTimeoutMs);
        click(create);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowTitled(QStringLiteral("Create Issue")), loadTimeoutMs);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The board's issues never answer: once the site has been silent for the
    // silence bound (lowered to 1.5 s here) the board says it failed, with
    // Retry, and the sidebar offers the board list. The timer keeps trying:
    // the failure stays on screen while it loads and when it fails again,
    // and a tick during a load starts no other; once the site answers, the
    // next tick brings the board and the failure goes. The same for a
    // failed refresh over the board (the line "showing it as last loaded").
    void aHangingBoardFailsAndTheTimerTriesUntilItLoads()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        const QString hang = QStringLiteral("GET /ex/jira/*/rest/agile/1.0/board/*/issue=hang");
        signedIn.addFault(hang);
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        BoardViewModel *board = hub->board();
        AutoRefreshController *timer = hub->autoRefresh();
        QCOMPARE(board->silenceLimit(), BoardViewModel::defaultSilenceLimit);
        const std::chrono::milliseconds shortSilence(1500);
        board->setSilenceLimit(shortSilence);
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("loadingState")), loadTimeoutMs);

        QQuickItem *failure = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((failure = visibleItem(window->contentItem(), QStringLiteral("errorState"))),
                                 loadTimeoutMs);
        QVERIFY(visibleItemWithText(failure, QStringLiteral("Failed to load board")));
        QVERIFY(visibleItemWithText(failure, board->error()));
        QVERIFY(!board->error().isEmpty());
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("boardPicker")));
        QVERIFY(!visibleItemWithText(window->contentItem(), QStringLiteral("Loading boards...")));

        // Retry while the site still hangs: the loading view, then the failure.
        click(visibleItem(failure, QStringLiteral("retryButton")));
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("loadingState")));
        QTRY_VERIFY_WITH_TIMEOUT((failure = visibleItem(window->contentItem(), QStringLiteral("errorState"))),
                                 loadTimeoutMs);

        const auto configurationRequests = [&] {
            int count = 0;
            for (const RecordedRequest &request : signedIn.sandbox.requestLog())
                count += request.path.endsWith(QLatin1String("/board/1/configuration")) ? 1 : 0;
            return count;
        };
        // Two ticks of the timer, the second during the first one's load.
        for (int round = 0; round < 2; ++round) {
            const int before = configurationRequests();
            timer->tick();
            QTRY_VERIFY(board->isLoading());
            QVERIFY(visibleItem(window->contentItem(), QStringLiteral("errorState")));
            QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("loadingState")));
            timer->tick();
            QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading() && !timer->isRefreshing(), loadTimeoutMs);
            QCOMPARE(configurationRequests(), before + 1);
            QVERIFY(visibleItem(window->contentItem(), QStringLiteral("errorState")));
            QVERIFY(!board->error().isEmpty());
        }

        // The site answers again (with the usual bound: a loaded machine can
        // take longer): the next tick brings the board, the failure goes.
        signedIn.sandbox.clearFaults();
        board->setSilenceLimit(BoardViewModel::defaultSilenceLimit);
        timer->tick();
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("boardState")), loadTimeoutMs);
        QTRY_VERIFY(board->totalIssueCount() > 0);
        QVERIFY(board->error().isEmpty());
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("errorState")));

        // A refresh (Ctrl+R) that fails over the board: the line stays over
        // the board while the timer tries again, and goes once it loads.
        signedIn.addFault(hang);
        board->setSilenceLimit(shortSilence);
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QQuickItem *banner = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((banner = visibleItem(window->contentItem(), QStringLiteral("refreshFailure"))),
                                 loadTimeoutMs);
        QVERIFY(!board->isLoading());
        timer->tick();
        QTRY_VERIFY(board->isLoading());
        QVERIFY(visibleItem(window->contentItem(), QStringLiteral("refreshFailure")));
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading() && !timer->isRefreshing(), loadTimeoutMs);
        QVERIFY(visibleItem(window->contentItem(), QStringLiteral("refreshFailure")));
        QVERIFY(visibleItem(window->contentItem(), QStringLiteral("boardState")));
        signedIn.sandbox.clearFaults();
        board->setSilenceLimit(BoardViewModel::defaultSilenceLimit);
        timer->tick();
        QTRY_VERIFY_WITH_TIMEOUT(!visibleItem(window->contentItem(), QStringLiteral("refreshFailure")), loadTimeoutMs);
        QVERIFY(board->error().isEmpty());
        QVERIFY(visibleItem(window->contentItem(), QStringLiteral("boardState")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Quitting with nothing unsent quits at once; with a field edit open or
    // a filled create form it asks first ("Quit and discard unsent work?"),
    // from the menu's shortcut and from closing the window; Cancel keeps the
    // work, Quit quits.
    void quittingAsksWhileWorkIsUnsent()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        AppCommands *commands = signedIn.app->commands();
        // The test sees the quit asked for; the test run itself goes on.
        commands->disconnect(QCoreApplication::instance());
        QSignalSpy quits(commands, &AppCommands::quit);
        const QString question = QStringLiteral("Quit and discard unsent work?");

        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(quits.size(), 1);
        QVERIFY(!visibleWindowTitled(question));

        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        const QString typed = QStringLiteral("Typed and not saved");
        editSummary(window, detail, QStringLiteral("HBR-2"), typed);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QQuickWindow *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleWindowTitled(question)));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        click(visibleItem(dialog->contentItem(), QStringLiteral("cancelQuitButton")));
        QTRY_VERIFY(!visibleWindowTitled(question));
        QCOMPARE(quits.size(), 1);
        QCOMPARE(detail->fieldEdits()->editingFieldName(), QStringLiteral("summary"));
        QCOMPARE(detail->fieldEdits()->draftSummary(), typed);

        // Closing the window asks the same; the window stays until Quit.
        window->close();
        QTRY_VERIFY((dialog = visibleWindowTitled(question)));
        QVERIFY(window->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        click(visibleItem(dialog->contentItem(), QStringLiteral("cancelQuitButton")));
        QTRY_VERIFY(!visibleWindowTitled(question));
        QCOMPARE(quits.size(), 1);

        // The edit cancelled: nothing unsent in the panel.
        QQuickItem *panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"));
        QVERIFY(panel);
        click(visibleItem(panel, QStringLiteral("cancelButton")));
        QTRY_COMPARE(detail->fieldEdits()->editingFieldName(), QString());

        // A filled create form, from the sheet itself.
        window->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), window);
        QQuickWindow *sheet = nullptr;
        openCreateSheet(window, QStringLiteral("Not created yet"), &sheet);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY((dialog = visibleWindowTitled(question)));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(quits.size(), 1);
        click(visibleItem(dialog->contentItem(), QStringLiteral("confirmQuitButton")));
        QTRY_COMPARE(quits.size(), 2);
        QVERIFY(!visibleWindowTitled(question));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // In the create sheet: a failed user search says so with Retry, and a
    // create that fails says so right under the Create button, in view,
    // however long the form is.
    void aFailedCreateSaysSoNextToTheButtons()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        QQuickWindow *sheet = nullptr;
        openCreateSheet(window, QStringLiteral("Refused by the site"), &sheet);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *create = visibleItem(sheet->contentItem(), QStringLiteral("createButton"));
        QVERIFY(create);
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), loadTimeoutMs);

        // The sheet's user picker tells a failed search from an empty one too.
        QQuickItem *userButton = visibleItem(sheet->contentItem(), QStringLiteral("userButton"));
        QVERIFY(userButton);
        scrollIntoView(userButton);
        click(userButton);
        QQuickItem *userSearch = nullptr;
        QTRY_VERIFY((userSearch = visibleItem(sheet->contentItem(), QStringLiteral("assigneeSearch"))));
        click(userSearch);
        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/api/3/user/search=500"));
        typeText(sheet, QStringLiteral("a"));
        QQuickItem *searchFailure = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (searchFailure = visibleItem(sheet->contentItem(), QStringLiteral("userSearchFailure"))), loadTimeoutMs);
        QVERIFY(visibleItemWithText(searchFailure, QStringLiteral("Couldn't search users")));
        signedIn.sandbox.clearFaults();
        click(visibleItem(searchFailure, QStringLiteral("retryUserSearchButton")));
        QQuickItem *users = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((users = visibleItem(sheet->contentItem(), QStringLiteral("userList"))), loadTimeoutMs);
        QTRY_VERIFY(users->property("count").toInt() > 0);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!visibleItem(sheet->contentItem(), QStringLiteral("userList")));

        signedIn.addFault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue=500*1"));
        click(create);
        QQuickItem *message = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((message = visibleItem(sheet->contentItem(), QStringLiteral("formError"))),
                                 loadTimeoutMs);
        QVERIFY(message->property("text").toString().startsWith(QLatin1String("Failed to create issue")));
        // Under the buttons, inside the sheet, once the sheet's layout has
        // placed it (it is shown before the next layout pass).
        const auto placed = [&] {
            const QRectF shown = sceneRect(message);
            const QRectF button = sceneRect(create);
            return QRectF(0, 0, sheet->width(), sheet->height()).contains(shown) && shown.top() >= button.bottom()
                   && shown.top() - button.bottom() < 40;
        };
        QTRY_VERIFY2(placed(), qPrintable(QStringLiteral("message at y %1, Create ends at y %2, in a sheet %3 high")
                                              .arg(sceneRect(message).top())
                                              .arg(sceneRect(create).bottom())
                                              .arg(sheet->height())));
        QVERIFY(visibleWindowTitled(QStringLiteral("Create Issue")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A move the site refuses brings the alert "Cannot Move Issue"; it
    // opens and closes without a word on the console.
    void theCannotMoveAlertPrintsNothing()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        signedIn.addFault(QStringLiteral("PUT /ex/jira/*/rest/agile/1.0/issue/rank=500"));

        // The context menu of a card that is not the first of its column.
        const auto onScreen = [window](QObject *object) {
            auto *card = qobject_cast<QQuickItem *>(object);
            return card && card->objectName().startsWith(QLatin1String("card-")) && card->isVisible()
                   && QRectF(0, 0, window->width(), window->height()).contains(sceneRect(card).center());
        };
        QTRY_VERIFY(std::ranges::any_of(allObjects(window->contentItem()), onScreen));
        QQuickItem *moveTop = nullptr;
        for (QObject *object : allObjects(window->contentItem())) {
            if (!onScreen(object))
                continue;
            auto *card = qobject_cast<QQuickItem *>(object);
            click(card, Qt::RightButton);
            QQuickItem *moveMenu = nullptr;
            if (QTest::qWaitFor([&] {
                    return (moveMenu = visibleItemWithText(window->contentItem(), QStringLiteral("Move work item"),
                                                           "QQuickMenuItem"));
                }, 2000)) {
                click(moveMenu);
                if (QTest::qWaitFor([&] { return (moveTop = visibleItem(window->contentItem(), QStringLiteral("moveTop"))); },
                                    2000))
                    break;
            }
            QTest::keyClick(window, Qt::Key_Escape);
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!visibleItemWithText(window->contentItem(), QStringLiteral("Move work item"), "QQuickMenuItem"));
        }
        QVERIFY2(moveTop, "no card offers \"To the top\"");
        click(moveTop);

        QObject *alert = nullptr;
        QTRY_VERIFY((alert = findByName(window->contentItem(), QStringLiteral("moveAlert"))));
        QTRY_VERIFY_WITH_TIMEOUT(alert->property("opened").toBool(), loadTimeoutMs);
        QVERIFY(board->hasMoveError());
        QVERIFY(visibleItemWithText(window->contentItem(), QStringLiteral("Cannot Move Issue")));
        QVERIFY(visibleItemWithText(window->contentItem(), board->moveErrorMessage()));
        QQuickItem *ok = visibleItemWithText(window->contentItem(), QStringLiteral("OK"), "QQuickAbstractButton");
        QVERIFY(ok);
        click(ok);
        QTRY_VERIFY(!alert->property("visible").toBool());
        QVERIFY(!board->hasMoveError());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void theMoveAlertTakesTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }

    // The keyboard on a card, another card dragged to the next column and
    // the move refused: the alert takes the keyboard. Return, Enter or Esc
    // closes it and opens nothing behind it; the keyboard is back on its
    // card, where the arrows go on.
    void theMoveAlertTakesTheKeyboard()
    {
        QFETCH(int, key);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading(), loadTimeoutMs);

        // The cards on screen, by column from the left.
        const auto cardsOnScreen = [window] {
            QList<QQuickItem *> cards;
            for (QObject *object : allObjects(window->contentItem())) {
                auto *card = qobject_cast<QQuickItem *>(object);
                if (card && card->objectName().startsWith(QLatin1String("card-")) && card->isVisible()
                    && QRectF(0, 0, window->width(), window->height()).contains(sceneRect(card).center()))
                    cards.append(card);
            }
            std::sort(cards.begin(), cards.end(), [](QQuickItem *a, QQuickItem *b) {
                const QPointF pa = sceneRect(a).topLeft();
                const QPointF pb = sceneRect(b).topLeft();
                return pa.x() < pb.x() - 1 || (qAbs(pa.x() - pb.x()) <= 1 && pa.y() < pb.y());
            });
            return cards;
        };
        // The card whose keyboard ring shows ("" for none).
        const auto keyboardCard = [window] {
            for (QObject *object : allObjects(window->contentItem())) {
                auto *card = qobject_cast<QQuickItem *>(object);
                if (!card || !card->isVisible() || !card->objectName().startsWith(QLatin1String("card-")))
                    continue;
                for (QQuickItem *child : card->childItems()) {
                    if (child->objectName() == QLatin1String("focusRing") && child->isVisible() && child->opacity() > 0)
                        return card->property("issueKey").toString();
                }
            }
            return QString();
        };
        QList<QQuickItem *> cards;
        QTRY_VERIFY((cards = cardsOnScreen()).size() >= 3);

        // The keyboard onto the board's first card, from the sidebar.
        QQuickItem *picker = visibleItem(window->contentItem(), QStringLiteral("projectPicker"));
        QVERIFY(picker);
        picker->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 0; i < 60 && keyboardCard().isEmpty(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        const QString ringed = keyboardCard();
        QVERIFY(!ringed.isEmpty());

        // Another card of the first column dragged to the second; the site refuses.
        QQuickItem *moved = nullptr;
        QQuickItem *target = nullptr;
        for (QQuickItem *card : cards) {
            const bool firstColumn = qAbs(sceneRect(card).left() - sceneRect(cards.first()).left()) <= 1;
            if (firstColumn && !moved && card->property("issueKey").toString() != ringed)
                moved = card;
            else if (!firstColumn && !target)
                target = card;
        }
        QVERIFY2(moved && target, "the first column needs two cards and the next one a card");
        signedIn.addFault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/%1/transitions=500*1")
                              .arg(moved->property("issueKey").toString()));
        const QPoint start = sceneRect(moved).center().toPoint();
        const QPoint end = sceneRect(target).center().toPoint();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 12; ++step) {
            QTest::mouseMove(window, start + (end - start) * step / 12);
            QTest::qWait(20); // a hand's pace: the drag follows the pointer between moves
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);

        QObject *alert = nullptr;
        QTRY_VERIFY((alert = findByName(window->contentItem(), QStringLiteral("moveAlert"))));
        QTRY_VERIFY_WITH_TIMEOUT(alert->property("opened").toBool(), loadTimeoutMs);
        QCOMPARE(board->moveErrorTitle(), QStringLiteral("Cannot Move Issue"));

        QTest::keyClick(window, Qt::Key(key));
        QTRY_VERIFY(!alert->property("visible").toBool());
        QVERIFY(!board->hasMoveError());
        // Nothing reached the board behind: no card opened.
        QCOMPARE(board->selectedIssueKey(), QString());
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot")));
        // The keyboard is back on its card.
        QTRY_COMPARE(keyboardCard(), ringed);
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_VERIFY(keyboardCard() != ringed);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(FailuresInWindowTest)
#include "tst_FailuresInWindow.moc"
