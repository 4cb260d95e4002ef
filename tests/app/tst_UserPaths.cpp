// The real window, driven as a user drives it: mouse clicks and keys on the
// app's own MainWindow signed in to the sandbox site. Every path fails on
// any QML warning printed on the way.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WindowDriving.h"
#include "support/WebEngineTestMain.h"

#include "app/AppCommands.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/WindowStateManager.h"
#include "board/BoardViewModel.h"
#include "detail/CommentComposer.h"
#include "detail/IssueDetailController.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"
#include "richtext/TipTapCoordinator.h"
#include "services/UserValue.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QLineF>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {


// Starts the app signed in on the HBR board and opens `key` from its card.
void openCardOfHbr(SignedInApp &signedIn, const QString &key)
{
    QVERIFY(signedIn.startOnHarborBoard());
    TavolinApp &app = *signedIn.app;
    QQuickWindow *window = app.mainWindow();
    MainViewModel *hub = app.appState()->mainViewModel();
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)));
    click(card);
    QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == key && !hub->detail()->isLoadingIssue(), loadTimeoutMs);
}

// Chooses `text` in the combo box `pickerName` by opening it and clicking the entry.
void choose(QQuickWindow *window, const QString &pickerName, const QString &text)
{
    QQuickItem *picker = visibleItem(window->contentItem(), pickerName);
    QVERIFY2(picker, qPrintable(pickerName));
    click(picker);
    QQuickItem *entry = nullptr;
    QTRY_VERIFY((entry = visibleItemWithText(window->contentItem(), text, "QQuickAbstractButton")));
    click(entry);
}

// The first card of the board shown on screen whose key is not `except`.
QQuickItem *visibleCard(QQuickWindow *window, const QString &except = QString())
{
    const QRectF shown(0, 0, window->width(), window->height());
    for (QObject *object : allObjects(window->contentItem())) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item || !item->objectName().startsWith(QLatin1String("card-")) || !item->isVisible()
            || item->objectName() == QLatin1String("card-") + except)
            continue;
        const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (place.width() > 0 && shown.contains(place.center()))
            return item;
    }
    return nullptr;
}

CommentComposer *detailCommentComposer(QQuickWindow *window)
{
    auto *controller = firstObjectOf<IssueDetailController>(window->contentItem());
    return controller && controller->viewModel() ? controller->viewModel()->commentThread()->composer() : nullptr;
}

// Whether the window's keyboard is inside `item` (compares pointers only:
// the web view's own items are not looked into).
bool keyboardIn(QQuickWindow *window, QQuickItem *item)
{
    // Qt walks the parents: the sanitizer can't follow the web view's items.
    QQuickItem *active = window->activeFocusItem();
    return active && (active == item || item->isAncestorOf(active));
}

// The composer's editor once its page is live and has the keyboard.
TipTapCoordinator *liveComposer(QQuickWindow *window, QQuickItem **editorOut = nullptr)
{
    QQuickItem *editor = nullptr;
    TipTapCoordinator *coordinator = nullptr;
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT((editor = visibleItem(window->contentItem(), QStringLiteral("commentEditor"))),
                                 loadTimeoutMs);
        coordinator = editor->property("coordinator").value<TipTapCoordinator *>();
        QVERIFY(coordinator);
        QTRY_VERIFY_WITH_TIMEOUT(coordinator->isReady() && coordinator->navigationComplete(), loadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIn(window, editor), loadTimeoutMs);
    }();
    if (editorOut)
        *editorOut = editor;
    QTest::qWait(200); // the page's caret is placed after the keyboard arrives
    return QTest::currentTestFailed() ? nullptr : coordinator;
}

// What the page holds, read through the editor's bridge.
std::optional<ADFDocument> pageDocument(TipTapCoordinator *coordinator)
{
    std::optional<TipTapCoordinator::Read> read;
    coordinator->getADFContent([&](TipTapCoordinator::Read r) { read = r; });
    if (!QTest::qWaitFor([&] { return read.has_value(); }, loadTimeoutMs)
        || read->outcome == TipTapCoordinator::Read::Outcome::Failed)
        return ADFDocument::fromPlainText(QStringLiteral("<unreadable page>"));
    return read->document;
}

// The bodies of the comments the site was sent for `key`, oldest first.
QList<QJsonObject> postedCommentBodies(SignedInApp &signedIn, const QString &key)
{
    QList<QJsonObject> bodies;
    for (const RecordedRequest &request : signedIn.sandbox.requestLog()) {
        if (request.method == "POST" && request.path.endsWith(QStringLiteral("/issue/") + key + QStringLiteral("/comment")))
            bodies.append(QJsonDocument::fromJson(request.body).object().value(QLatin1String("body")).toObject());
    }
    return bodies;
}

// Every node of an ADF tree, depth first.
void collectNodes(const QJsonObject &node, QList<QJsonObject> &out)
{
    out.append(node);
    for (const QJsonValue &child : node.value(QLatin1String("content")).toArray())
        collectNodes(child.toObject(), out);
}

// Load failures logged while it lives.
QStringList s_loadFailures;
QtMessageHandler s_previousHandler = nullptr;

struct LoadFailureRecorder
{
    LoadFailureRecorder()
    {
        s_loadFailures.clear();
        s_previousHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context,
                                                      const QString &message) {
            if (type >= QtWarningMsg && message.startsWith(QLatin1String("Failed to")))
                s_loadFailures.append(message);
            s_previousHandler(type, context, message);
        });
    }
    ~LoadFailureRecorder() { qInstallMessageHandler(s_previousHandler); }
};

} // namespace

class UserPathsTest : public QObject
{
    Q_OBJECT

private slots:
    void aUserWorksThroughTheRealWindow()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.start());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MainViewModel *hub = app.appState()->mainViewModel();
        QVERIFY(hub);

        // The project and the board, chosen in the sidebar.
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("projectPicker")), loadTimeoutMs);
        choose(window, QStringLiteral("projectPicker"), QStringLiteral("Harbor (HBR)"));
        QTRY_COMPARE_WITH_TIMEOUT(hub->selectedProjectKey(), std::optional<QString>(QStringLiteral("HBR")),
                                  loadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!hub->isLoadingBoards() && !hub->boards().isEmpty(), loadTimeoutMs);
        if (hub->selectedBoardId() != std::optional<qint64>(1))
            choose(window, QStringLiteral("boardPicker"), QStringLiteral("HBR board"));
        QTRY_COMPARE_WITH_TIMEOUT(hub->selectedBoardId(), std::optional<qint64>(1), loadTimeoutMs);
        BoardViewModel *board = hub->board();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading() && board->totalIssueCount() > 0, loadTimeoutMs);

        // A card opens in the panel; the board refreshes; another card opens.
        QQuickItem *first = nullptr;
        QTRY_VERIFY((first = visibleCard(window)));
        const QString firstKey = first->objectName().mid(5);
        click(first);
        QTRY_COMPARE(board->selectedIssueKey(), firstKey);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->hasIssue() && !hub->detail()->isLoadingIssue(), loadTimeoutMs);
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading(), loadTimeoutMs);
        QQuickItem *second = nullptr;
        QTRY_VERIFY((second = visibleCard(window, firstKey)));
        const QString secondKey = second->objectName().mid(5);
        click(second);
        QTRY_COMPARE(board->selectedIssueKey(), secondKey);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == secondKey && !hub->detail()->isLoadingIssue(),
                                 loadTimeoutMs);

        // The description's pencil opens the editor.
        QQuickItem *pencil = nullptr;
        QTRY_VERIFY((pencil = visibleItem(window->contentItem(), QStringLiteral("editDescriptionButton"))));
        click(pencil);
        QTRY_COMPARE(hub->detail()->fieldEdits()->editingFieldName(), QStringLiteral("description"));
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("descriptionEditor")));
        QTest::keyClick(window, Qt::Key_Escape);

        // The panel's attachment picker: a picture and a text file chosen
        // together in "Add files...", the text file pasted once more; all
        // show as tiles, the text files are removed on their tiles, the
        // picture goes up with "Upload 1 file".
        QTemporaryDir files;
        const QString picturePath = files.filePath(QStringLiteral("whiteboard.png"));
        {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QVERIFY(picture.save(picturePath));
        }
        const QString notesPath = files.filePath(QStringLiteral("notes.txt"));
        {
            QFile file(notesPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("some notes\n");
        }
        IssueDetailViewModel *detail = hub->detail();
        QQuickItem *picker = nullptr;
        QTRY_VERIFY((picker = visibleItem(window->contentItem(), QStringLiteral("attachmentPicker"))));
        QQuickItem *addFiles = visibleItem(picker, QStringLiteral("addFilesButton"));
        QVERIFY(addFiles);
        settleIntoView(addFiles);
        click(addFiles);
        // Offscreen there is no desktop file dialog: the app's own chooser
        // shows, which takes several files at once.
        QObject *chooser = nullptr;
        QTRY_VERIFY((chooser = findByName(picker, QStringLiteral("fileChooser"))) && chooser->property("opened").toBool());
        QVERIFY(!findByName(picker, QStringLiteral("addFilesDialog"))->property("visible").toBool());
        // It starts at home; "Up" goes to the folder above.
        const QUrl home = chooser->property("folder").toUrl();
        QCOMPARE(home, QUrl::fromLocalFile(QDir::homePath()));
        QQuickItem *up = visibleItem(window->contentItem(), QStringLiteral("fileChooserUp"));
        QVERIFY(up);
        QTRY_VERIFY(up->isEnabled());
        click(up);
        QCOMPARE(chooser->property("folder").toUrl(), QUrl::fromLocalFile(QFileInfo(QDir::homePath()).absolutePath()));
        QVERIFY(chooser->setProperty("folder", QUrl::fromLocalFile(files.path())));
        for (const QString &name : {QStringLiteral("whiteboard.png"), QStringLiteral("notes.txt")}) {
            QQuickItem *entry = nullptr;
            QTRY_VERIFY((entry = visibleItem(window->contentItem(), QStringLiteral("fileChooserEntry_") + name)));
            click(entry);
        }
        QQuickItem *count = visibleItem(window->contentItem(), QStringLiteral("fileChooserCount"));
        QVERIFY(count);
        QCOMPARE(count->property("text").toString(), QStringLiteral("2 files chosen"));
        QQuickItem *add = visibleItem(window->contentItem(), QStringLiteral("fileChooserAdd"));
        QVERIFY(add);
        click(add);
        QTRY_COMPARE(detail->pendingAttachmentCount(), 2);
        QCOMPARE(detail->pendingAttachments().at(0).filename, QStringLiteral("whiteboard.png"));
        QCOMPARE(detail->pendingAttachments().at(1).filename, QStringLiteral("notes.txt"));
        QTRY_VERIFY(!chooser->property("visible").toBool());
        auto *pasted = new QMimeData;
        pasted->setUrls({QUrl::fromLocalFile(notesPath)});
        QGuiApplication::clipboard()->setMimeData(pasted);
        QTest::keySequence(window, QKeySequence::Paste);
        QTRY_COMPARE(detail->pendingAttachmentCount(), 3);
        QTRY_VERIFY(visibleItemWithText(window->contentItem(), QStringLiteral("Upload 3 files")));
        // Tiles: the picture shows itself, the text file its icon.
        QQuickItem *pictureTile = nullptr;
        QTRY_VERIFY((pictureTile = visibleItemWithText(picker, QStringLiteral("whiteboard.png")))
                    && visibleItemWithText(picker, QStringLiteral("notes.txt")));
        QQuickItem *preview = visibleItem(picker, QStringLiteral("attachmentPreview"));
        QVERIFY(preview);
        QVERIFY(preview->property("hasImage").toBool());
        QCOMPARE(preview->size(), QSizeF(64, 64));
        QCOMPARE(preview->property("image").value<QImage>().size(), QSize(40, 30));
        // The remove button shows while the pointer is over a tile.
        settleIntoView(picker);
        for (int left = 2; left >= 1; --left) {
            QQuickItem *notesTile = visibleItemWithText(picker, QStringLiteral("notes.txt"));
            QVERIFY(notesTile);
            // Off the tiles first: a tile that moved under a resting pointer
            // gets no hover.
            QTest::mouseMove(window, QPoint(2, 2));
            QTest::mouseMove(window, notesTile->mapToScene(QPointF(notesTile->width() / 2, notesTile->height() / 2)).toPoint());
            // The button of the tile under the pointer: a tile just removed
            // may still hold a shown button for a moment, out of the window.
            const QPointF over = notesTile->mapToScene(QPointF(notesTile->width() / 2, notesTile->height() / 2));
            const auto hoveredRemove = [&]() -> QQuickItem * {
                QQuickItem *nearest = nullptr;
                qreal best = 0;
                for (QObject *object : allObjects(picker)) {
                    auto *button = qobject_cast<QQuickItem *>(object);
                    if (!button || button->objectName() != QLatin1String("removeAttachmentButton")
                        || !button->isVisible() || !button->window())
                        continue;
                    const qreal distance =
                        QLineF(over, button->mapToScene(QPointF(button->width() / 2, button->height() / 2))).length();
                    if (!nearest || distance < best) {
                        nearest = button;
                        best = distance;
                    }
                }
                return nearest && best < 80 ? nearest : nullptr;
            };
            QQuickItem *remove = nullptr;
            QTRY_VERIFY((remove = hoveredRemove()));
            QTest::mouseMove(window, remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2)).toPoint());
            QVERIFY(remove->isVisible());
            const QPointer<QQuickItem> removed = remove;
            click(remove);
            QTRY_COMPARE(detail->pendingAttachmentCount(), left);
            // The removed tile's button is gone before the next is looked for.
            QTRY_VERIFY(!removed || !removed->window() || !removed->isVisible());
        }
        QCOMPARE(detail->pendingAttachments().first().filename, QStringLiteral("whiteboard.png"));
        QTRY_VERIFY(!visibleItemWithText(picker, QStringLiteral("notes.txt")));
        const int attachmentsBefore = int(detail->attachments().size());
        QQuickItem *upload = visibleItem(window->contentItem(), QStringLiteral("uploadButton"));
        QVERIFY(upload);
        QCOMPARE(upload->property("text").toString(), QStringLiteral("Upload 1 file"));
        settleIntoView(upload);
        click(upload);
        QTRY_VERIFY_WITH_TIMEOUT(detail->attachments().size() == attachmentsBefore + 1, loadTimeoutMs);
        const QList<JiraAttachment> uploaded = detail->attachments();
        QVERIFY(std::any_of(uploaded.cbegin(), uploaded.cend(), [](const JiraAttachment &a) {
            return a.filename == QLatin1String("whiteboard.png") && a.mimeType == QLatin1String("image/png");
        }));
        QCOMPARE(detail->pendingAttachmentCount(), 0);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("uploadButton")));

        // New Issue with Ctrl+N: the sheet; creating puts the issue on the board.
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QQuickWindow *sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = visibleWindowTitled(QStringLiteral("Create Issue"))), loadTimeoutMs);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QQuickItem *summary = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((summary = visibleItem(sheet->contentItem(), QStringLiteral("summaryField"))),
                                 loadTimeoutMs);
        click(summary);
        typeText(sheet, QStringLiteral("Made through the real window"));
        // The sheet's picker is the same: a chosen picture shows itself.
        QObject *sheetDialog = findByName(sheet->contentItem(), QStringLiteral("addFilesDialog"));
        QVERIFY(sheetDialog);
        QVERIFY(sheetDialog->setProperty("selectedFile", QUrl::fromLocalFile(picturePath)));
        QVERIFY(QMetaObject::invokeMethod(sheetDialog, "accepted"));
        QQuickItem *sheetPreview = nullptr;
        QTRY_VERIFY((sheetPreview = visibleItem(sheet->contentItem(), QStringLiteral("attachmentPreview"))));
        QVERIFY(sheetPreview->property("hasImage").toBool());
        QQuickItem *create = visibleItem(sheet->contentItem(), QStringLiteral("createButton"));
        QVERIFY(create);
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), loadTimeoutMs);
        const int issuesBefore = board->totalIssueCount();
        click(create);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowTitled(QStringLiteral("Create Issue")), loadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(board->totalIssueCount(), issuesBefore + 1, loadTimeoutMs);
        QVERIFY(!app.commands()->showCreateIssueSheet());

        // New Issue from the File menu; Cancel closes it.
        QQuickItem *fileMenu = nullptr;
        QTRY_VERIFY((fileMenu = visibleItemWithText(window->contentItem(), QStringLiteral("&File"))));
        click(fileMenu);
        QQuickItem *newIssue = nullptr;
        QTRY_VERIFY((newIssue = visibleItemWithText(window->contentItem(), QStringLiteral("New Issue"),
                                                    "QQuickMenuItem")));
        clickOnceReached(newIssue);
        QTRY_VERIFY_WITH_TIMEOUT((sheet = visibleWindowTitled(QStringLiteral("Create Issue"))), loadTimeoutMs);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QQuickItem *cancel = nullptr;
        QTRY_VERIFY((cancel = visibleItem(sheet->contentItem(), QStringLiteral("cancelButton"))));
        click(cancel);
        QTRY_VERIFY(!visibleWindowTitled(QStringLiteral("Create Issue")));
        QTRY_VERIFY(!app.commands()->showCreateIssueSheet());

        // Sign out with the sheet open; the sign-in screen has no old notice.
        // (The desktop gives the main window back its focus once the sheet
        // has closed; the offscreen platform has to be asked.)
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindowTitled(QStringLiteral("Create Issue")), loadTimeoutMs);
        app.authManager()->logout();
        QTRY_VERIFY(!visibleWindowTitled(QStringLiteral("Create Issue")));
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("loginView")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("startupNotice")));

        // Sign in again; New Issue opens again.
        connectToFirstSite(signedIn); // a signed-out app has forgotten its site
        if (QTest::currentTestFailed())
            return;
        hub = app.appState()->mainViewModel();
        QTRY_VERIFY_WITH_TIMEOUT(hub->board()->totalIssueCount() > 0, loadTimeoutMs);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT((sheet = visibleWindowTitled(QStringLiteral("Create Issue"))), loadTimeoutMs);
        sheet->close();
        QTRY_VERIFY(!app.commands()->showCreateIssueSheet());

        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Started signed in, the window takes its saved frame and saves the next one.
    void theFrameIsRestoredAndSavedWhenStartingSignedIn()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        const QJsonObject frame{{QStringLiteral("x"), 40.0},
                                {QStringLiteral("y"), 50.0},
                                {QStringLiteral("width"), 1100.0},
                                {QStringLiteral("height"), 750.0}};
        QVERIFY(signedIn.start({{QString::fromLatin1(WindowStateManager::frameKey), frame},
                                {QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")}},
                               2000));
        // The offscreen screen is smaller than the window's minimum size.
        signedIn.app->windowStateManager()->setScreenAreas([] { return QList<QRect>{QRect(0, 0, 1920, 1080)}; });
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The title follows the board before the restore runs.
        QTRY_VERIFY_WITH_TIMEOUT(window->title() != QLatin1String("Tavolin"), 1900);
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QRect(40, 50, 1100, 750), 5000);
        window->resize(1000, 700);
        QTRY_COMPARE(PreferencesStore(signedIn.preferencesPath())
                         .value(QString::fromLatin1(WindowStateManager::frameKey))
                         .toObject()
                         .value(QStringLiteral("width"))
                         .toDouble(),
                     1000.0);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Preferences that cannot be written are named in one sentence below the
    // window (beside the sign-in record's) until a write works again.
    void preferencesThatCannotBeWrittenAreNamed()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.start());
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::qWait(700); // the frame restore has run
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("storageProblemText")));

        // The folder becomes a file: nothing can be written under it.
        const QString folder = signedIn.dir.path();
        QVERIFY(QDir(folder).removeRecursively());
        {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        window->resize(1000, 700); // the frame is a preference too
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("storageProblemText")));
        const QString sentence =
            visibleItem(window->contentItem(), QStringLiteral("storageProblemText"))->property("text").toString();
        QVERIFY2(sentence.contains(signedIn.preferencesPath()), qPrintable(sentence));

        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        window->resize(1050, 720);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("storageProblemText")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A file attachment that no application on the computer opens: the
    // panel says so in a sentence (the desktop's opener starts, then fails).
    void aFileNoApplicationOpensIsReported()
    {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        {
            QFile opener(bin.filePath(QStringLiteral("xdg-open")));
            QVERIFY(opener.open(QIODevice::WriteOnly));
            opener.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
            opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

        QmlWarningRecorder qml;
        SignedInApp signedIn;
        openCardOfHbr(signedIn, QStringLiteral("HBR-4"));
        if (QTest::currentTestFailed())
            return;
        QQuickWindow *window = signedIn.app->mainWindow();
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = visibleItemWithText(window->contentItem(), QStringLiteral("design-hbr-4.pdf"))));
        // Scrolled into the panel's view, as the user would.
        settleIntoView(tile);
        click(tile);
        QTRY_VERIFY_WITH_TIMEOUT(visibleItemWithText(window->contentItem(),
                                                     QStringLiteral("No application on this computer opens "
                                                                    "design-hbr-4.pdf. Install one for this type "
                                                                    "of file, then click the attachment again.")),
                                 loadTimeoutMs);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A picture placed in a description (named by a media-service id, as
    // the site's editor writes it) shows in the panel with its thumbnail.
    void aDescriptionPictureShows()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        openCardOfHbr(signedIn, QStringLiteral("HBR-4"));
        if (QTest::currentTestFailed())
            return;
        QQuickWindow *window = signedIn.app->mainWindow();
        QQuickItem *description = nullptr;
        QTRY_VERIFY((description = visibleItem(window->contentItem(), QStringLiteral("descriptionRead"))));
        const auto loadedPicture = [&]() -> QQuickItem * {
            for (QObject *object : allObjects(description)) {
                auto *item = qobject_cast<QQuickItem *>(object);
                if (item && item->inherits("ADFImageItem") && item->isVisible()
                    && !item->property("image").value<QImage>().isNull())
                    return item;
            }
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(loadedPicture(), loadTimeoutMs);
        QVERIFY(loadedPicture()->width() > 0 && loadedPicture()->height() > 0);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A comment written in the rich-text editor: the composer's stand-in
    // builds the editor when clicked; bold text and a chosen mention reach
    // the site as ADF, sent with Ctrl+Return; the composer empties.
    void aCommentIsWrittenInTheRichTextEditor()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        openCardOfHbr(signedIn, QStringLiteral("HBR-4"));
        if (QTest::currentTestFailed())
            return;
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        QTRY_VERIFY_WITH_TIMEOUT(!detail->commentThread()->isLoadingComments(), loadTimeoutMs);
        CommentComposer *composer = detailCommentComposer(window);
        QVERIFY(composer);

        // Opening the issue built no editor page.
        QVERIFY(!findByName(window->contentItem(), QStringLiteral("commentEditor")));
        QQuickItem *placeholder = visibleItem(window->contentItem(), QStringLiteral("commentPlaceholder"));
        QVERIFY(placeholder);
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("addCommentButton"))->isEnabled());
        settleIntoView(placeholder);
        click(placeholder);
        QQuickItem *editor = nullptr;
        TipTapCoordinator *coordinator = liveComposer(window, &editor);
        if (!coordinator)
            return;

        typeText(window, QStringLiteral("Ship "));
        QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier);
        typeText(window, QStringLiteral("today"));
        QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier);
        typeText(window, QStringLiteral(" @"));
        QObject *mentionPanel = findByName(editor, QStringLiteral("mentionPanel"));
        QVERIFY(mentionPanel);
        QTRY_VERIFY_WITH_TIMEOUT(mentionPanel->property("visible").toBool(), loadTimeoutMs);
        // Every user is offered: the list, taller than the room under the
        // caret, stays inside the window, though the box is at its bottom.
        auto *content = mentionPanel->property("contentItem").value<QQuickItem *>();
        QQuickItem *list = content ? content->parentItem() : nullptr; // the popup's own item
        QVERIFY(list);
        QTRY_VERIFY(list->height() > 150);
        QTRY_VERIFY2(QRectF(0, 0, window->width(), window->height())
                         .contains(list->mapRectToScene(QRectF(0, 0, list->width(), list->height()))),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(list->mapToScene({0, 0}).x()).arg(list->mapToScene({0, 0}).y())
                                    .arg(list->width()).arg(list->height())));
        // It stands above the line typed on, not over it.
        auto *panelController = mentionPanel->property("controller").value<QObject *>();
        QVERIFY(panelController);
        QCOMPARE(list->mapToScene(QPointF(0, 0)).y(),
                 editor->mapToScene(QPointF(0, panelController->property("panelAboveY").toReal())).y());
        typeText(window, QStringLiteral("pri"));
        // The list filters as the letters arrive: only once it offers just
        // the users "pri" matches does the row keep its place for the click.
        auto *suggestions = panelController->property("viewModel").value<QObject *>();
        QVERIFY(suggestions);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto items = suggestions->property("items").value<QList<UserValue>>();
                return !items.isEmpty() && std::all_of(items.begin(), items.end(), [](const UserValue &item) {
                    return item.displayName.contains(QStringLiteral("pri"), Qt::CaseInsensitive);
                });
            }(),
            loadTimeoutMs);
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = visibleItemWithText(content, QStringLiteral("Priya Raman"))) && row->height() > 0);
        click(row->parentItem());
        QTRY_VERIFY(!mentionPanel->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(composer->commentDocument()
                                     && composer->commentDocument()->plainText().contains(QStringLiteral("Priya")),
                                 loadTimeoutMs);
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("addCommentButton"))->isEnabled());

        const int commentsBefore = detail->commentThread()->commentCount();
        QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(detail->commentThread()->commentCount(), commentsBefore + 1, loadTimeoutMs);
        const QList<QJsonObject> posted = postedCommentBodies(signedIn, QStringLiteral("HBR-4"));
        QCOMPARE(posted.size(), 1);
        QList<QJsonObject> nodes;
        collectNodes(posted.first(), nodes);
        const auto hasNode = [&](auto &&test) { return std::any_of(nodes.cbegin(), nodes.cend(), test); };
        QVERIFY2(hasNode([](const QJsonObject &node) {
                     return node.value(QLatin1String("text")) == QLatin1String("today")
                         && node.value(QLatin1String("marks")).toArray().contains(QJsonObject{{QStringLiteral("type"), QStringLiteral("strong")}});
                 }),
                 QJsonDocument(posted.first()).toJson());
        QVERIFY2(hasNode([](const QJsonObject &node) {
                     return node.value(QLatin1String("type")) == QLatin1String("mention")
                         && node.value(QLatin1String("attrs"))[QLatin1String("id")]
                                == QLatin1String("557058:f58131cb-b67d-43c7-b30d-6b58d40bd077");
                 }),
                 QJsonDocument(posted.first()).toJson());

        // The composer empties, in the page too; the editor stays for the next issue.
        QCOMPARE(composer->commentDocument(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(pageDocument(coordinator), std::nullopt, loadTimeoutMs);
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("addCommentButton"))->isEnabled());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Reply puts the quote into the editor, where the answer is typed below
    // it; a post the site refuses keeps the draft and the reply; the next
    // post sends a body that begins with the quote.
    void aReplyIsWrittenBelowItsQuote()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        openCardOfHbr(signedIn, QStringLiteral("HBR-4"));
        if (QTest::currentTestFailed())
            return;
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        QTRY_VERIFY_WITH_TIMEOUT(!detail->commentThread()->isLoadingComments() && detail->commentThread()->commentCount() > 0, loadTimeoutMs);
        CommentComposer *composer = detailCommentComposer(window);
        QVERIFY(composer);

        // Reply on the first comment row.
        auto *rows = qobject_cast<QQuickItem *>(findByName(window->contentItem(), QStringLiteral("commentRows")));
        QVERIFY(rows);
        QQuickItem *firstRow = nullptr;
        QVERIFY(QMetaObject::invokeMethod(rows, "itemAt", Q_RETURN_ARG(QQuickItem *, firstRow), Q_ARG(int, 0)));
        QVERIFY(firstRow);
        auto *reply = qobject_cast<QQuickItem *>(findByName(firstRow, QStringLiteral("replyButton")));
        QVERIFY(reply);
        settleIntoView(reply);
        click(reply);
        TipTapCoordinator *coordinator = liveComposer(window);
        if (!coordinator)
            return;
        const QString author = findByName(firstRow, QStringLiteral("commentAuthor"))->property("text").toString();
        QVERIFY(!author.isEmpty());
        const QString banner = QStringLiteral("Replying to ") + author;
        QTRY_VERIFY(visibleItemWithText(window->contentItem(), banner));
        const std::optional<ADFDocument> quote = composer->commentDocument();
        QVERIFY(quote && quote->content.size() == 2);
        QVERIFY(quote->content.first().kind() == ADFNode::Kind::Blockquote);
        QVERIFY(quote->plainText().startsWith(author + QStringLiteral(" wrote: ")));
        QTRY_COMPARE_WITH_TIMEOUT(pageDocument(coordinator), quote, loadTimeoutMs);

        // The caret waits below the quote.
        typeText(window, QStringLiteral("Thanks"));
        QTRY_VERIFY_WITH_TIMEOUT(composer->commentDocument()
                                     && composer->commentDocument()->content.size() == 2
                                     && composer->commentDocument()->content.last().plainText() == QLatin1String("Thanks"),
                                 loadTimeoutMs);
        const std::optional<ADFDocument> draft = composer->commentDocument();

        // The site refuses the post: everything stays, and the panel says so.
        signedIn.addFault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/HBR-4/comment=400*1"));
        QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        QQuickItem *message = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((message = visibleItem(window->contentItem(), QStringLiteral("commentError"))),
                                 loadTimeoutMs);
        QVERIFY2(message->property("text").toString().startsWith(QStringLiteral("Failed to add comment")),
                 qPrintable(message->property("text").toString()));
        QVERIFY(!composer->isSubmittingComment());
        QCOMPARE(composer->commentDocument(), draft);
        QVERIFY(visibleItemWithText(window->contentItem(), banner));
        QCOMPARE(pageDocument(coordinator), draft);

        // Sent again: the body begins with the quote; the composer and the banner empty.
        QQuickItem *add = visibleItem(window->contentItem(), QStringLiteral("addCommentButton"));
        QVERIFY(add && add->isEnabled());
        settleIntoView(add);
        click(add);
        QTRY_VERIFY_WITH_TIMEOUT(!composer->isReplying(), loadTimeoutMs);
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("commentError")));
        const QList<QJsonObject> posted = postedCommentBodies(signedIn, QStringLiteral("HBR-4"));
        QCOMPARE(posted.size(), 2);
        const QJsonArray content = posted.last().value(QLatin1String("content")).toArray();
        QCOMPARE(content.size(), 2);
        QCOMPARE(content.first()[QLatin1String("type")].toString(), QStringLiteral("blockquote"));
        QCOMPARE(content.last()[QLatin1String("content")][0][QLatin1String("text")].toString(), QStringLiteral("Thanks"));
        QCOMPARE(composer->commentDocument(), std::nullopt);
        QTRY_VERIFY(!visibleItemWithText(window->contentItem(), banner));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // When the server ends the session, the app signs out, says so once,
    // and nothing more is sent.
    void nothingIsSentOnceTheSessionHasEnded()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        // The board's pictures (icons, avatars) load after its issues: let
        // them finish, so that every request after this point is the app's.
        {
            int seen = int(signedIn.sandbox.requestLog().size());
            QElapsedTimer quiet, total;
            quiet.start();
            total.start();
            while (quiet.elapsed() < 700 && total.elapsed() < loadTimeoutMs) {
                QTest::qWait(50); // the site is watched for 700 ms without a request
                if (const int now = int(signedIn.sandbox.requestLog().size()); now != seen) {
                    seen = now;
                    quiet.restart();
                }
            }
        }
        int requestsAtSignOut = -1;
        QObject::connect(app.authManager(), &OAuthManager::authStateChanged, &app, [&] {
            if (requestsAtSignOut < 0 && app.authManager()->stateKind() != AuthStateKind::Authenticated)
                requestsAtSignOut = int(signedIn.sandbox.requestLog().size());
        });
        LoadFailureRecorder failures;
        signedIn.sandbox.revokeAllTokens();
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("loginView")), loadTimeoutMs);
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("startupNotice")));
        QTest::qWait(1500); // a request still going out would have reached the site by now
        QCOMPARE(int(signedIn.sandbox.requestLog().size()), requestsAtSignOut);
        // The loads the sign-out cut short are not failures to report.
        QVERIFY2(s_loadFailures.isEmpty(), qPrintable(s_loadFailures.join(QLatin1Char('\n'))));

        // Signed in again and then signed out by the user: the old notice is gone.
        connectToFirstSite(signedIn); // a signed-out app has forgotten its site
        if (QTest::currentTestFailed())
            return;
        app.authManager()->logout();
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("loginView")));
        QTest::qWait(200); // a notice left over would show by now
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("startupNotice")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(UserPathsTest)
#include "tst_UserPaths.moc"
