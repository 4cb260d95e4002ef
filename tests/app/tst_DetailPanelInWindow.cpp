// The detail panel in the real window, signed in to the sandbox and driven
// with the mouse: the sprint and story-point rows of an issue read from the
// platform API, "Open in browser" against the local site, and "Add files..."
// choosing several files at once in the panel and in the create sheet, and
// comments that did not load.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/ThemePalettes.h"
#include "support/WindowDriving.h"
#include "support/WebEngineTestMain.h"

#include "app/AppCommands.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "board/BoardViewModel.h"
#include "create/CreateIssueViewModel.h"
#include "detail/IssueDetailController.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"
#include "services/PendingAttachmentListModel.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Starts the app on Orbit's sprint board with story points on the cards and
// opens `key` from its card.
void openOrbitCard(SignedInApp &signedIn, const QString &key)
{
    QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("ORB")},
                            {QString::fromLatin1(CardFieldDescriptions::of(CardField::StoryPoints).preferenceKey), true}}));
    QQuickWindow *window = signedIn.app->mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    MainViewModel *hub = signedIn.app->appState()->mainViewModel();
    QTRY_VERIFY_WITH_TIMEOUT(hub && hub->board()->totalIssueCount() > 0, loadTimeoutMs);
    QQuickItem *card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)), loadTimeoutMs);
    scrollIntoView(card);
    click(card);
    QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == key && hub->detail()->hasIssue()
                                 && !hub->detail()->isLoadingIssue(),
                             loadTimeoutMs);
}

// The panel's scrolling content (its Flickable).
QQuickItem *panelFlickable(QQuickWindow *window)
{
    QQuickItem *content = visibleItem(window->contentItem(), QStringLiteral("issueContent"));
    return content ? content->property("contentItem").value<QQuickItem *>() : nullptr;
}

// Clicks the card of `key` on the board and waits for its issue in the panel.
void openFromCard(SignedInApp &signedIn, const QString &key)
{
    QQuickWindow *window = signedIn.app->mainWindow();
    IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
    QQuickItem *card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)), loadTimeoutMs);
    scrollIntoView(card);
    click(card);
    QTRY_VERIFY_WITH_TIMEOUT(detail->issueKey() == key && detail->hasIssue() && !detail->isLoadingIssue(),
                             loadTimeoutMs);
}

// Whether the panel shows its header (the key label) whole, inside its
// scrolling area.
bool headerInView(QQuickWindow *window)
{
    QQuickItem *flickable = panelFlickable(window);
    QQuickItem *key = visibleItem(window->contentItem(), QStringLiteral("issueKeyLabel"));
    if (!flickable || !key)
        return false;
    const QRectF area = flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height()));
    return area.contains(key->mapRectToScene(QRectF(0, 0, key->width(), key->height())));
}

// A desktop opener that notes the address it is given and exits with `exitCode`.
void writeOpener(const QTemporaryDir &bin, int exitCode)
{
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
    opener.write(QStringLiteral("#!/bin/sh\necho \"$1\" > \"%1.part\"\nmv \"%1.part\" \"%1\"\nexit %2\n")
                     .arg(bin.filePath(QStringLiteral("opened.txt")))
                     .arg(exitCode)
                     .toUtf8());
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// "Open in browser" from the panel's actions menu, as the user picks it.
void chooseOpenInBrowser(QQuickWindow *window)
{
    click(visibleItem(window->contentItem(), QStringLiteral("actionsButton")));
    QQuickItem *entry = nullptr;
    QTRY_VERIFY((entry = visibleItem(window->contentItem(), QStringLiteral("openInBrowserItem"))));
    QTRY_VERIFY(entry->property("opacity").toReal() == 1.0); // the menu has finished opening
    click(entry);
}

// Ticks entries of the open file chooser by clicking them; a name ending in
// "/" opens that folder with a double click, ".." goes up.
void clickInChooser(QQuickWindow *window, const QStringList &names)
{
    for (const QString &name : names) {
        if (name == QLatin1String("..")) {
            click(visibleItem(window->contentItem(), QStringLiteral("fileChooserUp")));
            continue;
        }
        const QString entryName = name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name;
        QQuickItem *entry = nullptr;
        QTRY_VERIFY2((entry = visibleItem(window->contentItem(), QStringLiteral("fileChooserEntry_") + entryName)),
                     qPrintable(name));
        if (name.endsWith(QLatin1Char('/'))) {
            QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
                               entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
            QTRY_VERIFY(window->contentItem() && !visibleItem(window->contentItem(), QStringLiteral("fileChooserEntry_") + entryName));
        } else {
            click(entry);
        }
    }
}

// Files to pick: two in the home folder, one in a folder below it.
void writeHomeFiles(const QString &home)
{
    QVERIFY(QDir(home).mkpath(QStringLiteral("reports")));
    for (const QString &name : {QStringLiteral("notes.txt"), QStringLiteral("sketch.png"), QStringLiteral("reports/q3.csv")}) {
        QFile file(home + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
}

QStringList pendingNames(PendingAttachmentListModel *model)
{
    QStringList names;
    for (const PendingAttachment &attachment : model->attachments())
        names.append(attachment.filename);
    return names;
}

// The text of the open file chooser's count line.
QString chosenCount(QQuickWindow *window)
{
    QQuickItem *count = visibleItem(window->contentItem(), QStringLiteral("fileChooserCount"));
    return count ? count->property("text").toString() : QString();
}

// Whether the whole of `item` shows: inside its window and inside every
// item above it that cuts off its children.
bool shownWhole(QQuickItem *item)
{
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!QRectF(0, 0, item->window()->width(), item->window()->height()).contains(scene))
        return false;
    for (QQuickItem *above = item->parentItem(); above; above = above->parentItem()) {
        if (above->clip() && !above->mapRectToScene(QRectF(0, 0, above->width(), above->height())).contains(scene))
            return false;
    }
    return true;
}

} // namespace

class DetailPanelInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void commentsThatDidNotLoadSaySo_data()
    {
        QTest::addColumn<QString>("fault"); // on the read of the comments
        QTest::newRow("refused") << "403*1";
    }

    // HBR-31 has three comments, whose read fails: the panel says the
    // comments could not be loaded (not that there are none), and Retry
    // reads them again and shows them.
    void commentsThatDidNotLoadSaySo()
    {
        QFETCH(QString, fault);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        const QString key = QStringLiteral("HBR-31");
        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/api/3/issue/%1/comment=%2").arg(key, fault));

        QQuickItem *card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)),
                                 loadTimeoutMs);
        scrollIntoView(card);
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(detail->issueKey() == key && detail->hasIssue() && !detail->commentThread()->isLoadingComments(),
                                 loadTimeoutMs);
        QQuickItem *failure = nullptr;
        QTRY_VERIFY((failure = visibleItem(window->contentItem(), QStringLiteral("commentsFailureText"))));
        QCOMPARE(failure->property("text").toString(), QStringLiteral("Couldn't load the comments."));
        QVERIFY(!visibleItemWithText(window->contentItem(), QStringLiteral("No comments yet")));
        QCOMPARE(visibleItem(window->contentItem(), QStringLiteral("commentsTitle"))->property("text").toString(),
                 QStringLiteral("Comments"));

        QQuickItem *retry = visibleItem(window->contentItem(), QStringLiteral("retryCommentsButton"));
        QVERIFY(retry);
        scrollIntoView(retry);
        click(retry);
        QTRY_VERIFY_WITH_TIMEOUT(detail->commentThread()->commentCount() == 3 && !detail->commentThread()->isLoadingComments(), loadTimeoutMs);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("commentsFailure")));
        QVERIFY(!visibleItemWithText(window->contentItem(), QStringLiteral("No comments yet")));
        QCOMPARE(visibleItem(window->contentItem(), QStringLiteral("commentsTitle"))->property("text").toString(),
                 QStringLiteral("Comments (3)"));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void anAttachmentThatWouldNotOpenSaysWhyWithItsIssue_data()
    {
        QTest::addColumn<QString>("fault"); // on the attachment's content; empty: it is sent from elsewhere
        QTest::addColumn<QString>("said");
        QTest::newRow("connection cut")
            << "drop-mid-body" << "Could not open design-hbr-4.pdf. Check your connection and try again.";
        QTest::newRow("gone from the site") << "404" << "Could not open design-hbr-4.pdf: the site no longer has it.";
        QTest::newRow("sent from an address not fetched from")
            << "" << "Tavolin did not open design-hbr-4.pdf: its address is not on your Jira site, and files are only "
                     "fetched from there.";
    }

    // HBR-4's design-hbr-4.pdf cannot be opened: the panel says why (only a
    // failure on the way asks to check the connection), beside the
    // attachments; the sentence goes with the issue: another issue opened
    // after it, and HBR-4 opened again, don't show it.
    void anAttachmentThatWouldNotOpenSaysWhyWithItsIssue()
    {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        if (fault.isEmpty()) {
            // The site sends the file from a plain web address elsewhere.
            signedIn.sandbox.addRoute("GET", QStringLiteral("/ex/jira/{cloud}/rest/api/3/attachment/content/{id}"),
                                      [](const SandboxRequest &) {
                                          ScriptedReply reply;
                                          reply.status = 302;
                                          reply.addHeader("Location", "http://files.example.invalid/design-hbr-4.pdf");
                                          return reply;
                                      });
        } else {
            signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/api/3/attachment/content/10801=") + fault);
        }
        openFromCard(signedIn, QStringLiteral("HBR-4"));
        if (QTest::currentTestFailed())
            return;
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = visibleItem(window->contentItem(), QStringLiteral("attachmentTile_10801"))));
        scrollIntoView(tile);
        click(tile);
        QQuickItem *error = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((error = visibleItem(window->contentItem(), QStringLiteral("attachmentOpenError"))),
                                 loadTimeoutMs);
        QCOMPARE(error->property("text").toString(), said);

        openFromCard(signedIn, QStringLiteral("HBR-7"));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("attachmentOpenError")));
        openFromCard(signedIn, QStringLiteral("HBR-4"));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("attachmentOpenError")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // ORB-8 is in the active sprint and holds 0.5 story points: the panel
    // shows its sprint and the points as the site holds them, the card too;
    // "Open in browser" hands the local site's address to the browser and
    // says so when no browser takes it.
    void sprintPointsAndBrowserOfAnIssueInASprint()
    {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        writeOpener(bin, 0);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

        QmlWarningRecorder qml;
        SignedInApp signedIn;
        const QString key = QStringLiteral("ORB-8");
        openOrbitCard(signedIn, key);
        if (QTest::currentTestFailed())
            return;
        QQuickWindow *window = signedIn.app->mainWindow();

        QQuickItem *sprint = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sprint = visibleItem(window->contentItem(), QStringLiteral("sprintField"))),
                                 loadTimeoutMs);
        QCOMPARE(sprint->property("value").toString(), QStringLiteral("ORB Sprint 15"));
        QVERIFY(visibleItemWithText(sprint, QStringLiteral("ORB Sprint 15")));
        QQuickItem *points = visibleItem(window->contentItem(), QStringLiteral("storyPointsField"));
        QVERIFY(points);
        QVERIFY(visibleItemWithText(points, QStringLiteral("0.5")));
        QString chip;
        QMetaObject::invokeMethod(findByName(visibleItem(window->contentItem(), QStringLiteral("card-") + key),
                                             QStringLiteral("cardFace")),
                                  "partText", Q_RETURN_ARG(QString, chip), Q_ARG(QString, QStringLiteral("cardStoryPoints")));
        QCOMPARE(chip, QStringLiteral("0.5 pts"));

        // The sandbox is plain http on this computer: the browser gets it.
        chooseOpenInBrowser(window);
        const QString opened = bin.filePath(QStringLiteral("opened.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(opened), loadTimeoutMs);
        QFile record(opened);
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(record.readAll().trimmed()),
                 signedIn.sandbox.baseUrl().toString() + QStringLiteral("/browse/") + key);
        record.close();
        QTest::qWait(200); // a failure of the opener would have shown by now
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("browserErrorBanner")));

        // No browser takes it: the panel says so, until dismissed.
        QFile::remove(opened);
        writeOpener(bin, 3);
        chooseOpenInBrowser(window);
        QQuickItem *banner = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((banner = visibleItem(window->contentItem(), QStringLiteral("browserErrorBanner"))),
                                 loadTimeoutMs);
        QCOMPARE(visibleItem(banner, QStringLiteral("browserErrorBannerText"))->property("text").toString(),
                 QStringLiteral("Could not open ORB-8 in a web browser. Set a default browser on this computer, or "
                                "copy the issue's link and paste it into your browser."));
        scrollIntoView(banner);
        click(visibleItem(banner, QStringLiteral("browserErrorBannerDismiss")));
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("browserErrorBanner")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The panel's header and menus as they are drawn: the status on a
    // capsule; "Copied" over the copy button shows whole; the actions menu
    // with its symbols, a divider before "Delete", which is drawn in the
    // danger colour; the description editor framed, 300 to 600 high.
    void headerMenuAndEditorAreDrawnWhole()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        openOrbitCard(signedIn, QStringLiteral("ORB-8"));
        if (QTest::currentTestFailed())
            return;
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();

        QQuickItem *badge = visibleItem(window->contentItem(), QStringLiteral("statusBadge"));
        QVERIFY(badge);
        QCOMPARE(badge->property("radius").toReal(), badge->height() / 2);

        QQuickItem *copy = visibleItem(window->contentItem(), QStringLiteral("copyLinkButton"));
        QVERIFY(copy);
        click(copy);
        QQuickItem *copied = nullptr;
        QTRY_VERIFY((copied = visibleItem(window->contentItem(), QStringLiteral("copiedLabel"))));
        QTRY_VERIFY(copied->height() > 0 && copied->mapToScene(QPointF(0, 0)).y() < copy->mapToScene(QPointF(0, 0)).y());
        QVERIFY2(shownWhole(copied), "the Copied label is cut off");

        click(visibleItem(window->contentItem(), QStringLiteral("actionsButton")));
        QQuickItem *remove = nullptr;
        QTRY_VERIFY((remove = visibleItem(window->contentItem(), QStringLiteral("deleteItem"))));
        QTRY_VERIFY(remove->property("opacity").toReal() == 1.0);
        QList<QQuickItem *> entries; // the menu's rows, top to bottom
        for (QQuickItem *row : remove->parentItem()->childItems()) {
            if (row->isVisible() && row->height() > 0)
                entries.append(row);
        }
        std::sort(entries.begin(), entries.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        QStringList order;
        for (QQuickItem *row : entries)
            order.append(row->inherits("QQuickMenuSeparator") ? QStringLiteral("-") : row->property("text").toString());
        QCOMPARE(order, (QStringList{QStringLiteral("Open in browser"), QStringLiteral("Archive"), QStringLiteral("-"),
                                     QStringLiteral("Delete")}));
        const QHash<QString, QString> symbols{{QStringLiteral("Open in browser"), QStringLiteral("open-in-browser.svg")},
                                              {QStringLiteral("Archive"), QStringLiteral("archivebox.svg")},
                                              {QStringLiteral("Delete"), QStringLiteral("trash.svg")}};
        for (QQuickItem *row : entries) {
            if (row->inherits("QQuickMenuSeparator"))
                continue;
            const QString icon = QQmlProperty::read(row, QStringLiteral("icon.source"), qmlEngine(row)).toString();
            QVERIFY2(icon.endsWith(symbols.value(row->property("text").toString())), qPrintable(icon));
        }
        const QColor danger = QQmlProperty::read(remove, QStringLiteral("icon.color"), qmlEngine(remove)).value<QColor>();
        auto *deleteText = remove->property("contentItem").value<QQuickItem *>();
        QVERIFY(deleteText);
        QCOMPARE(deleteText->property("color").value<QColor>(), danger);
        QVERIFY(danger != entries.first()->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("deleteItem")));

        QQuickItem *pencil = visibleItem(window->contentItem(), QStringLiteral("editDescriptionButton"));
        QVERIFY(pencil);
        scrollIntoView(pencil);
        click(pencil);
        QTRY_COMPARE(detail->fieldEdits()->editingFieldName(), QStringLiteral("description"));
        // The editor's page is the first web page of this process: its
        // engine starts here, which takes a while on a busy machine.
        QQuickItem *frame = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((frame = visibleItem(window->contentItem(), QStringLiteral("descriptionEditorFrame"))),
                                 loadTimeoutMs);
        QQuickItem *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = visibleItem(frame, QStringLiteral("descriptionEditor"))), loadTimeoutMs);
        QVERIFY(frame->height() >= 300 && frame->height() <= 600);
        QCOMPARE(frame->property("radius").toReal(), 8.0);
        QVERIFY(editor->height() < frame->height()); // inside the frame's outline
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Without a desktop file dialog (as here), "Add files..." opens the
    // app's own chooser: files from two folders are ticked and added at
    // once, in the detail panel and in the create sheet.
    void addFilesTakesSeveralFilesAtOnce()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        writeHomeFiles(home.path());
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });

        QmlWarningRecorder qml;
        SignedInApp signedIn;
        openOrbitCard(signedIn, QStringLiteral("ORB-8"));
        if (QTest::currentTestFailed())
            return;
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();

        // The panel's picker.
        QQuickItem *add = visibleItem(visibleItem(window->contentItem(), QStringLiteral("issueContent")),
                                      QStringLiteral("addFilesButton"));
        QVERIFY(add);
        scrollIntoView(add);
        click(add);
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("fileChooserList")));
        clickInChooser(window, {QStringLiteral("notes.txt"), QStringLiteral("reports/"), QStringLiteral("q3.csv"),
                                QStringLiteral(".."), QStringLiteral("sketch.png")});
        QTRY_COMPARE(visibleItem(window->contentItem(), QStringLiteral("fileChooserCount"))->property("text").toString(),
                     QStringLiteral("3 files chosen"));
        click(visibleItem(window->contentItem(), QStringLiteral("fileChooserAdd")));
        QTRY_COMPARE(detail->pendingAttachmentCount(), 3);
        QCOMPARE(pendingNames(detail->pendingAttachmentsModel()),
                 (QStringList{QStringLiteral("notes.txt"), QStringLiteral("q3.csv"), QStringLiteral("sketch.png")}));
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("fileChooser")));

        // The create sheet's picker: Ctrl+N, then "Add files..." in its window.
        window->requestActivate();
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QQuickWindow *sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = visibleWindowTitled(QStringLiteral("Create Issue"))), loadTimeoutMs);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QQuickItem *sheetAdd = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheetAdd = visibleItem(sheet->contentItem(), QStringLiteral("addFilesButton"))),
                                 loadTimeoutMs);
        scrollIntoView(sheetAdd);
        click(sheetAdd);
        QTRY_VERIFY(visibleItem(sheet->contentItem(), QStringLiteral("fileChooserList")));
        clickInChooser(sheet, {QStringLiteral("sketch.png"), QStringLiteral("notes.txt"), QStringLiteral("sketch.png"),
                               QStringLiteral("sketch.png")});
        click(visibleItem(sheet->contentItem(), QStringLiteral("fileChooserAdd")));
        CreateIssueViewModel *create = signedIn.app->appState()->mainViewModel()->createIssue();
        QVERIFY(create);
        QTRY_COMPARE(pendingNames(create->pendingAttachmentsModel()),
                     (QStringList{QStringLiteral("notes.txt"), QStringLiteral("sketch.png")}));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The app's own chooser as a file chooser is used: a click marks a
    // folder and a double click opens it without ticking what lands under
    // the second click; arrows, Return and Backspace move about; a typed
    // path goes there or says it leads nowhere; a folder of hidden files
    // says so; and the next opening starts where files were last added.
    void fileChooserMovesAboutLikeAFileChooser()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("reports")));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("quiet")));
        for (const QString &name : {QStringLiteral("notes.txt"), QStringLiteral("sketch.png"), QStringLiteral("reports/q3.csv"),
                                    QStringLiteral("reports/q4.csv"), QStringLiteral("quiet/.keep")}) {
            QFile file(home.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
        }
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });
        const QUrl homeUrl = QUrl::fromLocalFile(home.path());
        const QUrl reportsUrl = QUrl::fromLocalFile(home.filePath(QStringLiteral("reports")));

        QmlWarningRecorder qml;
        SignedInApp signedIn;
        openOrbitCard(signedIn, QStringLiteral("ORB-8"));
        if (QTest::currentTestFailed())
            return;
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        QQuickItem *add = visibleItem(visibleItem(window->contentItem(), QStringLiteral("issueContent")),
                                      QStringLiteral("addFilesButton"));
        QVERIFY(add);
        scrollIntoView(add);
        click(add);
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = visibleItem(window->contentItem(), QStringLiteral("fileChooserList"))));
        QObject *chooser = findByName(window->contentItem(), QStringLiteral("fileChooser"));
        QVERIFY(chooser);
        QCOMPARE(chooser->property("folder").toUrl(), homeUrl);
        QTRY_VERIFY(list->hasActiveFocus());
        const auto entry = [&](const QString &name) {
            return visibleItem(window->contentItem(), QStringLiteral("fileChooserEntry_") + name);
        };
        QTRY_VERIFY(entry(QStringLiteral("reports")));

        // One click marks the folder; a double click opens it, and the file
        // under the pointer in the folder opened stays unticked.
        click(entry(QStringLiteral("reports")));
        QCOMPARE(chooser->property("folder").toUrl(), homeUrl);
        QCOMPARE(list->property("currentIndex").toInt(), 1);
        QQuickItem *reports = entry(QStringLiteral("reports"));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
                           reports->mapToScene(QPointF(reports->width() / 2, reports->height() / 2)).toPoint());
        QTRY_COMPARE(chooser->property("folder").toUrl(), reportsUrl);
        QTRY_VERIFY(entry(QStringLiteral("q4.csv")));
        QCOMPARE(chosenCount(window), QStringLiteral("0 files chosen"));

        // Backspace goes up with the folder left marked; Up and Return open
        // the folder above it, which holds only a hidden file.
        QTest::keyClick(window, Qt::Key_Backspace);
        QTRY_COMPARE(chooser->property("folder").toUrl(), homeUrl);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 1);
        QTest::keyClick(window, Qt::Key_Up);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(chooser->property("folder").toUrl(), QUrl::fromLocalFile(home.filePath(QStringLiteral("quiet"))));
        QQuickItem *empty = nullptr;
        QTRY_VERIFY((empty = visibleItem(window->contentItem(), QStringLiteral("fileChooserEmpty"))));
        QCOMPARE(empty->property("text").toString(), QStringLiteral("Only hidden files"));

        // Back home, Down twice and Return tick the first file.
        QTest::keyClick(window, Qt::Key_Backspace);
        QTRY_COMPARE(chooser->property("folder").toUrl(), homeUrl);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 0);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(chosenCount(window), QStringLiteral("1 file chosen"));

        // A typed path that leads nowhere says so; one that names a folder
        // (here relative to the one shown) goes there.
        QQuickItem *path = visibleItem(window->contentItem(), QStringLiteral("fileChooserPath"));
        QVERIFY(path);
        QCOMPARE(path->property("text").toString(), home.path());
        click(path);
        QTRY_VERIFY(path->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        typeText(window, QStringLiteral("nowhere"));
        QTest::keyClick(window, Qt::Key_Return);
        QQuickItem *problem = nullptr;
        QTRY_VERIFY((problem = visibleItem(window->contentItem(), QStringLiteral("fileChooserPathProblem"))));
        QCOMPARE(problem->property("text").toString(),
                 QStringLiteral("There is no folder at this path. Check it and press Return again."));
        QCOMPARE(chooser->property("folder").toUrl(), homeUrl);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        typeText(window, QStringLiteral("reports"));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(chooser->property("folder").toUrl(), reportsUrl);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("fileChooserPathProblem")));
        QTRY_VERIFY(list->hasActiveFocus());
        QTRY_VERIFY(entry(QStringLiteral("q3.csv")));
        click(entry(QStringLiteral("q3.csv")));
        QTRY_COMPARE(chosenCount(window), QStringLiteral("2 files chosen"));
        click(visibleItem(window->contentItem(), QStringLiteral("fileChooserAdd")));
        QTRY_COMPARE(detail->pendingAttachmentCount(), 2);
        QCOMPARE(pendingNames(detail->pendingAttachmentsModel()),
                 (QStringList{QStringLiteral("notes.txt"), QStringLiteral("q3.csv")}));
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("fileChooser")));

        // The next opening starts in the folder the files came from.
        scrollIntoView(add);
        click(add);
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("fileChooserList")));
        QCOMPARE(chooser->property("folder").toUrl(), reportsUrl);
        QTRY_VERIFY(entry(QStringLiteral("q4.csv")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A panel scrolled down shows the next issue from its top, whether
    // opened from its card or as the issue just created; the same issue
    // refreshed keeps its place.
    void anotherIssueOpensAtItsTop()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        IssueDetailViewModel *detail = hub->detail();
        // Scrolled to the panel's foot, as the wheel would.
        const auto scrollDown = [&] {
            QQuickItem *flickable = panelFlickable(window);
            QVERIFY(flickable);
            QTRY_VERIFY(flickable->property("contentHeight").toReal() > flickable->height() + 100);
            flickable->setProperty("contentY", flickable->property("contentHeight").toReal() - flickable->height());
            QTRY_VERIFY(!headerInView(window));
        };

        // A low window: HBR-4 (a picture, attachments and comments) and
        // HBR-40 (a description and three comments) are both longer than
        // the panel.
        window->resize(window->width(), 620);
        QTRY_COMPARE(window->height(), 620);
        openFromCard(signedIn, QStringLiteral("HBR-4"));
        scrollDown();
        if (QTest::currentTestFailed())
            return;
        openFromCard(signedIn, QStringLiteral("HBR-40"));
        QTRY_VERIFY(panelFlickable(window)->property("contentHeight").toReal() > panelFlickable(window)->height());
        QTRY_VERIFY(headerInView(window));
        openFromCard(signedIn, QStringLiteral("HBR-4"));
        QTRY_VERIFY(headerInView(window));

        // Refreshed, the same issue stays where it was scrolled to.
        scrollDown();
        if (QTest::currentTestFailed())
            return;
        const qreal scrolled = panelFlickable(window)->property("contentY").toReal();
        const int reads = int(signedIn.sandbox.requestLog().size());
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(int(signedIn.sandbox.requestLog().size()) > reads && !hub->board()->isLoading(),
                                 loadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(detail->hasIssue() && !detail->isLoadingIssue(), loadTimeoutMs);
        QCOMPARE(panelFlickable(window)->property("contentY").toReal(), scrolled);

        // The issue just created opens at its top.
        QQuickWindow *sheet = nullptr;
        openCreateSheet(window, QStringLiteral("Opens at its top"), &sheet);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *create = visibleItem(sheet->contentItem(), QStringLiteral("createButton"));
        QTRY_VERIFY(create && create->isEnabled());
        // The sheet's window goes once it closes: watched through a guard.
        const QPointer<QQuickWindow> closing(sheet);
        click(create);
        QTRY_VERIFY_WITH_TIMEOUT(!closing || !closing->isVisible(), loadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(detail->hasIssue() && detail->issueKey() != QLatin1String("HBR-4")
                                     && !detail->isLoadingIssue(),
                                 loadTimeoutMs);
        QTRY_VERIFY(headerInView(window));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void theSummaryEditorHasAFrame_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // A double click on the summary opens its editor in a frame that stands
    // out from the panel around it and from the field inside it, in either
    // theme; typed past the site's limit of 255 characters, the field says
    // so under it until the summary is short enough again.
    void theSummaryEditorHasAFrame()
    {
        QFETCH(bool, dark);
        const QPalette saved = QGuiApplication::palette();
        if (dark)
            QGuiApplication::setPalette(darkDesktopPalette());
        const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(saved); });
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        openOrbitCard(signedIn, QStringLiteral("ORB-8"));
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        QQuickItem *field = visibleItem(window->contentItem(), QStringLiteral("summaryField"));
        QVERIFY(field);
        const QPointF readPoint = field->mapToScene(QPointF(field->width() / 2, field->height() - 6));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, readPoint.toPoint());
        QQuickItem *editor = nullptr;
        QTRY_VERIFY((editor = visibleItem(window->contentItem(), QStringLiteral("summaryEditor"))));
        QTRY_VERIFY(editor->hasActiveFocus());
        // Along the editor's left, top and bottom edges a frame line shows,
        // 40 or more apart in lightness from the panel outside and from the
        // field inside. Under the offscreen platform the first pictures taken
        // once the editor has the focus can still show the summary as read:
        // the check waits for the editor to be drawn.
        const auto frameProblem = [&]() -> QString {
            const QImage image = window->grabWindow();
            const qreal ratio = image.devicePixelRatio();
            const auto lightness = [&](QPointF at) {
                return image.pixelColor(int(at.x() * ratio), int(at.y() * ratio)).lightness();
            };
            const QRectF place = editor->mapRectToScene(QRectF(0, 0, editor->width(), editor->height()));
            struct Edge { QPointF on; QPointF out; QPointF in; };
            const QList<Edge> edges = {
                {{place.left() + 0.5, place.center().y()}, {place.left() - 3, place.center().y()}, {place.left() + 3, place.center().y()}},
                {{place.center().x(), place.top() + 0.5}, {place.center().x(), place.top() - 3}, {place.center().x(), place.top() + 3}},
                {{place.center().x(), place.bottom() - 0.5}, {place.center().x(), place.bottom() + 3}, {place.center().x(), place.bottom() - 3}},
            };
            for (const Edge &edge : edges) {
                const int frame = lightness(edge.on);
                const int out = lightness(edge.out);
                const int in = lightness(edge.in);
                if (std::abs(frame - out) < 40 || std::abs(frame - in) < 40)
                    return QStringLiteral("frame %1, outside %2, inside %3 at (%4, %5)")
                        .arg(frame).arg(out).arg(in).arg(edge.on.x()).arg(edge.on.y());
            }
            return {};
        };
        QString problem;
        QTRY_VERIFY2((problem = frameProblem()).isEmpty(), qPrintable(problem));

        // The limit, said as the summary is typed past it.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        typeText(window, QString(255, QLatin1Char('s')));
        QTRY_COMPARE(detail->fieldEdits()->draftSummary().size(), 255);
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("summaryLimitNote")));
        typeText(window, QStringLiteral("t"));
        QQuickItem *note = nullptr;
        QTRY_VERIFY((note = visibleItem(window->contentItem(), QStringLiteral("summaryLimitNote"))));
        QCOMPARE(note->property("text").toString(), QStringLiteral("Summary must be less than 255 characters."));
        QTest::keyClick(window, Qt::Key_Backspace);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("summaryLimitNote")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(DetailPanelInWindowTest)
#include "tst_DetailPanelInWindow.moc"
