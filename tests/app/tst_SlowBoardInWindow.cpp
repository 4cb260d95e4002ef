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

#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class SlowBoardInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // 2,000 issues whose pages each answer half a second late: the whole
    // load takes several seconds (page 0, then eight rounds of six pages),
    // far longer than the silence bound lowered to 2 s here, while a page
    // comes in every fraction of a second. The board shows in full.
    void aSlowBigBoardLoadsToTheEnd()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        constexpr int issueCount = 2000;
        QCOMPARE(signedIn.sandbox.fillFirstBoard(issueCount), issueCount);
        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/agile/1.0/board/1/issue=slow=500"));
        QVERIFY(signedIn.start({{QString::fromLatin1(AppSettings::selectedProjectKeyKey), QStringLiteral("HBR")}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        BoardViewModel *board = hub->board();
        QCOMPARE(board->silenceLimit(), BoardViewModel::defaultSilenceLimit);
        board->setSilenceLimit(std::chrono::milliseconds(2000));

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

        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("boardState")), 4 * loadTimeoutMs);
        QVERIFY(board->error().isEmpty());
        qint64 shown = 0;
        for (const BoardColumn &column : board->columns())
            shown += column.issues.size();
        QCOMPARE(shown, qint64(issueCount));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(SlowBoardInWindowTest)
#include "tst_SlowBoardInWindow.moc"
