// The rich-text editors of the real window driven as a user drives them:
// clicks into the editor's box (anywhere in it, not only on a line of text)
// and keys, never calls into the models. An empty editor shows its
// placeholder, an editor the user opens has the keyboard, and both stay so
// after posts, cancels and pages handed from one editor to the next. Fails
// on any QML warning.
#include "support/EditorPages.h"
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "detail/CommentComposer.h"
#include "detail/IssueDetailController.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"
#include "richtext/ADFDocumentBinding.h"
#include "richtext/TipTapCoordinator.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// A left click at a point of `item` given as fractions of its size.
void clickInside(QQuickItem *item, qreal fx, qreal fy)
{
    QVERIFY(item);
    const QPointF at = item->mapToScene(QPointF(item->width() * fx, item->height() * fy));
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
}

void doubleClickInside(QQuickItem *item, qreal fx, qreal fy)
{
    QVERIFY(item);
    const QPoint at = item->mapToScene(QPointF(item->width() * fx, item->height() * fy)).toPoint();
    QTest::mouseDClick(item->window(), Qt::LeftButton, Qt::NoModifier, at);
}

// The placeholder the page draws over its empty text, or "" when none shows.
QString shownPlaceholder(QQuickItem *editor)
{
    const QString drawn = pageValue(editor, QStringLiteral(
        "(function () { var e = document.querySelector('.ProseMirror > .is-empty');"
        " if (!e) return ''; var c = getComputedStyle(e, '::before').content;"
        " return c === 'none' ? '' : c.replace(/^\"|\"$/g, ''); })()"));
    return drawn;
}

// The shown editor view called `objectName` in `window`, once its page shows
// its document.
QQuickItem *shownEditor(QQuickWindow *window, const QString &objectName)
{
    QQuickItem *editor = nullptr;
    if (!QTest::qWaitFor([&] { return (editor = visibleItem(window->contentItem(), objectName)); }, loadTimeoutMs))
        return nullptr;
    if (!QTest::qWaitFor([&] { return editor->property("documentShown").toBool(); }, loadTimeoutMs))
        return nullptr;
    return editor;
}

CommentComposer *editorCommentComposer(QQuickWindow *window)
{
    auto *controller = firstObjectOf<IssueDetailController>(window->contentItem());
    return controller && controller->viewModel() ? controller->viewModel()->commentThread()->composer() : nullptr;
}

QString plainText(const std::optional<ADFDocument> &document)
{
    return document ? document->plainText() : QString();
}

// Requests the app sent to the site whose method and path end match.
QList<QJsonObject> sentBodies(SignedInApp &signedIn, const QByteArray &method, const QString &pathEnd)
{
    QList<QJsonObject> bodies;
    for (const RecordedRequest &request : signedIn.sandbox.requestLog()) {
        if (request.method == method && request.path.endsWith(pathEnd))
            bodies.append(QJsonDocument::fromJson(request.body).object());
    }
    return bodies;
}

// Empties an issue's description on the site, as another user might.
bool clearDescriptionOnSite(SignedInApp &signedIn, const QString &key)
{
    QNetworkAccessManager network;
    QUrl url = signedIn.sandbox.baseUrl();
    url.setPath(QStringLiteral("/ex/jira/") + signedIn.sandbox.cloudId() + QStringLiteral("/rest/api/3/issue/") + key);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + signedIn.sandbox.issueAccessToken().toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("fields"),
                                                       QJsonObject{{QStringLiteral("description"), QJsonValue::Null}}}})
                                .toJson(QJsonDocument::Compact);
    QNetworkReply *reply = network.put(request, body);
    // An answer that never comes reads as a failed change (status 0).
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        reply->abort();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    signedIn.sandbox.clearRequestLog();
    return status / 100 == 2;
}

} // namespace

class EditorsByInputTest : public QObject
{
    Q_OBJECT

    void openIssue(SignedInApp &signedIn, const QString &key)
    {
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        hub->selectIssue(key);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == key && !hub->detail()->isLoadingIssue()
                                     && !hub->detail()->commentThread()->isLoadingComments(),
                                 loadTimeoutMs);
    }

private slots:
    // New Issue: a click low in the empty description box, under its
    // placeholder, and typing; Create sends the typed description.
    void theCreateSheetTakesADescription()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        QQuickWindow *sheet = nullptr;
        openCreateSheet(window, QStringLiteral("Typed by hand"), &sheet);
        if (QTest::currentTestFailed())
            return;

        QQuickItem *editor = shownEditor(sheet, QStringLiteral("descriptionEditor"));
        QVERIFY(editor);
        QTRY_COMPARE(shownPlaceholder(editor), QStringLiteral("Enter description..."));
        settleIntoView(editor);
        clickInside(editor, 0.5, 0.8);
        QTRY_VERIFY_WITH_TIMEOUT(pageHasTheKeyboard(editor), loadTimeoutMs);
        typeText(sheet, QStringLiteral("steps to see it"));
        QTRY_COMPARE(shownPlaceholder(editor), QString());

        QQuickItem *create = visibleItem(sheet->contentItem(), QStringLiteral("createButton"));
        QVERIFY(create);
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), loadTimeoutMs);
        click(create);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowTitled(QStringLiteral("Create Issue")), loadTimeoutMs);
        const QList<QJsonObject> sent = sentBodies(signedIn, "POST", QStringLiteral("/rest/api/3/issue"));
        QCOMPARE(sent.size(), 1);
        const QJsonObject fields = sent.first().value(QLatin1String("fields")).toObject();
        QCOMPARE(fields.value(QLatin1String("summary")).toString(), QStringLiteral("Typed by hand"));
        QVERIFY2(QJsonDocument(fields.value(QLatin1String("description")).toObject()).toJson().contains("steps to see it"),
                 QJsonDocument(fields).toJson());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The comment box after a post and after a cancelled reply: empty, with
    // its placeholder, and a click low in the box takes the next comment.
    void theCommentBoxTakesTextAfterPostsAndCancels()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        openIssue(signedIn, QStringLiteral("HBR-4"));
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        CommentComposer *composer = editorCommentComposer(window);
        QVERIFY(composer);

        QQuickItem *standIn = visibleItem(window->contentItem(), QStringLiteral("commentPlaceholder"));
        QVERIFY(standIn);
        settleIntoView(standIn);
        click(standIn);
        QQuickItem *editor = shownEditor(window, QStringLiteral("commentEditor"));
        QVERIFY(editor);
        QTRY_COMPARE(shownPlaceholder(editor), QStringLiteral("Write a comment..."));
        // The composer opened by the click has the keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(pageHasTheKeyboard(editor), loadTimeoutMs);
        typeText(window, QStringLiteral("first"));
        QTRY_COMPARE_WITH_TIMEOUT(plainText(composer->commentDocument()), QStringLiteral("first"), loadTimeoutMs);
        int comments = detail->commentThread()->commentCount();
        QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(detail->commentThread()->commentCount(), comments + 1, loadTimeoutMs);
        QTRY_COMPARE(shownPlaceholder(editor), QStringLiteral("Write a comment..."));

        // After the post: a click low in the box, away from the first line.
        settleIntoView(editor);
        clickInside(editor, 0.7, 0.85);
        QTRY_VERIFY_WITH_TIMEOUT(pageHasTheKeyboard(editor), loadTimeoutMs);
        typeText(window, QStringLiteral("second"));
        QTRY_COMPARE_WITH_TIMEOUT(plainText(composer->commentDocument()), QStringLiteral("second"), loadTimeoutMs);
        QCOMPARE(shownPlaceholder(editor), QString());
        // Posted with the button: the box comes back for the next one.
        QQuickItem *add = visibleItem(window->contentItem(), QStringLiteral("addCommentButton"));
        QVERIFY(add);
        // The window is 800 high: the button under the box is scrolled in.
        settleIntoView(add);
        QVERIFY(add->mapToScene(QPointF(0, add->height())).y() <= window->height());
        comments = detail->commentThread()->commentCount();
        click(add);
        QTRY_COMPARE_WITH_TIMEOUT(detail->commentThread()->commentCount(), comments + 1, loadTimeoutMs);
        QTRY_COMPARE(shownPlaceholder(editor), QStringLiteral("Write a comment..."));
        settleIntoView(editor);
        clickInside(editor, 0.3, 0.6);
        QTRY_VERIFY_WITH_TIMEOUT(pageHasTheKeyboard(editor), loadTimeoutMs);
        typeText(window, QStringLiteral("third"));
        QTRY_COMPARE_WITH_TIMEOUT(plainText(composer->commentDocument()), QStringLiteral("third"), loadTimeoutMs);

        // Every text deleted: the placeholder again, and the box still types.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        QTRY_COMPARE_WITH_TIMEOUT(composer->commentDocument(), std::nullopt, loadTimeoutMs);
        QTRY_COMPARE(shownPlaceholder(editor), QStringLiteral("Write a comment..."));

        // A reply started and cancelled: the quote goes, the box stays usable.
        auto *rows = qobject_cast<QQuickItem *>(findByName(window->contentItem(), QStringLiteral("commentRows")));
        QVERIFY(rows);
        QQuickItem *firstRow = nullptr;
        QVERIFY(QMetaObject::invokeMethod(rows, "itemAt", Q_RETURN_ARG(QQuickItem *, firstRow), Q_ARG(int, 0)));
        auto *reply = qobject_cast<QQuickItem *>(findByName(firstRow, QStringLiteral("replyButton")));
        QVERIFY(reply);
        settleIntoView(reply);
        click(reply);
        QTRY_VERIFY_WITH_TIMEOUT(composer->isReplying() && composer->commentDocument(), loadTimeoutMs);
        QQuickItem *cancel = nullptr;
        QTRY_VERIFY((cancel = visibleItem(window->contentItem(), QStringLiteral("cancelReplyButton"))));
        settleIntoView(cancel);
        click(cancel);
        QTRY_VERIFY(!composer->isReplying());
        QTRY_COMPARE_WITH_TIMEOUT(composer->commentDocument(), std::nullopt, loadTimeoutMs);
        QTRY_COMPARE(shownPlaceholder(editor), QStringLiteral("Write a comment..."));
        settleIntoView(editor);
        clickInside(editor, 0.5, 0.9);
        QTRY_VERIFY_WITH_TIMEOUT(pageHasTheKeyboard(editor), loadTimeoutMs);
        typeText(window, QStringLiteral("fourth"));
        QTRY_COMPARE_WITH_TIMEOUT(plainText(composer->commentDocument()), QStringLiteral("fourth"), loadTimeoutMs);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // An issue without a description: the pencil opens an editor with the
    // placeholder that has the keyboard at once; a double-click opens one
    // that still has it two seconds later; the typed text is saved. On the
    // page handed back and taken again, Ctrl+K keeps the selected text.
    void theDescriptionEditorHasTheKeyboardWhenOpened()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QVERIFY(clearDescriptionOnSite(signedIn, QStringLiteral("HBR-7")));
        QQuickWindow *window = signedIn.app->mainWindow();
        openIssue(signedIn, QStringLiteral("HBR-7"));
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();

        QQuickItem *pencil = nullptr;
        QTRY_VERIFY((pencil = visibleItem(window->contentItem(), QStringLiteral("editDescriptionButton"))));
        settleIntoView(pencil);
        click(pencil);
        QQuickItem *editor = shownEditor(window, QStringLiteral("descriptionEditor"));
        QVERIFY(editor);
        QTRY_COMPARE(shownPlaceholder(editor), QStringLiteral("Enter description..."));
        // Keys typed at once, without a click into the page.
        typeText(window, QStringLiteral("at once"));
        QTRY_COMPARE_WITH_TIMEOUT(plainText(detail->fieldEdits()->descriptionDraft()->document()), QStringLiteral("at once"),
                                  loadTimeoutMs);
        QQuickItem *cancel = visibleItemWithText(window->contentItem(), QStringLiteral("Cancel"));
        QVERIFY(cancel);
        click(cancel);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("descriptionEditor")));

        // Double-click on the read view ("No description"); keys once the
        // editor's page has the keyboard.
        QQuickItem *area = nullptr;
        QTRY_VERIFY((area = visibleItem(window->contentItem(), QStringLiteral("descriptionRead"))));
        settleIntoView(area);
        doubleClickInside(area, 0.5, 0.5);
        editor = shownEditor(window, QStringLiteral("descriptionEditor"));
        QVERIFY(editor);
        QTRY_VERIFY_WITH_TIMEOUT(pageHasTheKeyboard(editor), loadTimeoutMs);
        typeText(window, QStringLiteral("later"));
        QTRY_VERIFY_WITH_TIMEOUT(plainText(detail->fieldEdits()->descriptionDraft()->document()).endsWith(QLatin1String("later")),
                                 loadTimeoutMs);

        // Ctrl+K on the selected text changes nothing.
        const std::optional<ADFDocument> before = detail->fieldEdits()->descriptionDraft()->document();
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        QTest::qWait(500); // no change comes: a link dialog or an edit would have shown by now
        QCOMPARE(detail->fieldEdits()->descriptionDraft()->document(), before);
        // A click low in the box puts the caret back into the text.
        clickInside(editor, 0.5, 0.9);
        QTRY_VERIFY_WITH_TIMEOUT(pageHasTheKeyboard(editor), loadTimeoutMs);
        typeText(window, QStringLiteral(" too"));
        QTRY_VERIFY_WITH_TIMEOUT(plainText(detail->fieldEdits()->descriptionDraft()->document()).endsWith(QLatin1String("later too")),
                                 loadTimeoutMs);

        QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(detail->fieldEdits()->editingFieldName().isEmpty() && !detail->fieldEdits()->isSaving(), loadTimeoutMs);
        const QList<QJsonObject> sent = sentBodies(signedIn, "PUT", QStringLiteral("/rest/api/3/issue/HBR-7"));
        QCOMPARE(sent.size(), 1);
        const QByteArray description = QJsonDocument(sent.first()[QLatin1String("fields")][QLatin1String("description")]
                                                         .toObject())
                                           .toJson();
        QVERIFY2(description.contains("later too") && !description.contains("at once"), description);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Story points: a double-click opens the field with the keyboard in it;
    // "2.5" and Return save it to the site.
    void storyPointsAreTypedAfterADoubleClick()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")},
                                {QString::fromLatin1(CardFieldDescriptions::of(CardField::StoryPoints).preferenceKey), true}}));
        QVERIFY(QTest::qWaitForWindowExposed(signedIn.app->mainWindow()));
        QTRY_VERIFY_WITH_TIMEOUT(signedIn.app->appState()->mainViewModel()
                                     && signedIn.app->appState()->mainViewModel()->board()->totalIssueCount() > 0,
                                 loadTimeoutMs);
        QQuickWindow *window = signedIn.app->mainWindow();
        openIssue(signedIn, QStringLiteral("HBR-4"));
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();

        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = visibleItem(window->contentItem(), QStringLiteral("storyPointsField"))));
        auto *readTap = qobject_cast<QObject *>(findByName(field, QStringLiteral("readTap")));
        QVERIFY(readTap);
        auto *readArea = qobject_cast<QQuickItem *>(readTap->parent());
        QVERIFY(readArea);
        settleIntoView(readArea);
        doubleClickInside(readArea, 0.1, 0.5);
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("storyPointsEditor")));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        typeText(window, QStringLiteral("2.5"));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(detail->fieldEdits()->editingFieldName().isEmpty() && !detail->fieldEdits()->isSaving(), loadTimeoutMs);
        const QList<QJsonObject> sent = sentBodies(signedIn, "PUT", QStringLiteral("/rest/api/3/issue/HBR-4"));
        QCOMPARE(sent.size(), 1);
        const QJsonObject fields = sent.first().value(QLatin1String("fields")).toObject();
        QVERIFY2(std::any_of(fields.constBegin(), fields.constEnd(), [](const QJsonValue &value) { return value.toDouble() == 2.5; }),
                 QJsonDocument(fields).toJson());
        // The site holds it, and the row shows it as the site holds it.
        const QJsonObject onSite = signedIn.sandbox.site(signedIn.sandbox.cloudId())->issueJson(QStringLiteral("HBR-4"));
        QCOMPARE(onSite[QLatin1String("fields")][QLatin1String("customfield_10016")].toDouble(), 2.5);
        QTRY_VERIFY(visibleItemWithText(field, QStringLiteral("2.5")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(EditorsByInputTest)
#include "tst_EditorsByInput.moc"
