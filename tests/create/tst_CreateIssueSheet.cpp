// The create sheet loaded headless over a view model with scripted services.

#include "create/CreateIssueViewModel.h"
#include "create/CreateTestFakes.h"
#include "create/CreateTestSupport.h"
#include "support/InputEvents.h"
#include "support/QmlViewLoader.h"
#include "support/TaskRunner.h"
#include "support/QuickItems.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace CreateTest;

namespace {

// The smallest form in use here. The checklist comes without allowedValues and gets no row, while
// Team is required and gets one. The fixVersions field is present, yet its section is expected to
// stay hidden: version 1.0 is released and 2.0 archived, which leaves no version to offer.
const QByteArray bareFields = R"([
    {"fieldId":"summary","name":"Summary","required":true,"schema":{"type":"string"}},
    {"fieldId":"customfield_1","name":"Checklist","required":false,"schema":{"type":"array","items":"option"}},
    {"fieldId":"customfield_2","name":"Team","required":true,"schema":{"type":"option"},
     "allowedValues":[{"id":"10","value":"Core"},{"id":"11","value":"Web"}]},
    {"fieldId":"fixVersions","name":"Fix versions","required":false,"schema":{"type":"array","items":"version"},
     "allowedValues":[{"id":"1","name":"1.0","released":true},{"id":"2","name":"2.0","archived":true}]}
])";

// Version 2.0 carries neither flag here, which is enough to bring out the fix versions section
// that bareFields leaves hidden. The two extra fields of type user, reporter and
// customfield_10039, both land in the extra rows, so the popover test can set one against the
// other.
const QByteArray fullFields = R"([
    {"fieldId":"summary","name":"Summary","required":true,"schema":{"type":"string"}},
    {"fieldId":"description","name":"Description","required":false,"schema":{"type":"string"}},
    {"fieldId":"assignee","name":"Assignee","required":false,"schema":{"type":"user"}},
    {"fieldId":"labels","name":"Labels","required":false,"schema":{"type":"array","items":"string"}},
    {"fieldId":"duedate","name":"Due date","required":false,"schema":{"type":"date"}},
    {"fieldId":"priority","name":"Priority","required":true,"schema":{"type":"priority"},"allowedValues":[{"id":"3","name":"Medium"}]},
    {"fieldId":"components","name":"Components","required":false,"schema":{"type":"array","items":"component"},"allowedValues":[{"id":"7","name":"API"}]},
    {"fieldId":"fixVersions","name":"Fix versions","required":false,"schema":{"type":"array","items":"version"},"allowedValues":[{"id":"2","name":"2.0"}]},
    {"fieldId":"reporter","name":"Reporter","required":true,"schema":{"type":"user"}},
    {"fieldId":"customfield_10039","name":"Product owner","required":false,"schema":{"type":"user"}}
])";

// One sheet with its own view model and fakes. Members are destroyed in reverse order of
// declaration and before the base class: first the QML window, then the loader, last the view
// model the window points to. Keep root below loader, or the window outlives the loader that made
// it.
struct Sheet : CreateViewModelFixture
{
    QmlViewLoader loader;
    std::unique_ptr<QObject> root;

    // Queues the replies up front, because loading the sheet starts the requests by itself. A
    // metaGate holds the metadata reply back until the test releases it; without one the reply is
    // not held.
    explicit Sheet(const QByteArray &fieldsJson, GatePtr metaGate = {})
    {
        projects.projectReplies.queued.append(ok(JiraProject{}));
        JiraProject project;
        project.issueTypes = QList<JiraIssueType>{issueType("10001", "Story", false, 0)};
        projects.projectReplies.queued = {ok(project)};
        fields.createMetaReplies.append(ok(meta(fieldsJson), metaGate));
        users.currentUserReplies.queued.append({user("me", "Me")});
    }

    // Prints the loader's warnings and returns false when the QML does not load. Callers wrap it
    // in QVERIFY so that the test stops there, since the lookups below search under root.
    bool load()
    {
        // Both properties are passed as QObject pointers. The typed null for editorPages reaches
        // QML as null and not as undefined.
        root = loader.load("create/qml/CreateIssueSheet.qml",
                           {{"viewModel", QVariant::fromValue(static_cast<QObject *>(vm.get()))},
                            {"editorPages", QVariant::fromValue<QObject *>(nullptr)}});
        if (!root) {
            qWarning("%s", qPrintable(loader.warnings().join(QLatin1Char('\n'))));
            return false;
        }
        qobject_cast<QQuickWindow *>(root.get())->show();
        return true;
    }

    QQuickItem *item(const QString &name) const { return findByName<QQuickItem>(root.get(), name); }
    // A missing item counts as not shown, and so does one whose parent is hidden, because
    // isVisible() gives the effective visibility. A negated check therefore cannot tell hidden
    // from absent; a test that needs absence asks item() for null.
    bool shown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
};

} // namespace

// Qt Test runs each private slot as a test of its own, initTestCase first. The tests share no
// state: each builds its Sheet on the stack and drops it at the end.
class tst_CreateIssueSheet : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the locale so that texts formatted by locale do not depend on the machine running the
    // tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void loadingUntilTheFirstMetadata()
    {
        const auto gate = std::make_shared<Gate>();
        Sheet s(bareFields, gate);
        QVERIFY(s.load());
        // Polled, because the project reply has to arrive and a type be chosen before the metadata
        // is asked for. The gate then keeps the sheet in this state for as long as the checks
        // below need.
        QTRY_VERIFY(s.vm->isLoadingMeta());
        QVERIFY(s.shown("loadingState"));
        QVERIFY(!s.shown("formScroll"));
        QCOMPARE(s.item("loadingText")->property("text").toString(), QString::fromUtf8("Loading fields\u2026"));
        gate->release();
        QTRY_VERIFY(s.shown("formScroll"));
        QVERIFY(!s.shown("loadingState"));
        QML_VERIFY_NO_WARNINGS(s.loader);
    }

    void sectionsFollowTheMetadata()
    {
        // One loader at a time: each installs the message handler.
        {
        Sheet bare(bareFields);
        QVERIFY(bare.load());
        QTRY_VERIFY(bare.shown("formScroll"));
        for (const char *name : {"issueTypeSection", "summaryField", "attachmentsSection"})
            QVERIFY2(bare.shown(name), name);
        // Apart from fixVersions, these fields are simply not in bareFields. The name passed to
        // QVERIFY2 tells which one failed.
        for (const char *name : {"descriptionSection", "prioritySection", "assigneeSection", "labelsSection",
                                 "componentsSection", "fixVersionsSection", "dueDateSection"})
            QVERIFY2(!bare.shown(name), name);
        // The unsupported checklist has no row; the required select has one, marked.
        QVERIFY(!bare.item("extraField_customfield_1"));
        QQuickItem *team = bare.item("extraField_customfield_2");
        QVERIFY(team);
        QCOMPARE(team->property("isRequired").toBool(), true);
        QML_VERIFY_NO_WARNINGS(bare.loader);
        }

        Sheet full(fullFields);
        QVERIFY(full.load());
        QTRY_VERIFY(full.shown("formScroll"));
        // Reporter is a system field but has no section, so it is looked for among the extra rows
        // under its field id, like the custom user field.
        for (const char *name : {"descriptionSection", "prioritySection", "assigneeSection", "labelsSection",
                                 "componentsSection", "fixVersionsSection", "dueDateSection",
                                 "extraField_reporter", "extraField_customfield_10039"})
            QVERIFY2(full.shown(name), name);
        QML_VERIFY_NO_WARNINGS(full.loader);
    }

    // The button asks for a summary and a type and nothing more. Team is required in bareFields
    // and stays unset here, yet the button becomes enabled: the other required fields are left to
    // the validation on submit.
    void createNeedsASummaryAndAType()
    {
        Sheet s(bareFields);
        QVERIFY(s.load());
        QTRY_VERIFY(s.shown("formScroll"));
        QQuickItem *create = s.item("createButton");
        QVERIFY(!create->isEnabled());
        // Whitespace does not count as a summary: trimmed, these three characters leave nothing.
        s.vm->setSummary(" \n ");
        QVERIFY(!create->isEnabled());
        s.vm->setSummary("x");
        QVERIFY(create->isEnabled());
        s.vm->setSelectedIssueTypeId("");
        QVERIFY(!create->isEnabled());
        QML_VERIFY_NO_WARNINGS(s.loader);
    }

    void overlayWhileCreatingThenTheMessage()
    {
        Sheet s(bareFields);
        QVERIFY(s.load());
        QTRY_VERIFY(s.shown("formScroll"));
        s.vm->setSummary("New");
        // Team is required, so without a value the submit would end at validation, before the
        // creator is called, and the overlay would have nothing to wait for.
        s.vm->setFieldOption("customfield_2", "10");
        const auto gate = std::make_shared<Gate>();
        // The failure is queued behind a gate, which holds the request in flight while the overlay
        // and the disabled buttons are checked.
        s.creator.replies.append(Reply<CreateIssueResponse>(fail("Server error (503)."), gate));
        QVERIFY(!s.shown("creatingOverlay"));
        click(s.item("createButton"));
        QTRY_VERIFY(s.shown("creatingOverlay"));
        QVERIFY(!s.item("cancelButton")->isEnabled());
        QVERIFY(!s.item("createButton")->isEnabled());
        gate->release();
        QTRY_VERIFY(!s.shown("creatingOverlay"));
        QVERIFY(s.item("cancelButton")->isEnabled());
        // After a failed create the sheet stays open with the typed summary and an enabled Cancel,
        // so the user can try again or leave.
        QCOMPARE(s.item("formError")->property("text").toString(), QString("Failed to create issue: Server error (503)."));
        QCOMPARE(s.item("summaryField")->property("text").toString(), QString("New"));
        QVERIFY(qobject_cast<QQuickWindow *>(s.root.get())->isVisible());
        QML_VERIFY_NO_WARNINGS(s.loader);
    }

    void twoUserFieldsHaveTheirOwnPopoverAndStartWithAnEmptySearch()
    {
        Sheet s(fullFields);
        // One list of assignable users is queued for two popovers: opening the second must reuse
        // the list the first one loaded, which the count of calls checks at the end.
        s.users.assignableReplies.queued.append({QList<JiraUser>{user("u1", "Ann"), user("u2", "Bob")}});
        s.users.searchReplies.queued.append({QList<JiraUser>{user("u2", "Bob")}});
        QVERIFY(s.load());
        QTRY_VERIFY(s.shown("formScroll"));
        QQuickItem *reporterRow = s.item("extraField_reporter");
        QQuickItem *ownerRow = s.item("extraField_customfield_10039");
        // Each row repeats the same object names, so the lookup starts at the row. Started at the
        // root, it could return the other row's button or popover.
        auto button = [](QQuickItem *row) { return findByName<QQuickItem>(row, "userButton"); };
        auto popover = [](QQuickItem *row) { return findByName(row, "userPopover"); };
        QVERIFY(button(reporterRow) && button(ownerRow));
        QVERIFY(popover(reporterRow) && popover(ownerRow));

        // The extra rows may lie below the visible part of the form, where a click would not reach
        // the button.
        settleIntoView(button(ownerRow));
        click(button(ownerRow));
        QTRY_VERIFY(popover(ownerRow)->property("visible").toBool());
        QVERIFY(!popover(reporterRow)->property("visible").toBool());
        QCOMPARE(s.users.assignableCalls.size(), 1);

        // A search typed in the owner's popover.
        QObject *ownerSearch = findByName(popover(ownerRow), "assigneeSearch");
        QVERIFY(ownerSearch);
        // Setting text from code does not emit textEdited, which Qt Quick keeps for edits by the
        // user, so the signal is raised by hand to start the search.
        ownerSearch->setProperty("text", "bo");
        QMetaObject::invokeMethod(ownerSearch, "textEdited");
        QTRY_COMPARE(s.vm->userSearchResults().size(), 1);
        QCOMPARE(s.vm->userSearchQuery(), QString("bo"));

        // Choosing a user changes only that field and closes its popover.
        s.vm->setFieldUser("customfield_10039", "u2");
        // The id u2 is enough: the view model finds Bob among the users it has loaded. The
        // reporter keeps me, the current user filled in when the metadata arrived.
        QCOMPARE(s.vm->form().userValue("customfield_10039")->displayName, QString("Bob"));
        QCOMPARE(s.vm->form().userValue("reporter")->accountId, QString("me"));

        // The reporter's popover opens with an empty search, not the
        // owner's.
        settleIntoView(button(reporterRow));
        click(button(reporterRow));
        QTRY_VERIFY(popover(reporterRow)->property("visible").toBool());
        QVERIFY(!popover(ownerRow)->property("visible").toBool());
        QObject *reporterSearch = findByName(popover(reporterRow), "assigneeSearch");
        QVERIFY(reporterSearch);
        QCOMPARE(reporterSearch->property("text").toString(), QString());
        // The view model has one search query for both fields, so opening a popover has to clear
        // it as well as the text box; otherwise the reporter would start with the results for bo.
        QCOMPARE(s.vm->userSearchQuery(), QString());
        QCOMPARE(s.users.assignableCalls.size(), 1);
        QML_VERIFY_NO_WARNINGS(s.loader);
    }

    // At the sheet's minimum size the wheel brings the foot of the form,
    // the attachments box with its button, fully into view with the
    // form's 20-point padding below it.
    void theFootOfTheFormScrollsIntoView()
    {
        Sheet s(fullFields);
        QVERIFY(s.load());
        QTRY_VERIFY(s.shown("formScroll"));
        auto *window = qobject_cast<QQuickWindow *>(s.root.get());
        window->resize(600, 700);
        // Sizes and positions are read and wheel events sent below, so the window has to be on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem *scroll = s.item("formScroll");
        // The scroll view's content item is the Flickable that holds contentY, atYEnd and moving;
        // the scroll view itself only frames it.
        auto *flickable = scroll->property("contentItem").value<QQuickItem *>();
        QVERIFY(flickable);
        // In the left padding: no control there takes the wheel itself.
        const QPointF at = scroll->mapToScene(QPointF(8, scroll->height() / 2));
        // One turn is a wheel notch down, -120 in Qt's angle units. Each turn has to move contentY
        // before the next is sent, so a control that swallows the wheel fails with the turn and
        // position named. The cap of 80 ends the loop if the end is never reached, and the check
        // after it then fails.
        for (int turn = 0; turn < 80 && !flickable->property("atYEnd").toBool(); ++turn) {
            const qreal before = flickable->property("contentY").toReal();
            sendWheel(window, at, QPoint(0, -120));
            QTRY_VERIFY2(flickable->property("contentY").toReal() > before,
                         qPrintable(QStringLiteral("turn %1 does not scroll the form from %2 of %3")
                                        .arg(turn).arg(before).arg(flickable->property("contentHeight").toReal())));
        }
        QVERIFY(flickable->property("atYEnd").toBool());
        // The form may still be gliding after the last notch, and positions read now would be out
        // of date a moment later.
        QTRY_VERIFY(!flickable->property("moving").toBool());
        const qreal viewBottom = scroll->mapToScene(QPointF(0, scroll->height())).y();
        for (const char *name : {"attachmentsSection", "addFilesButton"}) {
            QQuickItem *item = s.item(name);
            QVERIFY2(item && item->isVisible(), name);
            const qreal bottom = item->mapToScene(QPointF(0, item->height())).y();
            // Half a pixel is allowed for rounding. With the view's bottom at 640, an item may end
            // at 620.5 at the lowest.
            QVERIFY2(bottom <= viewBottom - 20 + 0.5,
                     qPrintable(QStringLiteral("%1 ends at %2, the view at %3").arg(name).arg(bottom).arg(viewBottom)));
        }
        QML_VERIFY_NO_WARNINGS(s.loader);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(tst_CreateIssueSheet)
#include "tst_CreateIssueSheet.moc"
