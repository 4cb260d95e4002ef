// The comment composer belongs to its issue, in the real window signed in to
// the sandbox: a comment typed on one issue is neither shown in nor posted
// from another issue's panel; a post still running when the user opens
// another card lands on its own issue and leaves the card shown alone. And
// comments that failed to load are read again when the issue is opened
// again or the board is refreshed. Fails on any QML warning.
#include "support/EditorPages.h"
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppState.h"
#include "board/BoardViewModel.h"
#include "detail/CommentComposer.h"
#include "detail/IssueDetailController.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"
#include "richtext/ADFDocumentBinding.h"
#include "richtext/TipTapCoordinator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace composerwindow {

// How many of the site's comments on `key` hold `text`.
int commentsOnSiteWith(SignedInApp &signedIn, const QString &key, const QString &text)
{
    const QJsonArray comments = signedIn.sandbox.site(signedIn.sandbox.cloudId())
                                    ->issueJson(key)[QStringLiteral("fields")][QStringLiteral("comment")]
                                                    [QStringLiteral("comments")]
                                    .toArray();
    return int(std::count_if(comments.cbegin(), comments.cend(), [&](const QJsonValue &comment) {
        return QString::fromUtf8(QJsonDocument(comment[QStringLiteral("body")].toObject()).toJson()).contains(text);
    }));
}

CommentComposer *panelComposer(QQuickWindow *window)
{
    for (QObject *object : allObjects(window->contentItem())) {
        if (auto *controller = qobject_cast<IssueDetailController *>(object))
            return controller->viewModel() ? controller->viewModel()->commentThread()->composer() : nullptr;
    }
    return nullptr;
}

// The composer's live page, the editor built and given the keyboard.
TipTapCoordinator *focusedComposer(QQuickWindow *window)
{
    QQuickItem *editor = visibleItem(window->contentItem(), QStringLiteral("commentEditor"));
    if (!editor) {
        QQuickItem *placeholder = nullptr;
        [&] { QTRY_VERIFY((placeholder = visibleItem(window->contentItem(), QStringLiteral("commentPlaceholder")))); }();
        if (!placeholder)
            return nullptr;
        scrollIntoView(placeholder);
        click(placeholder);
        if (!QTest::qWaitFor([&] { return (editor = visibleItem(window->contentItem(), QStringLiteral("commentEditor"))); },
                             loadTimeoutMs))
            return nullptr;
    } else {
        scrollIntoView(editor);
        click(editor);
    }
    auto *coordinator = editor->property("coordinator").value<TipTapCoordinator *>();
    if (!coordinator
        || !QTest::qWaitFor([&] { return coordinator->isReady() && coordinator->navigationComplete(); }, loadTimeoutMs)
        || !QTest::qWaitFor([&] { return pageHasTheKeyboard(editor); }, loadTimeoutMs))
        return nullptr;
    return coordinator;
}

// Types into the composer of the issue shown, as a user does, and waits
// until the composer holds what was typed.
void typeComment(QQuickWindow *window, const QString &text)
{
    QVERIFY(focusedComposer(window));
    typeText(window, text);
    CommentComposer *composer = panelComposer(window);
    QVERIFY(composer);
    QTRY_VERIFY_WITH_TIMEOUT(composer->commentContent()->plainText().trimmed().endsWith(text), loadTimeoutMs);
}

// The plain text the composer's page shows.
QString composerPageText(QQuickWindow *window)
{
    QQuickItem *editor = visibleItem(window->contentItem(), QStringLiteral("commentEditor"));
    auto *coordinator = editor ? editor->property("coordinator").value<TipTapCoordinator *>() : nullptr;
    if (!coordinator)
        return QStringLiteral("<no editor>");
    std::optional<TipTapCoordinator::Read> read;
    coordinator->getADFContent([&](TipTapCoordinator::Read r) { read = r; });
    if (!QTest::qWaitFor([&] { return read.has_value(); }, loadTimeoutMs))
        return QStringLiteral("<no answer>");
    return read->document ? read->document->plainText().trimmed() : QString();
}

// Watches the log for lines that start with `prefix` (what the app logs
// when a post has come back), passing every message on.
class LogWatch
{
public:
    explicit LogWatch(const QString &prefix) : m_prefix(prefix)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogWatch::handle);
    }
    ~LogWatch()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogWatch(const LogWatch &) = delete;
    LogWatch &operator=(const LogWatch &) = delete;

    // A watched line holds `text`.
    bool contains(const QString &text) const
    {
        const QMutexLocker lock(&m_mutex);
        return std::any_of(m_lines.cbegin(), m_lines.cend(), [&](const QString &line) { return line.contains(text); });
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogWatch *watch = s_current;
        if (!watch)
            return;
        if (message.startsWith(watch->m_prefix)) {
            const QMutexLocker lock(&watch->m_mutex);
            watch->m_lines.append(message);
        }
        if (watch->m_previous)
            watch->m_previous(type, context, message);
    }

    static inline LogWatch *s_current = nullptr;
    QString m_prefix;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

QQuickItem *addCommentButton(QQuickWindow *window)
{
    QQuickItem *button = visibleItem(window->contentItem(), QStringLiteral("addCommentButton"));
    if (button)
        scrollIntoView(button);
    return button;
}

} // namespace composerwindow

class CommentComposerInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Typed on HBR-31, then HBR-26's card: HBR-26 shows an empty composer
    // and "Add Comment" posts nothing there; back on HBR-31 the comment is
    // waiting, and posting it puts it on HBR-31.
    void aCommentIsPostedOnTheIssueItWasTypedOn()
    {
        using namespace composerwindow;
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        const QString written = QStringLiteral("Needs the new certificate");

        openCardWithComments(signedIn, QStringLiteral("HBR-31"));
        typeComment(window, written);
        if (QTest::currentTestFailed())
            return;

        openCardWithComments(signedIn, QStringLiteral("HBR-26"));
        CommentComposer *composer = panelComposer(window);
        QTRY_COMPARE_WITH_TIMEOUT(composerPageText(window), QString(), loadTimeoutMs);
        QCOMPARE(composer->commentContent()->plainText(), QString());
        QQuickItem *post = addCommentButton(window);
        QVERIFY(post);
        QVERIFY(!post->isEnabled());
        click(post);

        openCardWithComments(signedIn, QStringLiteral("HBR-31"));
        QTRY_COMPARE_WITH_TIMEOUT(composerPageText(window), written, loadTimeoutMs);
        post = addCommentButton(window);
        QVERIFY(post);
        QTRY_VERIFY(post->isEnabled());
        click(post);
        QTRY_COMPARE_WITH_TIMEOUT(commentsOnSiteWith(signedIn, QStringLiteral("HBR-31"), written), 1, loadTimeoutMs);
        QCOMPARE(commentsOnSiteWith(signedIn, QStringLiteral("HBR-26"), written), 0);
        QTRY_COMPARE_WITH_TIMEOUT(composerPageText(window), QString(), loadTimeoutMs);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // HBR-26 holds a draft; on HBR-31 a comment is posted and, while the
    // site holds back its answer, the user opens HBR-26 again: its composer
    // shows its own draft, which the post's end leaves alone; the comment is
    // on HBR-31, whose composer is empty when it is opened again.
    void aPostStillRunningEndsOnItsOwnIssue()
    {
        using namespace composerwindow;
        QmlWarningRecorder qml;
        LogWatch log(QStringLiteral("Added comment"));
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        const QString kept = QStringLiteral("Draft for later");
        const QString sent = QStringLiteral("Rolled back on staging");

        openCardWithComments(signedIn, QStringLiteral("HBR-26"));
        typeComment(window, kept);
        openCardWithComments(signedIn, QStringLiteral("HBR-31"));
        typeComment(window, sent);
        if (QTest::currentTestFailed())
            return;
        signedIn.addFault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/HBR-31/comment=hold*1"));
        QQuickItem *post = addCommentButton(window);
        QVERIFY(post);
        QTRY_VERIFY(post->isEnabled());
        click(post);
        CommentComposer *composer = panelComposer(window);
        QTRY_VERIFY(composer->isSubmittingComment());

        openCardWithComments(signedIn, QStringLiteral("HBR-26"));
        QVERIFY(!composer->isSubmittingComment());
        QTRY_COMPARE_WITH_TIMEOUT(composerPageText(window), kept, loadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(commentsOnSiteWith(signedIn, QStringLiteral("HBR-31"), sent), 1, loadTimeoutMs);
        QVERIFY(!log.contains(QStringLiteral("to HBR-31")));
        signedIn.sandbox.releaseHeldReplies();
        // The site's answer has come back: HBR-26's composer is as it was.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("to HBR-31")), loadTimeoutMs);
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        QCOMPARE(composer->commentContent()->plainText().trimmed(), kept);
        QCOMPARE(composerPageText(window), kept);
        QCOMPARE(composer->commentError(), QString());
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("commentError")));
        QCOMPARE(commentsOnSiteWith(signedIn, QStringLiteral("HBR-26"), sent), 0);
        QCOMPARE(commentsOnSiteWith(signedIn, QStringLiteral("HBR-26"), kept), 0);
        QCOMPARE(detail->error(), std::nullopt);

        openCardWithComments(signedIn, QStringLiteral("HBR-31"));
        QTRY_COMPARE_WITH_TIMEOUT(composerPageText(window), QString(), loadTimeoutMs);
        QVERIFY(!composer->isSubmittingComment());
        QCOMPARE(composer->commentError(), QString());
        QVERIFY(std::any_of(detail->commentThread()->comments().cbegin(), detail->commentThread()->comments().cend(), [&](const JiraComment &comment) {
            return comment.body && comment.body->plainText().contains(sent);
        }));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Comments that failed to load: opening the issue again (after closing
    // the panel) reads them again, and so does Ctrl+R.
    void commentsThatFailedToLoadAreReadAgain()
    {
        using namespace composerwindow;
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        const auto shownTitle = [window] {
            QQuickItem *title = visibleItem(window->contentItem(), QStringLiteral("commentsTitle"));
            return title ? title->property("text").toString() : QString();
        };

        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/api/3/issue/HBR-26/comment=403*1"));
        openCardWithComments(signedIn, QStringLiteral("HBR-26"));
        QCOMPARE(detail->commentThread()->commentCount(), 0);
        QQuickItem *close = visibleItem(window->contentItem(), QStringLiteral("closeButton"));
        QVERIFY(close);
        click(close);
        QTRY_COMPARE(signedIn.app->appState()->mainViewModel()->board()->selectedIssueKey(), QString());
        openCardWithComments(signedIn, QStringLiteral("HBR-26"));
        QTRY_COMPARE_WITH_TIMEOUT(detail->commentThread()->commentCount(), 1, loadTimeoutMs);
        QTRY_COMPARE(shownTitle(), QStringLiteral("Comments (1)"));

        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/api/3/issue/HBR-31/comment=403*1"));
        openCardWithComments(signedIn, QStringLiteral("HBR-31"));
        QCOMPARE(detail->commentThread()->commentCount(), 0);
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(detail->commentThread()->commentCount(), 3, loadTimeoutMs);
        QTRY_COMPARE(shownTitle(), QStringLiteral("Comments (3)"));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A post that fails says so beside Add Comment: the button stays where
    // it was, whole in the window, under the pointer for the next click,
    // with the panel scrolled to its foot.
    void aFailedPostLeavesAddCommentInPlace()
    {
        using namespace composerwindow;
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        openCardWithComments(signedIn, QStringLiteral("HBR-31"));
        if (QTest::currentTestFailed())
            return;
        typeComment(window, QStringLiteral("Refused note"));
        if (QTest::currentTestFailed())
            return;
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = addCommentButton(window)) && button->isEnabled());
        settleIntoView(button);
        const QRectF before = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        QVERIFY2(before.bottom() > window->height() - 40,
                 qPrintable(QStringLiteral("Add Comment ends at %1 of %2").arg(before.bottom()).arg(window->height())));
        signedIn.addFault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/HBR-31/comment=400*1"));
        click(button);
        QQuickItem *error = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((error = visibleItem(window->contentItem(), QStringLiteral("commentError"))),
                                 loadTimeoutMs);
        QVERIFY(!error->property("text").toString().isEmpty());
        QTRY_VERIFY(button->isEnabled());
        const QRectF after = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        QCOMPARE(after, before);
        QVERIFY(QRectF(0, 0, window->width(), window->height()).contains(after));
        // The error line itself starts in view, beside the button.
        const QRectF line = error->mapRectToScene(QRectF(0, 0, error->width(), error->height()));
        QVERIFY2(line.top() < window->height() && line.right() <= after.left(),
                 qPrintable(QStringLiteral("error line at %1,%2").arg(line.x()).arg(line.y())));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(CommentComposerInWindowTest)
#include "tst_CommentComposerInWindow.moc"
