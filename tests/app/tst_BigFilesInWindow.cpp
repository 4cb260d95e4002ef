// Files of any size, attached in the real window signed in to the sandbox:
// a big screen recording goes up from the detail panel and from the create
// sheet, read from disk as it is sent, with the share that has gone on
// screen while it takes its time; the site's bytes are the file's. A file
// the site refuses as too large is named in one sentence, and a file's size
// reads the same before and after its upload.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "api/JiraAPIClient.h"
#include "app/AppState.h"
#include "create/CreateIssueViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"

#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QPromise>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace bigfiles {

// 60 MB: more than the app once took at all.
constexpr qint64 recordingBytes = 60LL * 1000 * 1000;
// The sandbox reads bodies this fast, so the upload takes a few seconds.
constexpr qint64 linkBytesPerSecond = 25LL * 1000 * 1000;
// How long a whole upload is waited for: a few seconds in an optimised
// build, far longer in a sanitizer build on a busy machine, where the app
// and the sandbox share one thread.
constexpr int uploadTimeoutMs = 4 * loadTimeoutMs;

// A file whose bytes differ from place to place, written in a temporary
// folder (a file of one repeated byte would hide bytes sent out of order).
QString writeRecording(const QString &folder, const QString &name, qint64 size)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block(256 * 1024, Qt::Uninitialized);
    for (qint64 written = 0; written < size;) {
        for (qsizetype i = 0; i < block.size(); i += 8)
            qToLittleEndian<quint64>(quint64(written + i) * 0x9E3779B97F4A7C15ULL, block.data() + i);
        const qint64 take = std::min<qint64>(block.size(), size - written);
        file.write(block.constData(), take);
        written += take;
    }
    return path;
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray sha256OfFile(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

JiraSite *site(SignedInApp &signedIn)
{
    return signedIn.sandbox.site(signedIn.sandbox.cloudId());
}

// The site's attachments of `key`.
QJsonArray attachmentsOnSite(SignedInApp &signedIn, const QString &key)
{
    return site(signedIn)->issueJson(key)[QStringLiteral("fields")][QStringLiteral("attachment")].toArray();
}

// Puts the file on the clipboard and pastes it into the window, as a user
// who copied it in a file manager does.
void pasteFile(QQuickWindow *window, const QString &path)
{
    auto *copied = new QMimeData;
    copied->setUrls({QUrl::fromLocalFile(path)});
    QGuiApplication::clipboard()->setMimeData(copied);
    QTest::keySequence(window, QKeySequence::Paste);
}

// Clicks the card of `key` open and waits for its panel.
void openIssue(QQuickWindow *window, IssueDetailViewModel *detail, const QString &key)
{
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)));
    scrollIntoView(card);
    click(card);
    QTRY_VERIFY_WITH_TIMEOUT(detail->issueKey() == key && !detail->isLoadingIssue() && detail->hasIssue(),
                             loadTimeoutMs);
}

// The size shown on the tile of the pending file called `name`.
QString pendingSizeText(QQuickItem *root, const QString &name)
{
    QQuickItem *tiles = visibleItem(root, QStringLiteral("attachmentTiles"));
    if (!tiles)
        return {};
    for (QObject *object : allObjects(tiles)) {
        auto *tile = qobject_cast<QQuickItem *>(object);
        if (!tile || !tile->isVisible() || tile->property("filename").toString() != name)
            continue;
        if (QQuickItem *size = visibleItem(tile, QStringLiteral("pendingFileSize")))
            return size->property("text").toString();
    }
    return {};
}

// The size shown on the issue's attachment tile of that id.
QString attachmentSizeText(QQuickItem *root, const QString &id)
{
    QQuickItem *tile = visibleItem(root, QStringLiteral("attachmentTile_") + id);
    QQuickItem *size = tile ? visibleItem(tile, QStringLiteral("attachmentSize")) : nullptr;
    return size ? size->property("text").toString() : QString();
}

} // namespace bigfiles

class BigFilesInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // A 60 MB screen recording pasted into the panel goes up over a link
    // that takes seconds for it: the panel says which file goes and how much
    // of it has gone, the attachment shows with the same size as the staged
    // file, and the site holds the file's very bytes.
    void aBigRecordingGoesUpFromThePanel()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = bigfiles::writeRecording(folder.path(), QStringLiteral("screen-recording.mp4"),
                                                      bigfiles::recordingBytes);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        const QString key = QStringLiteral("HBR-7");
        bigfiles::openIssue(window, detail, key);
        if (QTest::currentTestFailed())
            return;
        const qsizetype before = bigfiles::attachmentsOnSite(signedIn, key).size();

        bigfiles::pasteFile(window, path);
        QQuickItem *upload = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((upload = visibleItemWithText(window->contentItem(), QStringLiteral("Upload 1 file"))),
                                 loadTimeoutMs);
        QCOMPARE(detail->fieldEdits()->saveErrorText(), QString());
        QTRY_COMPARE(bigfiles::pendingSizeText(window->contentItem(), QStringLiteral("screen-recording.mp4")),
                     QStringLiteral("60.0 MB"));

        signedIn.sandbox.setUploadRate(bigfiles::linkBytesPerSecond);
        scrollIntoView(upload);
        click(upload);
        // Part of the way: the file's name and how much of it has gone.
        QQuickItem *progress = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((progress = visibleItem(window->contentItem(), QStringLiteral("uploadProgress"))),
                                 loadTimeoutMs);
        QQuickItem *bar = visibleItem(progress, QStringLiteral("uploadProgressBar"));
        QQuickItem *text = visibleItem(progress, QStringLiteral("uploadProgressText"));
        QVERIFY(bar && text);
        QTRY_VERIFY_WITH_TIMEOUT(bar->property("value").toReal() > 0.05 && bar->property("value").toReal() < 0.95,
                                 loadTimeoutMs);
        const QString said = text->property("text").toString();
        QVERIFY2(said.startsWith(QStringLiteral("Uploading screen-recording.mp4: ")) && said.endsWith(QStringLiteral(" of 60.0 MB"))
                     && !said.contains(QStringLiteral(": 0 KB")),
                 qPrintable(said));

        QVERIFY(runUntil([&] { return !detail->isUploadingAttachments() && detail->attachments().size() == before + 1; },
                         bigfiles::uploadTimeoutMs));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("uploadProgress")));
        QCOMPARE(detail->fieldEdits()->saveErrorText(), QString());
        const QJsonArray onSite = bigfiles::attachmentsOnSite(signedIn, key);
        QCOMPARE(onSite.size(), before + 1);
        const QJsonObject added = onSite.last().toObject();
        QCOMPARE(added[QStringLiteral("filename")].toString(), QStringLiteral("screen-recording.mp4"));
        QCOMPARE(added[QStringLiteral("size")].toInteger(), bigfiles::recordingBytes);
        const QByteArray stored = bigfiles::site(signedIn)->attachmentBytes(added[QStringLiteral("id")].toString());
        QCOMPARE(stored.size(), bigfiles::recordingBytes);
        QVERIFY(bigfiles::sha256(stored) == bigfiles::sha256OfFile(path));
        QTRY_COMPARE(bigfiles::attachmentSizeText(window->contentItem(), added[QStringLiteral("id")].toString()),
                     QStringLiteral("60.0 MB"));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The same recording chosen in the create sheet goes up to the new
    // issue once it exists; the sheet shows how much has gone meanwhile.
    void aBigRecordingGoesUpFromTheCreateSheet()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString path = bigfiles::writeRecording(home.path(), QStringLiteral("walkthrough.mp4"), bigfiles::recordingBytes);
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });

        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *sheet = nullptr;
        openCreateSheet(signedIn.app->mainWindow(), QStringLiteral("Walkthrough of the new board"), &sheet);
        if (QTest::currentTestFailed())
            return;
        CreateIssueViewModel *create = signedIn.app->appState()->mainViewModel()->createIssue();
        QVERIFY(create);
        // "Add files...": the app's own chooser (there is no desktop dialog here) starts at home.
        QQuickItem *add = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((add = visibleItem(sheet->contentItem(), QStringLiteral("addFilesButton"))), loadTimeoutMs);
        scrollIntoView(add);
        click(add);
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = visibleItem(sheet->contentItem(), QStringLiteral("fileChooserEntry_walkthrough.mp4"))));
        click(entry);
        click(visibleItem(sheet->contentItem(), QStringLiteral("fileChooserAdd")));
        QTRY_COMPARE(create->pendingAttachmentsModel()->count(), 1);
        QCOMPARE(create->pendingAttachmentsModel()->problem(), QString());
        QTRY_COMPARE(bigfiles::pendingSizeText(sheet->contentItem(), QStringLiteral("walkthrough.mp4")),
                     QStringLiteral("60.0 MB"));

        signedIn.sandbox.setUploadRate(bigfiles::linkBytesPerSecond);
        QQuickItem *createButton = visibleItem(sheet->contentItem(), QStringLiteral("createButton"));
        QTRY_VERIFY(createButton && createButton->isEnabled());
        click(createButton);
        QQuickItem *text = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((text = visibleItem(sheet->contentItem(), QStringLiteral("createUploadProgressText"))),
                                 loadTimeoutMs);
        QQuickItem *bar = visibleItem(sheet->contentItem(), QStringLiteral("createUploadProgressBar"));
        QVERIFY(bar);
        QTRY_VERIFY_WITH_TIMEOUT(bar->property("value").toReal() > 0.05 && bar->property("value").toReal() < 0.95,
                                 loadTimeoutMs);
        QVERIFY2(text->property("text").toString().startsWith(QStringLiteral("Uploading walkthrough.mp4: ")),
                 qPrintable(text->property("text").toString()));

        // The sheet closes with the issue made and the file on it.
        QVERIFY(runUntil([] { return !visibleWindowTitled(QStringLiteral("Create Issue")); }, bigfiles::uploadTimeoutMs));
        QString createdKey;
        for (int number = 46; number < 60 && createdKey.isEmpty(); ++number) {
            const QString key = QStringLiteral("HBR-%1").arg(number);
            if (bigfiles::site(signedIn)->issueJson(key)[QStringLiteral("fields")][QStringLiteral("summary")].toString()
                == QLatin1String("Walkthrough of the new board"))
                createdKey = key;
        }
        QVERIFY(!createdKey.isEmpty());
        const QJsonArray onSite = bigfiles::attachmentsOnSite(signedIn, createdKey);
        QCOMPARE(onSite.size(), 1);
        const QByteArray stored = bigfiles::site(signedIn)->attachmentBytes(onSite.first()[QStringLiteral("id")].toString());
        QCOMPARE(stored.size(), bigfiles::recordingBytes);
        QVERIFY(bigfiles::sha256(stored) == bigfiles::sha256OfFile(path));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A file over the site's limit: the site answers 413 and the panel says
    // so in one sentence naming the file, which stays staged; nothing lands
    // on the site.
    void aFileTheSiteRefusesAsTooLargeIsNamed()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = bigfiles::writeRecording(folder.path(), QStringLiteral("demo.mov"), 3 * 1000 * 1000);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        signedIn.sandbox.setMaxUploadBytes(1000 * 1000);
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        const QString key = QStringLiteral("HBR-7");
        bigfiles::openIssue(window, detail, key);
        if (QTest::currentTestFailed())
            return;
        const qsizetype before = bigfiles::attachmentsOnSite(signedIn, key).size();

        bigfiles::pasteFile(window, path);
        QQuickItem *upload = nullptr;
        QTRY_VERIFY((upload = visibleItemWithText(window->contentItem(), QStringLiteral("Upload 1 file"))));
        scrollIntoView(upload);
        click(upload);
        // Said beside the Upload button the user pressed, in sight with it,
        // not at the panel's top.
        QQuickItem *said = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((said = visibleItem(window->contentItem(), QStringLiteral("uploadErrorText"))),
                                 loadTimeoutMs);
        QCOMPARE(said->property("text").toString(),
                 QStringLiteral("The site refused demo.mov as too large: The file is larger than the 1000000 bytes "
                                "this site accepts for an attachment."));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("saveErrorBanner")));
        QQuickItem *content = visibleItem(window->contentItem(), QStringLiteral("issueContent"));
        QVERIFY(content);
        const QRectF panelArea = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        // Checked once the row is laid out again for the sentence (the next
        // polish, before the frame that shows it).
        QTRY_VERIFY(upload->isVisible());
        QTRY_VERIFY(panelArea.contains(said->mapRectToScene(QRectF(0, 0, said->width(), said->height()))));
        QTRY_VERIFY(panelArea.contains(upload->mapRectToScene(QRectF(0, 0, upload->width(), upload->height()))));
        QTRY_VERIFY(!detail->isUploadingAttachments());
        QCOMPARE(detail->pendingAttachmentCount(), 1);
        QCOMPARE(bigfiles::attachmentsOnSite(signedIn, key).size(), before);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The site answers the upload with 429 and asks for a few seconds:
    // while the app waits to send the file again the panel says so, with no
    // share of the file shown as gone; then the file goes up once.
    void anUploadTheSiteHoldsBackSaysItWaits()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = bigfiles::writeRecording(folder.path(), QStringLiteral("notes.txt"), 1300);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        const QString key = QStringLiteral("HBR-7");
        bigfiles::openIssue(window, detail, key);
        if (QTest::currentTestFailed())
            return;
        const qsizetype before = bigfiles::attachmentsOnSite(signedIn, key).size();
        // The pause the site asks for lasts until the panel has been seen
        // saying that the app waits.
        QPromise<void> paused;
        paused.start();
        signedIn.app->appState()->apiClient()->setPauseFunction(
            [ended = paused.future()](std::chrono::milliseconds) -> QCoro::Task<void> {
                QCoro::Task<> waiting = qCoro(ended).waitForFinished();
                co_await std::move(waiting);
            });
        signedIn.addFault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/%1/attachments=retry-after=4*1").arg(key));
        bigfiles::pasteFile(window, path);
        QQuickItem *upload = nullptr;
        QTRY_VERIFY((upload = visibleItemWithText(window->contentItem(), QStringLiteral("Upload 1 file"))));
        scrollIntoView(upload);
        click(upload);

        QQuickItem *text = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((text = visibleItem(window->contentItem(), QStringLiteral("uploadProgressText")))
                                     && text->property("text").toString().startsWith(QStringLiteral("Waiting")),
                                 loadTimeoutMs);
        QCOMPARE(text->property("text").toString(),
                 QStringLiteral("Waiting to send notes.txt again: the site asked Tavolin to slow down"));
        QQuickItem *bar = visibleItem(window->contentItem(), QStringLiteral("uploadProgressBar"));
        QVERIFY(bar);
        QVERIFY(bar->property("indeterminate").toBool());

        paused.finish();
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isUploadingAttachments(), loadTimeoutMs);
        QCOMPARE(bigfiles::attachmentsOnSite(signedIn, key).size(), before + 1);
        QVERIFY(detail->uploadError().isEmpty());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void aFileSizeReadsTheSameBeforeAndAfterItsUpload_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("1,300 bytes") << qint64(1300) << "1 KB";
        QTest::newRow("17 bytes") << qint64(17) << "17 bytes";
    }

    // A file's size reads the same while it waits and on the issue once it
    // is there: one way of writing sizes, a small file in bytes.
    void aFileSizeReadsTheSameBeforeAndAfterItsUpload()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = bigfiles::writeRecording(folder.path(), QStringLiteral("notes.txt"), bytes);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        const QString key = QStringLiteral("HBR-7");
        bigfiles::openIssue(window, detail, key);
        if (QTest::currentTestFailed())
            return;
        const qsizetype before = detail->attachments().size();
        bigfiles::pasteFile(window, path);
        QTRY_COMPARE(bigfiles::pendingSizeText(window->contentItem(), QStringLiteral("notes.txt")), text);
        QQuickItem *upload = visibleItemWithText(window->contentItem(), QStringLiteral("Upload 1 file"));
        QVERIFY(upload);
        scrollIntoView(upload);
        click(upload);
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isUploadingAttachments() && detail->attachments().size() == before + 1,
                                 loadTimeoutMs);
        const QString id = detail->attachments().last().id;
        QTRY_COMPARE(bigfiles::attachmentSizeText(window->contentItem(), id), text);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(BigFilesInWindowTest)
#include "tst_BigFilesInWindow.moc"
