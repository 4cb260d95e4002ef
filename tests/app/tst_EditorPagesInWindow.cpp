// The editor pages of the real window: the page made ahead once the board
// has loaded is the one the description's pencil opens, the next editor
// opens on the same page, and that page shows the new issue's description,
// not the last one. Signing out drops the pages. Fails on any QML warning.
#include "support/EditorPages.h"
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/ThemePalettes.h"
#include "support/WindowDriving.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "board/BoardViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"
#include "model/JsonCodec.h"
#include "richtext/ADFDocumentBinding.h"
#include "richtext/EditorPagePool.h"
#include "richtext/TipTapCoordinator.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QSignalSpy>
#include <QPointer>
#include <QScopeGuard>
#include <QQuickItem>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QTest>

namespace {


QQuickItem *webViewUnder(QQuickItem *root)
{
    for (QObject *object : allObjects(root)) {
        if (object->inherits("QQuickWebEngineView"))
            return qobject_cast<QQuickItem *>(object);
    }
    return nullptr;
}

// The contrast of the text drawn in `area` of the window's picture with the
// ground it is drawn on: the ground is the area's commonest colour, the text
// the colour that stands out most from it.
double textContrast(QQuickWindow *window, QRectF area)
{
    const QImage image = window->grabWindow();
    const qreal ratio = image.width() / qreal(window->width());
    const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect() & image.rect();
    QHash<QRgb, int> counts;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    if (counts.isEmpty())
        return 0;
    QRgb ground = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(ground))
            ground = it.key();
    double most = 1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        most = std::max(most, contrastRatio(QColor(it.key()), QColor(ground)));
    return most;
}

} // namespace

class EditorPagesInWindowTest : public QObject
{
    Q_OBJECT

    // Opens the description editor of the open issue with its pencil and
    // waits for the page to show it; returns the editor's web view.
    QQuickItem *openDescriptionEditor(QQuickWindow *window, MainViewModel *hub)
    {
        QQuickItem *pencil = nullptr;
        if (!QTest::qWaitFor([&] { return (pencil = visibleItem(window->contentItem(), QStringLiteral("editDescriptionButton"))); }))
            return nullptr;
        click(pencil);
        QQuickItem *editor = nullptr;
        if (!QTest::qWaitFor([&] { return (editor = visibleItem(window->contentItem(), QStringLiteral("descriptionEditor"))); }))
            return nullptr;
        if (hub->detail()->fieldEdits()->editingFieldName() != QLatin1String("description"))
            return nullptr;
        if (!QTest::qWaitFor([&] { return editor->property("documentShown").toBool(); }, loadTimeoutMs))
            return nullptr;
        return webViewUnder(editor);
    }

    // What the page of the open description editor holds.
    static std::optional<TipTapCoordinator::Read> readEditor(QQuickWindow *window)
    {
        QQuickItem *editor = visibleItem(window->contentItem(), QStringLiteral("descriptionEditor"));
        auto *coordinator = editor ? editor->property("coordinator").value<TipTapCoordinator *>() : nullptr;
        if (!coordinator)
            return std::nullopt;
        std::optional<TipTapCoordinator::Read> read;
        coordinator->getADFContent([&](TipTapCoordinator::Read r) { read = r; });
        if (!QTest::qWaitFor([&] { return read.has_value(); }, 10000))
            return std::nullopt;
        return read;
    }

    static void cancelEditing(QQuickWindow *window)
    {
        QQuickItem *cancel = visibleItemWithText(window->contentItem(), QStringLiteral("Cancel"));
        QVERIFY(cancel);
        click(cancel);
    }

private slots:
    // While the user works (a key every 250 ms, from the start until three
    // seconds after the board is in), no page is made ahead: starting the
    // web engine would hold the window for a moment. After a pause, one is.
    // A loaded machine may stretch a wait between two keys past the pause
    // the pool waits for: a page made then is made after a pause, so what
    // is checked is the time since the last key when a page is made.
    void noPageIsMadeAheadWhileTheUserWorks()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")}}));
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        EditorPagePool *pages = app.appState()->editorPages();
        QElapsedTimer sinceKey;
        qint64 quietWhenMade = -1;
        connect(pages, &EditorPagePool::idleChanged, this, [&] {
            if (quietWhenMade < 0 && pages->createdCount() > 0)
                quietWhenMade = sinceKey.isValid() ? sinceKey.elapsed() : EditorPagePool::quietInputMs;
        });
        QElapsedTimer sinceLoaded;
        while (!sinceLoaded.isValid() || sinceLoaded.elapsed() < 3000) {
            sinceKey.start();
            QTest::keyClick(window, Qt::Key_Shift);
            QTest::qWait(250); // a key every quarter second: the user keeps typing
            MainViewModel *hub = app.appState()->mainViewModel();
            if (!sinceLoaded.isValid() && hub && hub->board()->totalIssueCount() > 0 && !hub->board()->isLoading())
                sinceLoaded.start();
        }
        QTRY_COMPARE_WITH_TIMEOUT(pages->readyCount(), 1, loadTimeoutMs);
        QCOMPARE(pages->createdCount(), 1);
        QVERIFY2(quietWhenMade >= EditorPagePool::quietInputMs, qPrintable(QString::number(quietWhenMade)));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void editorsOpenOnThePageMadeAheadAndSignOutDropsIt()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        MainViewModel *hub = app.appState()->mainViewModel();
        EditorPagePool *pages = app.appState()->editorPages();

        // Once the board has loaded, a page is made ahead and loads.
        QTRY_COMPARE_WITH_TIMEOUT(pages->readyCount(), 1, loadTimeoutMs);
        QCOMPARE(pages->createdCount(), 1);

        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = visibleItem(window->contentItem(), QStringLiteral("card-HBR-4"))));
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == QLatin1String("HBR-4") && !hub->detail()->isLoadingIssue(),
                                 loadTimeoutMs);

        // The first editor opens on the page made ahead, showing the description.
        const QPointer<QQuickItem> page = openDescriptionEditor(window, hub);
        QVERIFY(page);
        const std::optional<ADFDocument> first = hub->detail()->fieldEdits()->descriptionDraft()->document();
        QVERIFY(first);
        QCOMPARE(pages->createdCount(), 1);
        QCOMPARE(pages->idleCount(), 0);
        // A refresh and a quiet moment while the editor holds the page make
        // no second page: the one made ahead is for the next editor once
        // this one gives it back.
        QSignalSpy loading(hub->board(), &BoardViewModel::isLoadingChanged);
        hub->refreshBoard();
        QTRY_VERIFY_WITH_TIMEOUT(loading.count() >= 2 && !hub->board()->isLoading(), loadTimeoutMs);
        QTest::qWait(1000 + 2 * int(EditorPagePool::quietInputMs)); // the window's quiet wait, then the pool's
        QCOMPARE(pages->createdCount(), 1);
        std::optional<TipTapCoordinator::Read> read = readEditor(window);
        QVERIFY(read);
        QCOMPARE(read->document, first);
        cancelEditing(window);
        QTRY_COMPARE(pages->readyCount(), 1);

        // Another issue: its editor opens on the same page, which shows the
        // new description and nothing of the last one.
        hub->selectIssue(QStringLiteral("HBR-9"));
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == QLatin1String("HBR-9") && !hub->detail()->isLoadingIssue(),
                                 loadTimeoutMs);
        QQuickItem *reopened = openDescriptionEditor(window, hub);
        QVERIFY(reopened);
        const std::optional<ADFDocument> second = hub->detail()->fieldEdits()->descriptionDraft()->document();
        QVERIFY(second != first);
        QCOMPARE(reopened, page.data());
        QCOMPARE(pages->createdCount(), 1);
        read = readEditor(window);
        QVERIFY(read);
        QCOMPARE(int(read->outcome), int(second ? TipTapCoordinator::Read::Outcome::Document
                                                : TipTapCoordinator::Read::Outcome::NoDocument));
        QCOMPARE(read->document, second);
        // It takes typing as a page of its own would.
        click(reopened);
        typeText(window, QStringLiteral("zq"));
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->fieldEdits()->descriptionDraft()->document() != second, 10000);
        read = readEditor(window);
        QVERIFY(read && read->document);
        QVERIFY(QString::fromUtf8(encodeJson(*read->document)).contains(QLatin1String("zq")));
        cancelEditing(window);
        QTRY_COMPARE(pages->readyCount(), 1);

        // Signed out: the page goes, and none is made while signed out.
        app.authManager()->logout();
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("loginView")));
        QTRY_VERIFY(!page);
        QCOMPARE(pages->idleCount(), 0);
        pages->warmUp();
        QTest::qWait(1500); // longer than the pool waits for quiet input: a page made would be there
        QCOMPARE(pages->createdCount(), 1);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void typedTextReadsInEitherTheme_data()
    {
        QTest::addColumn<bool>("startDark");
        QTest::newRow("light, then dark") << false;
        QTest::newRow("dark, then light") << true;
    }

    // Text typed into the description editor stands out from its ground
    // (a contrast of 4.5 or more) in the light and the dark theme, and
    // again once the desktop's theme changes with the editor open.
    void typedTextReadsInEitherTheme()
    {
        QFETCH(bool, startDark);
        const QPalette light = QGuiApplication::palette();
        const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(light); });
        if (startDark)
            QGuiApplication::setPalette(darkDesktopPalette());
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        QQuickItem *card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = visibleItem(window->contentItem(), QStringLiteral("card-HBR-1"))), loadTimeoutMs);
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->hasIssue() && !hub->detail()->isLoadingIssue(), loadTimeoutMs);
        QQuickItem *webView = openDescriptionEditor(window, hub);
        QVERIFY(webView);
        QQuickItem *editor = visibleItem(window->contentItem(), QStringLiteral("descriptionEditor"));
        QVERIFY(editor);
        QTRY_VERIFY_WITH_TIMEOUT(pageHasTheKeyboard(editor), loadTimeoutMs);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        typeText(window, QStringLiteral("Typed text MMM WWW"));
        QTRY_VERIFY(pageValue(editor, QStringLiteral("document.querySelector('.ProseMirror').textContent"))
                    == QLatin1String("Typed text MMM WWW"));
        // The first line of the page, where the text is.
        const QRectF line = editor->mapRectToScene(QRectF(2, 2, editor->width() - 4, 28));
        double contrast = 0;
        QTRY_VERIFY2((contrast = textContrast(window, line)) >= 4.5, qPrintable(QString::number(contrast)));

        QGuiApplication::setPalette(startDark ? light : darkDesktopPalette());
        QTRY_VERIFY2((contrast = textContrast(window, line)) >= 4.5, qPrintable(QString::number(contrast)));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(EditorPagesInWindowTest)
#include "tst_EditorPagesInWindow.moc"
