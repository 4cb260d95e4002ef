// Saves of the detail panel that take their time, in the real window signed
// in to the sandbox: what the user types while one runs is never lost.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class SavesInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // The save of the first text takes three seconds; meanwhile the user
    // types a second text and presses Save. Whatever the field
    // shows once they stopped typing ends up on the site, or is still in
    // the open editor: nothing of it disappears when the first save ends.
    void whatIsTypedDuringASlowSaveIsKept_data()
    {
        QTest::addColumn<QString>("fieldName");  // the EditableFieldView
        QTest::addColumn<QString>("editorName"); // its text field
        QTest::addColumn<QString>("siteField");  // where the site keeps it
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("summary") << "summaryField" << "summaryEditor" << "summary"
                                 << "Saved slowly" << "Typed meanwhile";
        QTest::newRow("story points") << "storyPointsField" << "storyPointsEditor" << "customfield_10016"
                                      << "2.5" << "8";
    }

    void whatIsTypedDuringASlowSaveIsKept()
    {
        QFETCH(QString, fieldName);
        QFETCH(QString, editorName);
        QFETCH(QString, siteField);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        // The story points row shows only when the cards show them.
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")},
                                {QString::fromLatin1(CardFieldDescriptions::of(CardField::StoryPoints).preferenceKey), true}}));
        QVERIFY(QTest::qWaitForWindowExposed(signedIn.app->mainWindow()));
        QTRY_VERIFY_WITH_TIMEOUT(signedIn.app->appState()->mainViewModel()
                                     && signedIn.app->appState()->mainViewModel()->board()->totalIssueCount() > 0,
                                 loadTimeoutMs);
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        IssueDetailViewModel *detail = hub->detail();
        const QString key = QStringLiteral("HBR-4");
        const auto onSite = [&] {
            const QJsonValue value =
                signedIn.sandbox.site(signedIn.sandbox.cloudId())->issueJson(key)[QStringLiteral("fields")][siteField];
            return value.isDouble() ? QString::number(value.toDouble()) : value.toString();
        };

        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)));
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(detail->issueKeyText() == key && detail->hasIssue() && !detail->isLoadingIssue(),
                                 loadTimeoutMs);
        QQuickItem *field = visibleItem(window->contentItem(), fieldName);
        QVERIFY(field);
        scrollIntoView(field);
        const QPointF readPoint = field->mapToScene(QPointF(field->width() / 2, field->height() - 6));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, readPoint.toPoint());
        // Held weakly: if the first save ended before the second was asked
        // for (a slow machine), the field closes its editor, and the test
        // says so instead of reading a deleted item.
        QPointer<QQuickItem> editor;
        QTRY_VERIFY((editor = visibleItem(window->contentItem(), editorName)));
        click(editor);
        QTRY_VERIFY(editor->hasActiveFocus());

        // The site holds its answer back until the user has done all of the
        // next steps, however long a loaded machine takes for them.
        signedIn.addFault(QStringLiteral("PUT /ex/jira/*/rest/api/3/issue/") + key + QStringLiteral("=hold*1"));
        QTest::keySequence(window, QKeySequence::SelectAll);
        typeText(window, first);
        QQuickItem *save = visibleItem(field, QStringLiteral("saveButton"));
        QVERIFY(save);
        click(save);
        QTRY_VERIFY(detail->fieldEdits()->isSaving());
        QTRY_COMPARE(onSite(), first); // the site has it; its answer is late

        // The user goes on: clicks into the field, types and saves again.
        QVERIFY2(editor, "the first save ended before the user went on");
        click(editor);
        QTest::keySequence(window, QKeySequence::SelectAll);
        typeText(window, second);
        click(save);
        QVERIFY2(editor, "the first save ended before the second was asked for");
        const QString shown = editor->property("text").toString();
        QVERIFY(detail->fieldEdits()->isSaving()); // all of it happened during the first save

        signedIn.sandbox.releaseHeldReplies();
        QTRY_VERIFY_WITH_TIMEOUT(!detail->fieldEdits()->isSaving(), 30000);
        QTest::qWait(300); // a second save the first one's end starts would have begun by now
        QTRY_VERIFY(!detail->fieldEdits()->isSaving());
        const bool stillEditing = detail->fieldEdits()->editingFieldName() != QString();
        if (stillEditing) {
            QQuickItem *open = visibleItem(window->contentItem(), editorName);
            QVERIFY(open);
            QCOMPARE(open->property("text").toString(), shown);
        } else {
            QCOMPARE(onSite(), shown);
        }
        QVERIFY2(detail->fieldEdits()->saveErrorText().isEmpty(), qPrintable(detail->fieldEdits()->saveErrorText()));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A label with a space in it, which the site refuses: the site's words
    // show under the labels' editor, naming the field, not at the panel's
    // top; the editor stays open with what was typed.
    void aRefusedFieldIsNamedBesideItsEditor()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        // The labels row shows only when the cards show labels.
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")},
                                {QString::fromLatin1(CardFieldDescriptions::of(CardField::Labels).preferenceKey), true}}));
        QVERIFY(QTest::qWaitForWindowExposed(signedIn.app->mainWindow()));
        QTRY_VERIFY_WITH_TIMEOUT(signedIn.app->appState()->mainViewModel()
                                     && signedIn.app->appState()->mainViewModel()->board()->totalIssueCount() > 0,
                                 loadTimeoutMs);
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        const QString key = QStringLiteral("HBR-4");
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)));
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(detail->issueKeyText() == key && detail->hasIssue() && !detail->isLoadingIssue(),
                                 loadTimeoutMs);
        QQuickItem *field = visibleItem(window->contentItem(), QStringLiteral("labelsField"));
        QVERIFY(field);
        settleIntoView(field);
        const QPointF readPoint = field->mapToScene(QPointF(field->width() / 2, field->height() - 6));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, readPoint.toPoint());
        QQuickItem *input = nullptr;
        QTRY_VERIFY((input = visibleItem(field, QStringLiteral("labelInput"))) && input->hasActiveFocus());
        typeText(window, QStringLiteral("two words"));
        QTest::keyClick(window, Qt::Key_Return); // adds the label
        QTRY_VERIFY(detail->fieldEdits()->draftLabels().contains(QStringLiteral("two words")));
        QTest::keyClick(window, Qt::Key_Return); // in the empty input: saves

        QQuickItem *problem = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((problem = visibleItem(field, QStringLiteral("fieldProblem"))), loadTimeoutMs);
        QCOMPARE(problem->property("text").toString(),
                 QStringLiteral("Failed to save: HTTP 400: Labels: The label 'two words' contains spaces which is invalid."));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("saveErrorBanner")));
        QVERIFY(visibleItem(field, QStringLiteral("labelInput")));
        QVERIFY(detail->fieldEdits()->draftLabels().contains(QStringLiteral("two words")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A label typed but not added with Return, then Save clicked: the label
    // is saved with the others, as the user sees it in the input.
    void saveKeepsALabelTypedButNotAdded()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")},
                                {QString::fromLatin1(CardFieldDescriptions::of(CardField::Labels).preferenceKey), true}}));
        QVERIFY(QTest::qWaitForWindowExposed(signedIn.app->mainWindow()));
        QTRY_VERIFY_WITH_TIMEOUT(signedIn.app->appState()->mainViewModel()
                                     && signedIn.app->appState()->mainViewModel()->board()->totalIssueCount() > 0,
                                 loadTimeoutMs);
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        JiraSite *site = signedIn.sandbox.site(signedIn.sandbox.cloudId());
        const QString key = QStringLiteral("HBR-4");
        const QJsonArray before = site->issueJson(key)[QStringLiteral("fields")][QStringLiteral("labels")].toArray();
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)));
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(detail->issueKeyText() == key && detail->hasIssue() && !detail->isLoadingIssue(),
                                 loadTimeoutMs);
        QQuickItem *field = visibleItem(window->contentItem(), QStringLiteral("labelsField"));
        QVERIFY(field);
        settleIntoView(field);
        const QPointF readPoint = field->mapToScene(QPointF(field->width() / 2, field->height() - 6));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, readPoint.toPoint());
        QQuickItem *input = nullptr;
        QTRY_VERIFY((input = visibleItem(field, QStringLiteral("labelInput"))) && input->hasActiveFocus());
        typeText(window, QStringLiteral("typed-only"));
        QQuickItem *save = visibleItem(field, QStringLiteral("saveButton"));
        QVERIFY(save);
        click(save);

        QTRY_VERIFY_WITH_TIMEOUT(!detail->fieldEdits()->isSaving() && !visibleItem(field, QStringLiteral("labelInput")),
                                 loadTimeoutMs);
        const QJsonArray after = site->issueJson(key)[QStringLiteral("fields")][QStringLiteral("labels")].toArray();
        QVERIFY2(after.contains(QStringLiteral("typed-only")), QJsonDocument(after).toJson().constData());
        QCOMPARE(after.size(), before.size() + 1);
        QTRY_VERIFY(visibleItemWithText(field, QStringLiteral("typed-only")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(SavesInWindowTest)
#include "tst_SavesInWindow.moc"
