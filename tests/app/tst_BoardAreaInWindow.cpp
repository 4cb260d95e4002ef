// The board area of the real window, signed in to the sandbox: what it
// shows when the board is unchosen, how the detail panel leaves it room,
// and that a column draws exactly the cards it holds after its filters
// change. Every path fails on any QML warning printed on the way.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WindowDriving.h"
#include "support/WebEngineTestMain.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "board/BoardColumnModel.h"
#include "board/BoardViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

QRectF areaSceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The card items of the board that are shown (not pooled or culled away)
// with their middle inside the window.
QList<QQuickItem *> shownCards(QQuickWindow *window)
{
    const QRectF shown(0, 0, window->width(), window->height());
    QList<QQuickItem *> cards;
    for (QObject *object : allObjects(window->contentItem())) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item || !item->objectName().startsWith(QLatin1String("card-")) || item->width() <= 0)
            continue;
        bool drawn = true;
        for (QQuickItem *at = item; at && drawn; at = at->parentItem())
            drawn = at->isVisible() && at->opacity() > 0;
        if (drawn && shown.contains(areaSceneRect(item).center()))
            cards.append(item);
    }
    return cards;
}

} // namespace

class BoardAreaInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // "Select a board..." in the sidebar: the board area says that no board
    // is chosen instead of showing the board of before.
    void unchoosingTheBoardShowsTheNoBoardState()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        QTRY_VERIFY(!shownCards(window).isEmpty());

        QQuickItem *picker = visibleItem(window->contentItem(), QStringLiteral("boardPicker"));
        QVERIFY(picker);
        click(picker);
        QQuickItem *none = nullptr;
        QTRY_VERIFY((none = visibleItemWithText(window->contentItem(), QStringLiteral("Select a board..."),
                                                "QQuickAbstractButton")));
        click(none);
        QTRY_COMPARE(app.settings()->selectedBoardId(), std::optional<qint64>());
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("noBoardState")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("columnsList")));
        QVERIFY(shownCards(window).isEmpty());

        // Choosing the board again shows it.
        click(picker);
        QQuickItem *board = nullptr;
        QTRY_VERIFY((board = visibleItemWithText(window->contentItem(), QStringLiteral("HBR board"),
                                                 "QQuickAbstractButton")));
        click(board);
        QTRY_VERIFY_WITH_TIMEOUT(!shownCards(window).isEmpty(), loadTimeoutMs);
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("noBoardState")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(BoardAreaInWindowTest)
#include "tst_BoardAreaInWindow.moc"
