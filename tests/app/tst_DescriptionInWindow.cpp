// The description and comment bodies in the real window, signed in to the
// sandbox and driven with real input: rich text Jira sent that cannot be read
// here is shown as kept, never as empty, and is never written over by a save
// the user did not type.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppState.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextCursor>
#include <QScopeGuard>
#include <QQuickWindow>
#include <QTest>

namespace descriptionwindow {

// Opens `key` from its card on the HBR board.
void openCard(SignedInApp &signedIn, const QString &key)
{
    QQuickWindow *window = signedIn.app->mainWindow();
    IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)));
    scrollIntoView(card);
    click(card);
    QTRY_VERIFY_WITH_TIMEOUT(detail->issueKey() == key && detail->hasIssue() && !detail->isLoadingIssue(),
                             loadTimeoutMs);
}

// The requests that changed `key` on the site.
int writesTo(SignedInApp &signedIn, const QString &key)
{
    int writes = 0;
    for (const RecordedRequest &request : signedIn.sandbox.requestLog()) {
        if (request.method == "PUT" && request.path.endsWith(QStringLiteral("/issue/") + key))
            ++writes;
    }
    return writes;
}

// Receives the addresses handed to the system.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// The shown text view of the description that holds `needle`.
QQuickItem *descriptionText(QQuickWindow *window, const QString &needle)
{
    QQuickItem *description = visibleItem(window->contentItem(), QStringLiteral("descriptionRead"));
    if (!description)
        return nullptr;
    for (QObject *object : allObjects(description)) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item && item->objectName() == QLatin1String("adfText") && item->isVisible()
            && item->property("text").toString().contains(needle))
            return item;
    }
    return nullptr;
}

// Where the character `offset` after the start of `needle` sits in the window.
QPoint pointInText(QQuickItem *edit, const QString &needle, int offset)
{
    const int position = int(edit->property("text").toString().indexOf(needle)) + offset;
    QRectF rect;
    QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, position));
    return edit->mapToScene(QPointF(rect.x() + 1, rect.center().y())).toPoint();
}

// Whether the tile shows its downloaded picture.
bool pictureShown(QQuickItem *tile)
{
    for (QObject *object : allObjects(tile)) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item && item->inherits("ADFImageItem") && item->isVisible())
            return true;
    }
    return false;
}

} // namespace descriptionwindow

class DescriptionInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void unreadableRichTextIsKept()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        signedIn.sandbox.applyTextStress(JiraSite::TextStress::UnreadableDocuments);
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        JiraSite *site = signedIn.sandbox.site(signedIn.sandbox.cloudId());
        const QJsonObject deepOnSite = site->issueJson(QStringLiteral("HBR-2"));

        // A description nested 500 levels deep: said to be kept, with its text.
        descriptionwindow::openCard(signedIn, QStringLiteral("HBR-2"));
        QQuickItem *note = nullptr;
        QTRY_VERIFY((note = visibleItem(window->contentItem(), QStringLiteral("descriptionUnreadableNote"))));
        QCOMPARE(note->property("text").toString(),
                 QStringLiteral("This description can't be shown here and is kept as it is on Jira."));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("adfNoDescription")));
        QQuickItem *text = visibleItem(window->contentItem(), QStringLiteral("descriptionUnreadableText"));
        QVERIFY(text);
        QVERIFY(text->property("text").toString().contains(QStringLiteral("needs a migration test")));

        // The pencil asks first; "Cancel" leaves it alone.
        QQuickItem *pencil = visibleItem(window->contentItem(), QStringLiteral("editDescriptionButton"));
        QVERIFY(pencil);
        click(pencil);
        QQuickItem *cancel = nullptr;
        QTRY_VERIFY((cancel = visibleItem(window->contentItem(), QStringLiteral("cancelPlainTextEditButton"))));
        click(cancel);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("cancelPlainTextEditButton")));
        QCOMPARE(detail->fieldEdits()->editingFieldName(), QString());

        // Agreed to: the editor starts from the text; "Save" with nothing
        // typed sends nothing and leaves the site's description as it was.
        click(pencil);
        QQuickItem *confirm = nullptr;
        QTRY_VERIFY((confirm = visibleItem(window->contentItem(), QStringLiteral("confirmPlainTextEditButton"))));
        click(confirm);
        QTRY_COMPARE(detail->fieldEdits()->editingFieldName(), QStringLiteral("description"));
        QVERIFY(detail->fieldEdits()->draftDescriptionText().contains(QStringLiteral("needs a migration test")));
        QQuickItem *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = visibleItem(window->contentItem(), QStringLiteral("descriptionEditor"))),
                                 loadTimeoutMs);
        // The editor's page shows the text it started from.
        QTRY_VERIFY_WITH_TIMEOUT(editor->property("documentShown").toBool(), loadTimeoutMs);
        QQuickItem *save = visibleItem(window->contentItem(), QStringLiteral("saveDescriptionButton"));
        QVERIFY(save);
        click(save);
        QTRY_COMPARE(detail->fieldEdits()->editingFieldName(), QString());
        QTest::qWait(500); // a write the save sent would have reached the site by now
        QCOMPARE(descriptionwindow::writesTo(signedIn, QStringLiteral("HBR-2")), 0);
        QCOMPARE(site->issueJson(QStringLiteral("HBR-2")), deepOnSite);
        QVERIFY(visibleItem(window->contentItem(), QStringLiteral("descriptionUnreadableNote")));

        // A comment with one malformed node: said to be kept, with its text,
        // not shown as an empty comment.
        descriptionwindow::openCard(signedIn, QStringLiteral("HBR-3"));
        QQuickItem *commentNote = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (commentNote = visibleItem(window->contentItem(), QStringLiteral("commentUnreadableNote"))), loadTimeoutMs);
        QCOMPARE(commentNote->property("text").toString(),
                 QStringLiteral("This comment can't be shown here and is kept as it is on Jira."));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("commentEmpty")));
        QQuickItem *commentText = visibleItem(window->contentItem(), QStringLiteral("commentUnreadableText"));
        QVERIFY(commentText);
        QVERIFY(!commentText->property("text").toString().isEmpty());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // HBR-8: "See the runbook for details." with "the runbook" a link.
    void descriptionLinksOpenAndTextSelects()
    {
        QmlWarningRecorder qml;
        descriptionwindow::UrlRecorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        // Its card lies below the board's fold: opened from the board's model.
        signedIn.app->appState()->mainViewModel()->selectIssue(QStringLiteral("HBR-8"));
        QTRY_VERIFY_WITH_TIMEOUT(detail->issueKey() == QLatin1String("HBR-8") && detail->hasIssue()
                                     && !detail->isLoadingIssue(),
                                 loadTimeoutMs);
        QQuickItem *text = nullptr;
        QTRY_VERIFY((text = descriptionwindow::descriptionText(window, QStringLiteral("the runbook"))));
        settleIntoView(text);

        // One click on the link opens it; the panel stays as it was.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          descriptionwindow::pointInText(text, QStringLiteral("the runbook"), 4));
        QTRY_COMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/runbook"))});
        QTest::qWait(500); // longer than a double click
        QCOMPARE(detail->fieldEdits()->editingFieldName(), QString());

        // A drag selects the text, and the keyboard copies it.
        const QPoint from = descriptionwindow::pointInText(text, QStringLiteral("See "), 0);
        const QPoint to = descriptionwindow::pointInText(text, QStringLiteral(" for details"), 0);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(window, from + (to - from) * step / 8);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
        QTRY_COMPARE(text->property("selectedText").toString(), QStringLiteral("See the runbook"));
        QCOMPARE(recorder.opened.size(), 1); // the drag ended on no link
        QTest::keySequence(window, QKeySequence::Copy);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("See the runbook"));
        QCOMPARE(detail->fieldEdits()->editingFieldName(), QString());

        // A double click on the link opens it again and edits nothing.
        QTest::qWait(500); // longer than a double click: the drag's release starts none
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
                           descriptionwindow::pointInText(text, QStringLiteral("the runbook"), 4));
        QTest::qWait(500); // an editor the double click opened would have come by now
        QCOMPARE(detail->fieldEdits()->editingFieldName(), QString());

        // A double click on the text, away from the link, edits.
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
                           descriptionwindow::pointInText(text, QStringLiteral("details"), 2));
        QTRY_COMPARE(detail->fieldEdits()->editingFieldName(), QStringLiteral("description"));
        QQuickItem *cancel = nullptr;
        QTRY_VERIFY((cancel = visibleItemWithText(window->contentItem(), QStringLiteral("Cancel"), "QQuickButton")));
        click(cancel);
        QTRY_COMPARE(detail->fieldEdits()->editingFieldName(), QString());

        // So does one on the section's title.
        QQuickItem *title = visibleItemWithText(window->contentItem(), QStringLiteral("Description"), "QQuickLabel");
        QVERIFY(title);
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
                           title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint());
        QTRY_COMPARE(detail->fieldEdits()->editingFieldName(), QStringLiteral("description"));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // HBR-8's description, given hostile links: a mail link goes to the
    // mail program with its address, subject and body only; a web address
    // with a user part before its host is not opened, and the panel says
    // why where it was clicked; links that never open are plain text.
    void hostileLinksAreHandedOverSafelyOrDrawnAsText()
    {
        QmlWarningRecorder qml;
        descriptionwindow::UrlRecorder recorder;
        for (const QString &scheme : {QStringLiteral("https"), QStringLiteral("mailto")})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
        const auto unset = qScopeGuard([] {
            for (const QString &scheme : {QStringLiteral("https"), QStringLiteral("mailto")})
                QDesktopServices::unsetUrlHandler(scheme);
        });
        SignedInApp signedIn;
        signedIn.sandbox.applyTextStress(JiraSite::TextStress::HostileLinks);
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        signedIn.app->appState()->mainViewModel()->selectIssue(QStringLiteral("HBR-8"));
        QTRY_VERIFY_WITH_TIMEOUT(detail->issueKey() == QLatin1String("HBR-8") && detail->hasIssue()
                                     && !detail->isLoadingIssue(),
                                 loadTimeoutMs);
        QQuickItem *text = nullptr;
        QTRY_VERIFY((text = descriptionwindow::descriptionText(window, QStringLiteral("mail the team"))));
        settleIntoView(text);
        const auto linkAt = [&](const QString &needle) {
            const QPointF point = text->mapFromScene(descriptionwindow::pointInText(text, needle, 3));
            QString link;
            QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, point.x()),
                                      Q_ARG(qreal, point.y()));
            return link;
        };

        // The mail link: only the address and the body reach the mail program.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          descriptionwindow::pointInText(text, QStringLiteral("mail the team"), 3));
        QTRY_COMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:a@b.invalid?body=hi"))});

        // The disguised address: not opened, and said so beside it.
        QTest::qWait(500); // longer than a double click
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          descriptionwindow::pointInText(text, QStringLiteral("trusted docs"), 3));
        QObject *refusal = nullptr;
        QTRY_VERIFY((refusal = findByName(text, QStringLiteral("linkRefusal"))) && refusal->property("visible").toBool());
        QCOMPARE(refusal->property("text").toString(),
                 QStringLiteral("Tavolin didn't open this link because its address is made to look like another: it "
                                "really leads to evil.invalid."));
        QTest::qWait(300); // a handler the click reached would have had the address by now
        QCOMPARE(recorder.opened.size(), 1);

        // Links that never open are drawn as the text they hold.
        QVERIFY(!linkAt(QStringLiteral("mail the team")).isEmpty());
        QVERIFY(!linkAt(QStringLiteral("trusted docs")).isEmpty());
        for (const QString &inert : {QStringLiteral("run a script"), QStringLiteral("a local file"),
                                     QStringLiteral("inline data")}) {
            QVERIFY2(linkAt(inert).isEmpty(), qPrintable(inert));
            auto *document = text->property("textDocument").value<QQuickTextDocument *>();
            QVERIFY(document);
            QTextCursor cursor(document->textDocument());
            cursor.setPosition(int(text->property("text").toString().indexOf(inert)) + 2);
            QVERIFY2(!cursor.charFormat().fontUnderline(), qPrintable(inert));
            QCOMPARE(cursor.charFormat().foreground().color(), text->property("baseColor").value<QColor>());
        }
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A long design document with big tables: the panel opens on it and the
    // window takes input while the description fills (Esc closes the panel
    // midway, cleanly); opened again, its top and its first table show.
    void bigTablesOpenWhileTheWindowAnswers()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        signedIn.sandbox.applyTextStress(JiraSite::TextStress::BigTables);
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        const auto filling = [&] {
            QQuickItem *read = visibleItem(window->contentItem(), QStringLiteral("descriptionRead"));
            return read && read->property("filling").toBool();
        };

        descriptionwindow::openCard(signedIn, QStringLiteral("HBR-9"));
        QTRY_VERIFY_WITH_TIMEOUT(filling(), loadTimeoutMs);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot")));

        // Opened again, the panel shows the description's top and its first
        // table as it fills; the read view's own test sees all five tables
        // whole once the fill ends (here, in the sanitizer build, that would
        // take a minute of the suite).
        descriptionwindow::openCard(signedIn, QStringLiteral("HBR-9"));
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("descriptionRead")), loadTimeoutMs);
        QQuickItem *read = visibleItem(window->contentItem(), QStringLiteral("descriptionRead"));
        QVERIFY(!read->property("showsPlaceholder").toBool());
        QVERIFY(descriptionwindow::descriptionText(window, QStringLiteral("Requirement 1:")));
        for (const QString &cell : {QStringLiteral("Column 10"), QStringLiteral("T1 case 1.1"),
                                    QStringLiteral("T1 case 40.10")})
            QTRY_VERIFY2_WITH_TIMEOUT(descriptionwindow::descriptionText(window, cell), qPrintable(cell),
                                      4 * loadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (QObject *object : allObjects(read)) {
                auto *item = qobject_cast<QQuickItem *>(object);
                if (item && item->objectName() == QLatin1String("adfTable") && item->isVisible())
                    return true;
            }
            return false;
        }(), loadTimeoutMs);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // What the user wrote as a date or a status shows in the read view: the
    // day in the short date format, the status in a small lozenge.
    void datesAndStatusesShowInTheReadView()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        // HBR-15's description: "Target: " with a date and an "AT RISK" status.
        descriptionwindow::openCard(signedIn, QStringLiteral("HBR-15"));
        QQuickItem *text = nullptr;
        QTRY_VERIFY((text = descriptionwindow::descriptionText(window, QStringLiteral("Target:"))));
        const QString shown = text->property("text").toString();
        const QString room(QChar(0x202F));
        QCOMPARE(shown, QStringLiteral("Target: 12/15/26 ") + room + QStringLiteral("AT RISK") + room);
        auto *document = text->property("textDocument").value<QQuickTextDocument *>();
        QVERIFY(document);
        QTextCursor cursor(document->textDocument());
        cursor.setPosition(int(shown.indexOf(QStringLiteral("RISK"))));
        QVERIFY(cursor.charFormat().background().style() != Qt::NoBrush);
        QVERIFY(cursor.charFormat().font().bold());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void descriptionPictureKeepsItsProportions()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        // HBR-4's description shows a 320 x 200 picture.
        descriptionwindow::openCard(signedIn, QStringLiteral("HBR-4"));
        QQuickItem *description = nullptr;
        QTRY_VERIFY((description = visibleItem(window->contentItem(), QStringLiteral("descriptionRead"))));
        QQuickItem *tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = visibleItem(description, QStringLiteral("adfImageTile")))
                                     && descriptionwindow::pictureShown(tile),
                                 loadTimeoutMs);
        QVERIFY2(description->width() > 320, "the panel is wider than the picture");
        QCOMPARE(tile->size(), QSizeF(320, 200));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(DescriptionInWindowTest)
#include "tst_DescriptionInWindow.moc"
