// A big board on a slow site, in the real window signed in to the sandbox:
// a load whose pages keep coming runs to the end however long it takes and
// says how far it has got, the sidebar offers the board list meanwhile, and
// only a site that falls silent fails it. Fails on any QML warning.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppState.h"
#include "board/BoardViewModel.h"
#include "main/MainViewModel.h"

#include <chrono>

#include <QElapsedTimer>
#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class SlowBoardInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // 1,000 issues whose pages each answer three seconds late: the whole
    // load (page 0, then four rounds of up to six pages) takes at least
    // 15 s, longer than the silence bound lowered to 10 s here, while a page
    // comes in every few seconds. The board shows in full. (The sandbox
    // shares the app's thread: while it renders a round of pages, which
    // takes seconds in a sanitizer build, the app receives nothing, so the
    // bound leaves room for that on top of the three seconds.)
    void aSlowBigBoardLoadsToTheEnd()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        constexpr int issueCount = 1000;
        constexpr std::chrono::milliseconds silence{10000};
        QCOMPARE(signedIn.sandbox.fillFirstBoard(issueCount), issueCount);
        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/agile/1.0/board/1/issue=slow=3000"));
        QElapsedTimer loading;
        loading.start();
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        BoardViewModel *board = hub->board();
        QCOMPARE(board->silenceLimit(), BoardViewModel::defaultSilenceLimit);
        board->setSilenceLimit(silence);

        // The loading view tells how far the load has got, of the total the
        // first page gives.
        QQuickItem *progress = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((progress = visibleItem(window->contentItem(), QStringLiteral("loadProgress"))),
                                 loadTimeoutMs);
        QVERIFY(visibleItem(window->contentItem(), QStringLiteral("loadingState")));
        const QString ofTotal = QStringLiteral(" of %1 issues").arg(QLocale().toString(issueCount));
        QVERIFY2(progress->property("text").toString().endsWith(ofTotal),
                 qPrintable(progress->property("text").toString()));
        // Meanwhile the sidebar offers the board list, with the board chosen.
        QVERIFY(board->isLoading());
        QQuickItem *picker = visibleItem(window->contentItem(), QStringLiteral("boardPicker"));
        QVERIFY(picker);
        QCOMPARE(picker->property("currentIndex").toInt(), 1);
        QVERIFY(!visibleItemWithText(window->contentItem(), QStringLiteral("Loading boards...")));

        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("boardState")), 6 * loadTimeoutMs);
        QVERIFY(board->error().isEmpty());
        // The load did outlast the silence bound.
        QVERIFY2(loading.elapsed() > silence.count(), qPrintable(QString::number(loading.elapsed())));
        qint64 shown = 0;
        for (const BoardColumn &column : board->columns())
            shown += column.issues.size();
        QCOMPARE(shown, qint64(issueCount));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(SlowBoardInWindowTest)
#include "tst_SlowBoardInWindow.moc"
