/*
 * Drives a complete TavolinApp with simulated mouse and key events and compares each change in up
 * to three places: the sandbox's issue JSON, the view models and the QML items. The app gets its
 * set-up from environment variables, a token store and a preferences file, which must all be
 * written before it is built. The steps of the single test slot share one window and one issue, so
 * they run in order and later ones build on what earlier ones loaded. Meanwhile a message handler
 * gathers QML warnings into a list that has to be empty at the end.
 */
#include "SandboxServer.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/PreferencesStore.h"
#include "app/TavolinApp.h"
#include "auth/OAuthManager.h"
#include "auth/TokenStore.h"
#include "board/BoardViewModel.h"
#include "detail/AuthorizedImage.h"
#include "detail/CommentComposer.h"
#include "detail/IssueDetailController.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"
#include "support/QuickItems.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Warnings of the app's own QML (bindings, type errors, missing properties).
QStringList *qmlWarnings = nullptr;
// The handler in place before ours: messages are handed on to it, and cleanupTestCase() puts it
// back.
QtMessageHandler previousHandler = nullptr;

// qInstallMessageHandler() takes a plain function pointer, so the list is reached through a global
// and not through the test object. The category must be exactly "qml" or "js"; a message of
// another category counts only if its text names a path of the app's QML module.
void recordQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The context may carry no category; such a message can then count only by its text.
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
    if (qmlWarnings && type != QtDebugMsg && type != QtInfoMsg
        && (category == "qml" || category == "js" || message.contains(QLatin1String("qrc:/qt/qml/Tavolin"))))
        qmlWarnings->append(message);
    // Recording takes nothing away: the message still reaches the earlier handler, whether it was
    // counted or not.
    if (previousHandler)
        previousHandler(type, context, message);
}

// The first object below root (web views included) of that class.
QObject *findChildOfClass(QObject *root, const char *className)
{
    // inherits() compares class names along the whole base class chain, so a subclass matches too,
    // and the class's header is not needed here.
    for (QObject *object : allObjects(root)) {
        if (object->inherits(className))
            return object;
    }
    return nullptr;
}

// Joins the text of a node and its descendants depth first, with nothing between blocks: two
// paragraphs "a" and "b" give "ab". Missing keys read as an empty string or array, which ends the
// recursion at the leaves.
QString plainTextOf(const QJsonValue &node)
{
    const QJsonObject object = node.toObject();
    QString text = object.value(QStringLiteral("text")).toString();
    for (const QJsonValue &child : object.value(QStringLiteral("content")).toArray())
        text += plainTextOf(child);
    return text;
}

} // namespace

// The real application, headless, signed in to the sandbox: a card of the
// board is clicked open, and in the detail panel the summary is edited, the
// status changed through a transition, a comment added and a file uploaded.
// After each step the sandbox's site holds the change and the panel shows it.
class DetailSandboxFlowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void openEditTransitionCommentUpload();

private:
    // Looks the item up afresh on each call, so polling checks also find items that are created
    // late. Null if the name is not found or belongs to something other than a QQuickItem.
    QQuickItem *item(const QString &name) const
    {
        return qobject_cast<QQuickItem *>(findByName(m_window->contentItem(), name));
    }
    // Scrolls every flickable around the item so that its centre shows, then
    // answers the centre in window coordinates.
    QPoint bringIntoView(QQuickItem *target) const;
    // Answers false and sends nothing if the target is null, hidden or disabled, or if its centre
    // is outside the window even after scrolling. Callers wrap it in QVERIFY so that a click that
    // never happened fails at once.
    bool click(QQuickItem *target, bool twice = false);
    // Key presses into the focused item (ASCII text).
    void typeText(const QString &text) const
    {
        // toLatin1() gives 0 for a character outside Latin-1, so such text would not arrive as
        // typed.
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }
    // Asks the sandbox object anew on each call, so a QTRY check around it sees a change as soon
    // as the site holds it.
    QJsonObject siteIssue(const QString &key) const { return m_sandbox.site(m_sandbox.cloudId())->issueJson(key); }

    // qmlWarnings points here from initTestCase() until cleanupTestCase().
    QStringList m_warnings;
    SandboxServer m_sandbox;
    // Holds the home directory, the preferences file and the picture to upload; removed along with
    // the test object.
    QTemporaryDir m_dir;
    // Taken from the app that is local to the test function, so it must not be used after that
    // function returns.
    QQuickWindow *m_window = nullptr;
};

void DetailSandboxFlowTest::initTestCase()
{
    // A home of its own: the stored tokens and preferences of this run are
    // not those of another test running at the same time.
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("home"))));
    // On Linux, test mode ignores XDG_DATA_HOME and places data below the home directory. Only the
    // two settings together keep the stored tokens inside m_dir, which the flow checks before it
    // writes any.
    qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    // Set before the handler is installed, so that the first message through it can already be
    // recorded.
    qmlWarnings = &m_warnings;
    previousHandler = qInstallMessageHandler(recordQmlWarnings);
}

void DetailSandboxFlowTest::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
    qmlWarnings = nullptr;
}

QPoint DetailSandboxFlowTest::bringIntoView(QQuickItem *target) const
{
    scrollIntoView(target);
    // Lets pending changes from the scrolling take effect before the position is worked out.
    QCoreApplication::processEvents();
    return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
}

bool DetailSandboxFlowTest::click(QQuickItem *target, bool twice)
{
    if (!target || !target->isVisible() || !target->isEnabled())
        return false;
    const QPoint point = bringIntoView(target);
    // In a window 600 high, for example, a centre at y = 620 is refused here, since the click
    // could not land on the item.
    if (!QRect(QPoint(0, 0), m_window->size()).contains(point))
        return false;
    if (twice)
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, point);
    else
        QTest::mouseClick(m_window, Qt::LeftButton, {}, point);
    return true;
}

void DetailSandboxFlowTest::openEditTransitionCommentUpload()
{
    // --- Signed in with stored tokens, the HBR board loaded -------------------
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).startsWith(m_dir.path()));
    // The server comes first because the variables below are read from it; both URLs point at this
    // one server.
    QVERIFY(m_sandbox.start());
    qputenv("TAVOLIN_GATEWAY_URL", m_sandbox.baseUrl().toString().toUtf8());
    qputenv("TAVOLIN_AUTH_URL", m_sandbox.baseUrl().toString().toUtf8());
    qputenv("TAVOLIN_OAUTH_CLIENT_ID", m_sandbox.clientId().toUtf8());
    qputenv("TAVOLIN_OAUTH_CLIENT_SECRET", m_sandbox.clientSecret().toUtf8());
    const QString token = m_sandbox.issueAccessToken();
    {
        // The inner block destroys the writer before the app is built.
        TokenStore writer(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                          + QStringLiteral("/io.tavolin.Tavolin"));
        // Taken from OAuthManager's own scope string, so the stored value keeps in step when the
        // app's scopes change.
        writer.saveScopeHash(OAuthManager::scopeString());
        writer.saveTokens(token, QStringLiteral("refresh-1"), 3600);
        writer.saveSite(m_sandbox.cloudId(), m_sandbox.baseUrl().toString());
    }
    const QString preferencesPath = m_dir.filePath(QStringLiteral("preferences.json"));
    {
        PreferencesStore store(preferencesPath);
        store.setValue(QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR"));
    }

    TavolinApp app({preferencesPath, 500});
    QVERIFY(app.start());
    m_window = app.mainWindow();
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    MainViewModel *hub = app.appState()->mainViewModel();
    // An empty optional never equals 1, so this also waits out the time when no board is chosen.
    QTRY_COMPARE_WITH_TIMEOUT(hub->selectedBoardId(), std::optional<qint64>(1), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(hub->board()->totalIssueCount() > 0, 20000);

    // --- Open: a click on the card opens the panel on the issue ----------------
    const QString key = QStringLiteral("HBR-9");
    QQuickItem *card = nullptr;
    // The assignment sits inside the macro so that each poll repeats the search until the card
    // exists.
    QTRY_VERIFY_WITH_TIMEOUT((card = item(QStringLiteral("card-") + key)) != nullptr, 10000);
    QVERIFY(click(card));
    QTRY_COMPARE(hub->board()->selectedIssueKey(), key);
    IssueDetailViewModel *detail = hub->detail();
    QVERIFY(detail);
    // Comments are waited for as well, because the comment step takes its starting count from this
    // list.
    QTRY_VERIFY_WITH_TIMEOUT(detail->hasIssue() && !detail->isLoadingIssue() && !detail->commentThread()->isLoadingComments(), 20000);
    QCOMPARE(detail->issueKeyText(), key);
    auto *controller = m_window->findChild<IssueDetailController *>();
    QVERIFY(controller);
    CommentComposer *composer = controller->viewModel()->commentThread()->composer();
    QCOMPARE(controller->issueKey(), key);
    QVERIFY(item(QStringLiteral("issueContent"))->isVisible());
    QCOMPARE(item(QStringLiteral("summaryText"))->property("text").toString(),
             siteIssue(key)[QStringLiteral("fields")][QStringLiteral("summary")].toString());

    // --- Summary: double-click, type, Enter --------------------------------
    QVERIFY(click(item(QStringLiteral("summaryField")), true));
    QTRY_COMPARE(detail->fieldEdits()->editingFieldName(), QStringLiteral("summary"));
    QQuickItem *editor = nullptr;
    QTRY_VERIFY((editor = item(QStringLiteral("summaryEditor"))) != nullptr && editor->isVisible());
    // Keys go to whichever item has focus, so typing before this point could miss the editor.
    QTRY_VERIFY(editor->hasActiveFocus());
    const QString newSummary = QStringLiteral("Keyboard shortcuts survive a resize");
    // With the old summary selected, the first typed character replaces it; otherwise the texts
    // would mix.
    QTest::keySequence(m_window, QKeySequence::SelectAll);
    typeText(newSummary);
    QCOMPARE(detail->fieldEdits()->draftSummary(), newSummary);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(siteIssue(key)[QStringLiteral("fields")][QStringLiteral("summary")].toString(), newSummary, 10000);
    // The error text is read only once saving is over, as a failure could otherwise still arrive
    // after the check.
    QTRY_VERIFY(detail->fieldEdits()->editingFieldName().isEmpty() && !detail->fieldEdits()->isSaving());
    QVERIFY2(detail->fieldEdits()->saveErrorText().isEmpty(), qPrintable(detail->fieldEdits()->saveErrorText()));
    QCOMPARE(detail->issueData().summary, newSummary);
    QTRY_COMPARE(item(QStringLiteral("summaryText"))->property("text").toString(), newSummary);
    // The board's card follows.
    const auto cardSummary = [&] {
        QString shown;
        // If the call fails, shown stays empty and the comparison below cannot succeed.
        QMetaObject::invokeMethod(findByName(item(QStringLiteral("card-") + key), QStringLiteral("cardFace")), "partText",
                                  Q_RETURN_ARG(QString, shown), Q_ARG(QString, QStringLiteral("cardSummary")));
        return shown;
    };
    QTRY_COMPARE(cardSummary(), newSummary);

    // --- Status: double-click the badge, pick "In Progress" --------------------
    const QString before = siteIssue(key)[QStringLiteral("fields")][QStringLiteral("status")][QStringLiteral("name")].toString();
    // If the issue already started as "In Progress", the checks after the click would pass without
    // any transition.
    QCOMPARE(before, QStringLiteral("Selected for Development"));
    QVERIFY(click(item(QStringLiteral("statusBadge")), true));
    QTRY_VERIFY(controller->showStatusPopover());
    // Not loading alone could also hold before the request begins, so the list must have entries
    // too.
    QTRY_VERIFY_WITH_TIMEOUT(!detail->isLoadingTransitions() && !detail->availableTransitions().isEmpty(), 10000);
    QQuickItem *row = nullptr;
    // The lambda runs again on each poll and leaves the matching row in the outer variable, ready
    // for the click.
    QTRY_VERIFY([&] {
        auto *list = qobject_cast<QQuickItem *>(
            findByName(findByName(m_window->contentItem(), QStringLiteral("statusPopover")), QStringLiteral("pickerList")));
        if (!list || !list->isVisible())
            return false;
        // The rows are children of the list's contentItem, not of the list itself.
        for (QQuickItem *candidate : list->property("contentItem").value<QQuickItem *>()->childItems()) {
            if (candidate->property("text").toString() == QLatin1String("In Progress"))
                row = candidate;
        }
        return row != nullptr;
    }());
    QVERIFY(click(row));
    QTRY_COMPARE_WITH_TIMEOUT(
        siteIssue(key)[QStringLiteral("fields")][QStringLiteral("status")][QStringLiteral("name")].toString(),
        QStringLiteral("In Progress"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(detail->issue()->fields().status->name, QStringLiteral("In Progress"), 10000);
    QTRY_COMPARE(item(QStringLiteral("statusBadge"))->property("name").toString(), QStringLiteral("In Progress"));
    QVERIFY(!controller->showStatusPopover());
    QVERIFY2(detail->fieldEdits()->saveErrorText().isEmpty(), qPrintable(detail->fieldEdits()->saveErrorText()));

    // --- Comment: the composer's document, "Add Comment" ---------------------
    // Opening issues builds no editor page in the panel: the composer shows
    // its light stand-in until it is used (the page the app keeps warm
    // waits outside the panel).
    QVERIFY(item(QStringLiteral("commentPlaceholder")) && item(QStringLiteral("commentPlaceholder"))->isVisible());
    QVERIFY(!item(QStringLiteral("commentEditor")));
    QVERIFY(!findChildOfClass(item(QStringLiteral("issueContent")), "QQuickWebEngineView"));
    const QString commentText = QStringLiteral("Checked on a small window: fixed.");
    ADFDocument written;
    // Two runs, the second bold: the plain text check below joins them into one sentence, while
    // the document comparison also shows that the mark survives the trip to the site and back.
    written.content = {ADFNode::paragraph({ADFNode::text(QStringLiteral("Checked on a small window: ")),
                                           ADFNode::text(QStringLiteral("fixed."), {ADFMark::strong()})})};
    composer->commentContent()->setDocument(written); // what the editor writes
    const int commentsBefore = detail->commentThread()->commentCount();
    QVERIFY(click(item(QStringLiteral("addCommentButton"))));
    QTRY_COMPARE_WITH_TIMEOUT(detail->commentThread()->commentCount(), commentsBefore + 1, 10000);
    QVERIFY2(composer->commentError().isEmpty(), qPrintable(composer->commentError()));
    // After a successful post the composer holds no document.
    QCOMPARE(composer->commentDocument(), std::nullopt);
    const QJsonArray onSite = siteIssue(key)[QStringLiteral("fields")][QStringLiteral("comment")][QStringLiteral("comments")].toArray();
    // The earlier count came from the panel, so this also shows that panel and site agreed before
    // the post.
    QCOMPARE(onSite.size(), commentsBefore + 1);
    QCOMPARE(plainTextOf(onSite.last()[QStringLiteral("body")]), commentText);
    QVERIFY(detail->commentThread()->comments().last().body);
    QCOMPARE(detail->commentThread()->comments().last().body, std::optional(written));
    QTRY_VERIFY(item(QStringLiteral("commentsTitle"))->property("text").toString().contains(QString::number(commentsBefore + 1)));

    // --- Upload: a picture chosen for upload, "Upload 1 file" ----------------
    QImage picture(24, 16, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it is filled before saving.
    picture.fill(Qt::darkCyan);
    const QString path = m_dir.filePath(QStringLiteral("resize.png"));
    QVERIFY(picture.save(path));
    detail->pendingAttachmentsModel()->addFileUrls({QUrl::fromLocalFile(path)}); // what the file dialog hands over
    QTRY_COMPARE(detail->pendingAttachmentCount(), 1);
    // Emptied so that the requests examined at the end are those made from the upload on.
    m_sandbox.mediaHost()->clearRequestLog();
    QVERIFY(click(item(QStringLiteral("uploadButton"))));
    QTRY_VERIFY_WITH_TIMEOUT(detail->pendingAttachmentCount() == 0 && !detail->isUploadingAttachments(), 10000);
    const QJsonArray attachments = siteIssue(key)[QStringLiteral("fields")][QStringLiteral("attachment")].toArray();
    // Exactly one, which also means the issue had no attachment before.
    QCOMPARE(attachments.size(), 1);
    QCOMPARE(attachments.first()[QStringLiteral("filename")].toString(), QStringLiteral("resize.png"));
    QCOMPARE(attachments.first()[QStringLiteral("mimeType")].toString(), QStringLiteral("image/png"));
    QTRY_COMPARE_WITH_TIMEOUT(detail->attachments().size(), 1, 10000);
    QCOMPARE(detail->attachments().first().filename, QStringLiteral("resize.png"));
    QTRY_COMPARE(item(QStringLiteral("attachmentsTitle"))->property("text").toString(), QStringLiteral("Attachments (1)"));

    // The new tile's thumbnail comes from the media host, without the token.
    const QString thumbnail = attachments.first()[QStringLiteral("thumbnail")].toString();
    QVERIFY(!thumbnail.isEmpty());
    // Tiles appear and load some time after the attachment list changes, so all objects are
    // searched again on each poll for an image with this source that is ready.
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (QObject *object : allObjects(m_window->contentItem())) {
            auto *image = qobject_cast<AuthorizedImage *>(object);
            if (image && image->source() == thumbnail && image->status() == AuthorizedImage::Status::Ready)
                return true;
        }
        return false;
    }(), 10000);
    const QList<RecordedRequest> media = m_sandbox.mediaHost()->requestLog();
    QVERIFY(!media.isEmpty());
    // A token can travel in a header or in the query string, so both are checked.
    for (const RecordedRequest &request : media) {
        QVERIFY(!request.headers.contains("authorization"));
        QVERIFY(!request.rawQuery.contains(token.toUtf8()));
    }

    // Covers the app's start as well, since the handler went in before it; messages from the app's
    // destruction come after this check.
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
}

// The Q_OBJECT class is declared in this source file, so its moc output has to be included at the
// end.
TAVOLIN_WEBENGINE_TEST_MAIN(DetailSandboxFlowTest)
#include "tst_DetailSandboxFlow.moc"
