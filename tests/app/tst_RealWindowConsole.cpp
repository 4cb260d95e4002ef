// The real window's console stays clean on ordinary paths: the board's first
// load, cards with rich descriptions (tables, panels, media, code) opened one
// after another, refreshes in between and while a card is still loading.
// Every delegate that reads a model object after it is gone prints a QML
// warning, and any warning fails the test.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "board/BoardViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {


// The card of `key` where a click reaches it: in the window, not under the detail panel.
QQuickItem *shownCard(QQuickWindow *window, const QString &key)
{
    const QString name = QStringLiteral("card-") + key;
    QQuickItem *card = nullptr;
    for (QObject *object : allObjects(window->contentItem())) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item && item->objectName() == name && item->isVisible() && item->width() > 0) {
            card = item;
            break;
        }
    }
    if (!card)
        return nullptr;
    const QRectF shown(0, 0, window->width(), window->height());
    const QRectF place = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    if (!shown.contains(place.center()))
        return nullptr;
    auto *panel = qobject_cast<QQuickItem *>(findByName(window->contentItem(), QStringLiteral("detailPanelSlot")));
    if (panel && panel->isVisible()
        && panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height())).contains(place.center()))
        return nullptr;
    return card;
}

void clickCard(QQuickWindow *window, const QString &key)
{
    QQuickItem *card = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((card = shownCard(window, key)), qPrintable(key), loadTimeoutMs);
    const QPointF center = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, center.toPoint());
}

// Lets the objects that were let go of actually go (and their delegates with them).
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace

class RealWindowConsoleTest : public QObject
{
    Q_OBJECT

private slots:
    void richCardsAndRefreshesPrintNothing()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")}}));
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        window->resize(1600, 1000);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(app.appState()->mainViewModel(), loadTimeoutMs);
        MainViewModel *hub = app.appState()->mainViewModel();
        BoardViewModel *board = hub->board();
        IssueDetailViewModel *detail = hub->detail();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading() && board->totalIssueCount() > 0, loadTimeoutMs);
        settle();
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);

        const auto opened = [&](const QString &key) {
            return detail->issueKey() == key && detail->hasIssue() && !detail->isLoadingIssue();
        };

        // A description with a table and panels; the board refreshes under it.
        clickCard(window, QStringLiteral("HBR-1"));
        QTRY_VERIFY_WITH_TIMEOUT(opened(QStringLiteral("HBR-1")), loadTimeoutMs);
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading(), loadTimeoutMs);
        settle();

        // Another card: a picture; then one with code while the board refreshes.
        clickCard(window, QStringLiteral("HBR-4"));
        QTRY_VERIFY_WITH_TIMEOUT(opened(QStringLiteral("HBR-4")), loadTimeoutMs);
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        clickCard(window, QStringLiteral("HBR-2"));
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading() && opened(QStringLiteral("HBR-2")), loadTimeoutMs);
        settle();

        // A refresh while a card is still loading, then back to the picture.
        clickCard(window, QStringLiteral("HBR-9"));
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading() && opened(QStringLiteral("HBR-9")), loadTimeoutMs);
        clickCard(window, QStringLiteral("HBR-4"));
        QTRY_VERIFY_WITH_TIMEOUT(opened(QStringLiteral("HBR-4")), loadTimeoutMs);
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading(), loadTimeoutMs);
        settle();

        // From a card whose comments (code, lists) are all shown to one with
        // a code block: the comment rows and their documents go together.
        QTRY_VERIFY_WITH_TIMEOUT(!detail->commentThread()->isLoadingComments() && detail->commentThread()->commentCount() > 0, loadTimeoutMs);
        settle();
        clickCard(window, QStringLiteral("HBR-2"));
        QTRY_VERIFY_WITH_TIMEOUT(opened(QStringLiteral("HBR-2")), loadTimeoutMs);
        settle();

        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(RealWindowConsoleTest)
#include "tst_RealWindowConsole.moc"
