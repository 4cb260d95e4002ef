// The edits part of the detail panel against a scripted issue service: every
// field save with its exact request body, the description that could not be
// read, validation, story points, failed and overlapping saves, status and
// type changes, and the drafts kept per issue and field and across sessions.
#include "DetailPanelFixture.h"

#include "detail/IssueDetailViewModel.h"
#include "detail/IssueFieldEdits.h"
#include "detail/IssueFieldValues.h"
#include "services/SessionDrafts.h"

#include <QSignalSpy>
#include <QtTest>

using Field = IssueDetailViewModel::EditingField;

// Drives an IssueDetailViewModel and its IssueFieldEdits against a fake issue service and compares
// the exact request text that service recorded. The usual path is to open an issue, start editing
// a field, set its draft, run the save coroutine and await it, then check edit mode, error, saving
// flag and what the owner was told. Replies are scripted before the call that consumes them, and a
// gate on a reply holds a save open so a test can act in the middle of it. Each test, and each
// data row, builds its own fixture, so no issue or draft carries over.
class tst_IssueFieldEdits : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the slot of the same name plus _data and runs it once per row, so
    // the two names must change together.
    void saveSendsOneField_data();
    void saveSendsOneField();
    void unreadableDescriptionIsNeverSavedUntouched_data();
    void unreadableDescriptionIsNeverSavedUntouched();
    void validationMessages_data();
    void validationMessages();
    void storyPoints_data();
    void storyPoints();
    void failedSaveKeepsEditModeAndReportsRefetchedIssue();
    void draftsStayWithTheirIssueAndField();
    void fieldDraftsOutliveTheSessionForItsAccount();
    void statusAndTypeChanges();
    void savingLastsUntilTheLastSaveEnds();
};

void tst_IssueFieldEdits::saveSendsOneField_data()
{
    // The field column picks a branch in saveSendsOneField and is not always the name sent: a
    // suffix such as -null or -empty marks a clearing variant. The event column holds the id that
    // analytics reports, so storyPoints expects customfield_10016.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("event");

    // The spaces around the title reach the service as typed. Only a summary made up entirely of
    // whitespace is refused, as validationMessages shows, so that check must not change the text
    // that is sent.
    QTest::newRow("summary, untrimmed") << "summary" << R"({"fields":{"summary":"  New title "}})" << "summary";
    // Bodies are compared as text, so member order counts: content, type and version stand in
    // alphabetical order at each level.
    QTest::newRow("description") << "description"
                                 << R"({"fields":{"description":{"content":[{"content":[{"text":"Body","type":"text"}],"type":"paragraph"}],"type":"doc","version":1}}})"
                                 << "description";
    // The editor is saved as it opened on an issue with nothing in its description, and the field
    // goes out as null, not as an empty document.
    QTest::newRow("description cleared") << "description-null" << R"({"fields":{"description":null}})" << "description";
    QTest::newRow("labels") << "labels" << R"({"fields":{"labels":["b","a"]}})" << "labels";
    QTest::newRow("labels emptied") << "labels-empty" << R"({"fields":{"labels":[]}})" << "labels";
    QTest::newRow("due date") << "duedate" << R"({"fields":{"duedate":"2024-07-01"}})" << "duedate";
    QTest::newRow("due date cleared") << "duedate-null" << R"({"fields":{"duedate":null}})" << "duedate";
    QTest::newRow("assignee") << "assignee" << R"({"fields":{"assignee":{"accountId":"acc-1"}}})" << "assignee";
    QTest::newRow("assignee removed") << "assignee-null" << R"({"fields":{"assignee":null}})" << "assignee";
    QTest::newRow("priority") << "priority" << R"({"fields":{"priority":{"id":"2"}}})" << "priority";
    QTest::newRow("issue type") << "issuetype" << R"({"fields":{"issuetype":{"id":"10004"}}})" << "issuetype";
    // The ids follow the order of choice and are not sorted. The branch selects 30, 10, 20 and 10
    // again; the second 10 is dropped, which leaves three entries.
    QTest::newRow("fix versions in choice order") << "fixVersions"
                                                  << R"({"fields":{"fixVersions":[{"id":"30"},{"id":"10"},{"id":"20"}]}})"
                                                  << "fixVersions";
    QTest::newRow("fix versions none") << "fixVersions-empty" << R"({"fields":{"fixVersions":[]}})" << "fixVersions";
    QTest::newRow("story points") << "storyPoints" << R"({"fields":{"customfield_10016":3.5}})" << "customfield_10016";
    QTest::newRow("story points cleared") << "storyPoints-blank" << R"({"fields":{"customfield_10016":null}})"
                                          << "customfield_10016";
}

// Runs one save per row and then applies the same checks to all of them, so every kind of field
// has to finish alike: one request, one analytics event, edit mode over, one re-fetch and one
// report to the owner.
void tst_IssueFieldEdits::saveSendsOneField()
{
    QFETCH(QString, field);
    QFETCH(QString, body);
    QFETCH(QString, event);

    DetailPanelFixture f;
    f.open(QStringLiteral("PRJ-1"));
    IssueDetailViewModel &vm = f.viewModel;
    // Each branch assigns the save it starts to this task, which is awaited once at the end. A new
    // row needs a branch of its own, or the task stays empty.
    QCoro::Task<void> task;
    if (field == QLatin1String("summary")) {
        vm.startEditing(Field::Summary);
        vm.fieldEdits()->setDraftSummary(QStringLiteral("  New title "));
        task = vm.fieldEdits()->saveSummary();
    } else if (field == QLatin1String("description")) {
        vm.startEditing(Field::Description);
        vm.fieldEdits()->setDraftDescription(ADFDocument::fromPlainText(QStringLiteral("Body")));
        task = vm.fieldEdits()->saveDescription();
    } else if (field == QLatin1String("description-null")) {
        vm.startEditing(Field::Description);
        task = vm.fieldEdits()->saveDescription();
    } else if (field == QLatin1String("labels")) {
        vm.startEditing(Field::Labels);
        vm.fieldEdits()->setDraftLabels({QStringLiteral("b"), QStringLiteral("a")});
        task = vm.fieldEdits()->saveLabels();
    } else if (field == QLatin1String("labels-empty")) {
        vm.startEditing(Field::Labels);
        task = vm.fieldEdits()->saveLabels();
    } else if (field == QLatin1String("duedate")) {
        vm.startEditing(Field::DueDate);
        vm.fieldEdits()->setDraftHasDueDate(true);
        vm.fieldEdits()->setDraftDueDate(QDate(2024, 7, 1));
        task = vm.fieldEdits()->saveDueDate();
    } else if (field == QLatin1String("duedate-null")) {
        vm.startEditing(Field::DueDate);
        // The draft still holds a date when the flag is turned off. The flag decides: the body
        // carries null and 2024-07-01 is not sent.
        vm.fieldEdits()->setDraftDueDate(QDate(2024, 7, 1));
        vm.fieldEdits()->setDraftHasDueDate(false);
        task = vm.fieldEdits()->saveDueDate();
    } else if (field == QLatin1String("assignee")) {
        // Assignee and priority have no draft setter here. The caller builds the JSON value and
        // hands it to saveField directly, without entering edit mode first.
        task = vm.fieldEdits()->saveField(QStringLiteral("assignee"),
                            AnyCodableValue::object({{QStringLiteral("accountId"), "acc-1"}}));
    } else if (field == QLatin1String("assignee-null")) {
        // The null value must stay in the body as "assignee":null, since that is what removes the
        // assignee. Leaving the member out would ask for no change.
        task = vm.fieldEdits()->saveField(QStringLiteral("assignee"), AnyCodableValue(nullptr));
    } else if (field == QLatin1String("priority")) {
        task = vm.fieldEdits()->saveField(QStringLiteral("priority"), AnyCodableValue::object({{QStringLiteral("id"), "2"}}));
    } else if (field == QLatin1String("issuetype")) {
        // The type differs from the one the issue has, 10001 in statusAndTypeChanges, so a request
        // goes out. Choosing the same type again sends nothing.
        task = vm.fieldEdits()->changeIssueType(JiraIssueType{QStringLiteral("10004"), QStringLiteral("Bug")});
    } else if (field == QLatin1String("fixVersions")) {
        vm.startEditing(Field::FixVersions);
        vm.fieldEdits()->setSelectedVersionIds({QStringLiteral("30"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("10")});
        task = vm.fieldEdits()->saveFixVersions();
    } else if (field == QLatin1String("fixVersions-empty")) {
        vm.startEditing(Field::FixVersions);
        task = vm.fieldEdits()->saveFixVersions();
    } else if (field == QLatin1String("storyPoints")) {
        vm.startEditing(Field::StoryPoints);
        vm.fieldEdits()->setDraftStoryPoints(QStringLiteral("3.5"));
        task = vm.fieldEdits()->saveStoryPoints();
    } else if (field == QLatin1String("storyPoints-blank")) {
        vm.startEditing(Field::StoryPoints);
        // A draft of blanks alone means no estimate and is sent as null. Blanks next to a number
        // are another matter: " 3" is refused in the storyPoints rows.
        vm.fieldEdits()->setDraftStoryPoints(QStringLiteral("   "));
        task = vm.fieldEdits()->saveStoryPoints();
    }
    await(std::move(task));

    // The fake records the issue key, a space and the body. Comparing the whole list also proves
    // that the save sent no second request.
    QCOMPARE(f.issues.updateBodies, QStringList{QStringLiteral("PRJ-1 ") + body});
    // Opening the issue has already logged an event, so only the last one belongs to the save.
    QCOMPARE(analyticsEventNames(f.analytics).last(), QStringLiteral("field_edited field=") + event);
    QCOMPARE(vm.fieldEdits()->editingField(), std::nullopt);
    QCOMPARE(vm.fieldEdits()->saveError(), std::nullopt);
    QVERIFY(!vm.fieldEdits()->isSaving());
    QCOMPARE(f.issues.issueCalls.size(), 2); // fetched again after the save
    QCOMPARE(f.updated.size(), 1);
}

void tst_IssueFieldEdits::unreadableDescriptionIsNeverSavedUntouched_data()
{
    // Null and empty strings mean different things in these rows. An empty found text is a
    // description in which no text could be read, while a null draft or body says that the step is
    // skipped or that no request is expected.
    QTest::addColumn<QString>("found"); // the text found in the description Jira sent
    QTest::addColumn<QString>("draft"); // null: saved as the editor started
    QTest::addColumn<QString>("body"); // null: nothing sent
    QTest::newRow("no text, untouched") << "" << QString() << QString();
    QTest::newRow("its text, untouched") << "Steps\nmore" << QString() << QString();
    // Once the text differs from what was found, the whole description is replaced by a plain
    // document built from the draft, here a single paragraph.
    QTest::newRow("its text, changed") << "Steps" << "Steps, typed"
                                       << R"({"fields":{"description":{"content":[{"content":[{"text":"Steps, typed","type":"text"}],"type":"paragraph"}],"type":"doc","version":1}}})";
    QTest::newRow("no text, written") << "" << "New" << R"({"fields":{"description":{"content":[{"content":[{"text":"New","type":"text"}],"type":"paragraph"}],"type":"doc","version":1}}})";
}

// Saving an untouched draft would overwrite content the panel could not read with the little text
// it found, or with nothing. The save must therefore tell an unchanged draft from a written one,
// even where the text found is empty.
void tst_IssueFieldEdits::unreadableDescriptionIsNeverSavedUntouched()
{
    QFETCH(QString, found);
    QFETCH(QString, draft);
    QFETCH(QString, body);

    DetailPanelFixture f;
    // The scripted reply has to change before the issue is opened, because opening fetches it and
    // the panel takes the text found from that fetch.
    f.issues.issueReplies.forArgument[QStringLiteral("PRJ-1")].value.mutableFields().unreadableDescription = found;
    f.open(QStringLiteral("PRJ-1"));
    IssueDetailViewModel &vm = f.viewModel;
    QVERIFY(vm.issueData().descriptionUnreadable);
    QCOMPARE(vm.issueData().descriptionText, found);

    // Editing starts from the text found, never from nothing.
    vm.startEditing(Field::Description);
    QCOMPARE(vm.fieldEdits()->draftDescriptionText(), found);
    // The test is for null, not for empty, so that an untouched row never calls the setter and the
    // draft stays exactly as startEditing filled it.
    if (!draft.isNull())
        vm.fieldEdits()->setDraftDescriptionText(draft);
    await(vm.fieldEdits()->saveDescription());

    // An untouched draft ends like a successful save, with edit mode closed and no error, although
    // no request was made.
    QCOMPARE(f.issues.updateBodies, body.isNull() ? QStringList() : QStringList{QStringLiteral("PRJ-1 ") + body});
    QCOMPARE(vm.fieldEdits()->editingField(), std::nullopt);
    QCOMPARE(vm.fieldEdits()->saveError(), std::nullopt);
    QVERIFY(!vm.fieldEdits()->isSaving());
}

void tst_IssueFieldEdits::validationMessages_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("draft");
    QTest::addColumn<QString>("message");
    QTest::newRow("summary of spaces") << "summary" << " \n\t " << "Summary cannot be empty";
    QTest::newRow("story points text") << "storyPoints" << "abc" << "Invalid number";
}

// A refused draft must leave the editor open with a message so the user can correct it. The
// refusal comes before any request and before the saving state begins.
void tst_IssueFieldEdits::validationMessages()
{
    QFETCH(QString, field);
    QFETCH(QString, draft);
    QFETCH(QString, message);
    DetailPanelFixture f;
    f.open(QStringLiteral("PRJ-1"));
    // The spy counts changes of the saving flag, which the final value alone would not show: a
    // flag going on and off again during validation would count 2 instead of 0.
    QSignalSpy savingSpy(f.viewModel.fieldEdits(), &IssueFieldEdits::isSavingChanged);
    if (field == QLatin1String("summary")) {
        f.viewModel.startEditing(Field::Summary);
        f.viewModel.fieldEdits()->setDraftSummary(draft);
        await(f.viewModel.fieldEdits()->saveSummary());
    } else {
        f.viewModel.startEditing(Field::StoryPoints);
        f.viewModel.fieldEdits()->setDraftStoryPoints(draft);
        await(f.viewModel.fieldEdits()->saveStoryPoints());
    }
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(message));
    QVERIFY(f.viewModel.fieldEdits()->editingField().has_value());
    QVERIFY(f.issues.updateBodies.isEmpty());
    QCOMPARE(savingSpy.count(), 0);

    // Without an open issue a valid save sends nothing and says nothing.
    DetailPanelFixture g;
    // This fixture never opens an issue, so there is no key to save under. Both the direct save
    // and the draft save have to return quietly.
    await(g.viewModel.fieldEdits()->saveField(QStringLiteral("summary"), AnyCodableValue("x")));
    await(g.viewModel.fieldEdits()->saveLabels());
    QVERIFY(g.issues.updateBodies.isEmpty());
    QCOMPARE(g.viewModel.fieldEdits()->saveError(), std::nullopt);
}

void tst_IssueFieldEdits::storyPoints_data()
{
    QTest::addColumn<QString>("draft");
    // An empty string here stands for a refusal, so a draft that clears the field cannot be a row
    // of this table; saveSendsOneField covers that case.
    QTest::addColumn<QString>("sent"); // the JSON value, or empty when refused

    QTest::newRow("decimal") << "3.5" << "3.5";
    // The number read from the draft is sent, not its text: 1e1 becomes 10 and +3 becomes 3.
    QTest::newRow("exponent") << "1e1" << "10";
    QTest::newRow("plus sign") << "+3" << "3";
    QTest::newRow("negative") << "-0.25" << "-0.25";
    // A comma is accepted neither as decimal nor as grouping sign. Otherwise 3,5 or 1,000 could be
    // stored as a number other than the one the user meant.
    QTest::newRow("decimal comma") << "3,5" << "";
    QTest::newRow("leading space") << " 3" << "";
    QTest::newRow("trailing space") << "3 " << "";
    QTest::newRow("letters") << "abc" << "";
    // JSON has no form for infinity or NaN, so these words must be refused even though number
    // parsers often accept them. 1e999 belongs with them, as it lies beyond the range of a double,
    // which ends near 1.8e308.
    QTest::newRow("infinity") << "inf" << "";
    QTest::newRow("not a number") << "nan" << "";
    QTest::newRow("overflow") << "1e999" << "";
    QTest::newRow("grouping") << "1,000" << "";
}

void tst_IssueFieldEdits::storyPoints()
{
    QFETCH(QString, draft);
    QFETCH(QString, sent);
    DetailPanelFixture f;
    f.open(QStringLiteral("PRJ-1"));
    f.viewModel.startEditing(Field::StoryPoints);
    f.viewModel.fieldEdits()->setDraftStoryPoints(draft);
    await(f.viewModel.fieldEdits()->saveStoryPoints());
    if (sent.isEmpty()) {
        QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(QStringLiteral("Invalid number")));
        QVERIFY(f.issues.updateBodies.isEmpty());
    } else {
        QCOMPARE(f.issues.updateBodies,
                 QStringList{QStringLiteral(R"(PRJ-1 {"fields":{"customfield_10016":%1}})").arg(sent)});
    }

    // The draft text of stored values.
    QCOMPARE(IssueFieldValues::storyPointsDraft(std::nullopt), QString());
    // Whole numbers lose their decimals and 0.1 shows no rounding digits, so the editor opens with
    // text that reads back as the same number.
    QCOMPARE(IssueFieldValues::storyPointsDraft(8.0), QStringLiteral("8"));
    QCOMPARE(IssueFieldValues::storyPointsDraft(-2.0), QStringLiteral("-2"));
    QCOMPARE(IssueFieldValues::storyPointsDraft(0.1), QStringLiteral("0.1"));
}

// Follows one draft through a refused save and then a successful save whose re-fetch fails. The
// first must lose nothing; the second must end edit mode and still tell the owner, though no newer
// issue could be loaded.
void tst_IssueFieldEdits::failedSaveKeepsEditModeAndReportsRefetchedIssue()
{
    DetailPanelFixture f;
    f.open(QStringLiteral("PRJ-1"));
    f.viewModel.startEditing(Field::Summary);
    f.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    // A queued reply is used up by the next update. The first save gets this refusal, and the
    // second, with nothing left in the queue, succeeds.
    f.issues.updateReplies.queued.append({QStringLiteral("Field 'summary' cannot be set.")});
    await(f.viewModel.fieldEdits()->saveSummary());
    QCOMPARE(f.viewModel.fieldEdits()->saveError(),
             std::optional<QString>(QStringLiteral("Failed to save: Field 'summary' cannot be set.")));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    // QML reads the field in edit mode by name; the refusal names no field.
    QCOMPARE(f.viewModel.fieldEdits()->property("editingField").value<Field>(), Field::Summary);
    QCOMPARE(f.viewModel.fieldEdits()->property("refusedField").value<Field>(), Field::None);
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Renamed"));
    // The one fetch and the one analytics event both come from opening the issue. A refused save
    // adds neither, and the owner hears nothing.
    QCOMPARE(f.issues.issueCalls.size(), 1);
    QVERIFY(f.updated.isEmpty());
    QCOMPARE(f.analytics.events.size(), 1);

    // The save succeeds but the re-fetch fails: the owner gets the issue as shown.
    f.issues.issueReplies.queued.append({{}, QStringLiteral("Gone")});
    // No startEditing is needed before this second attempt, because the refusal left both edit
    // mode and the draft in place.
    await(f.viewModel.fieldEdits()->saveSummary());
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
    QCOMPARE(f.viewModel.fieldEdits()->property("editingField").value<Field>(), Field::None);
    QCOMPARE(f.updated.size(), 1);
    // The old title is reported although the update went through: the new text is not written into
    // the loaded issue, which changes only through a fetch. The fetch error appears on the view
    // model, not as a save error.
    QCOMPARE(f.updated.first().fields().summary, QStringLiteral("First"));
    QCOMPARE(f.viewModel.error(), std::optional<QString>(QStringLiteral("Gone")));

    // No story-points field on the site: a message, nothing sent.
    DetailPanelFixture g;
    // The field list is empty, so no custom field id can be found to send the value under. Even
    // the valid draft 5 ends in a message.
    g.viewModel.setStoryPointsSources({}, [] { return QList<JiraField>(); });
    g.open(QStringLiteral("PRJ-1"));
    g.viewModel.startEditing(Field::StoryPoints);
    g.viewModel.fieldEdits()->setDraftStoryPoints(QStringLiteral("5"));
    await(g.viewModel.fieldEdits()->saveStoryPoints());
    QVERIFY(g.issues.updateBodies.isEmpty());
    QVERIFY(g.viewModel.fieldEdits()->saveError().has_value());
}

// Starting to edit another field puts a changed draft aside, while setting the editing field to
// nullopt cancels and drops it. The test checks this between fields, then between issues, and at
// last during a save in progress.
void tst_IssueFieldEdits::draftsStayWithTheirIssueAndField()
{
    DetailPanelFixture f;
    f.open(QStringLiteral("PRJ-1"));
    f.viewModel.startEditing(Field::Description);
    f.viewModel.fieldEdits()->setDraftDescriptionText(QStringLiteral("Steps to reproduce"));
    // A double click on the summary while the description is changed.
    f.viewModel.startEditing(Field::Summary);
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    // The set names drafts waiting behind a closed editor. The field now being edited is not in
    // it, so going back to the description swaps the two entries.
    QCOMPARE(f.viewModel.fieldEdits()->keptDraftFieldSet().fields, QList<int>{int(Field::Description)});
    f.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    f.viewModel.startEditing(Field::Description);
    QCOMPARE(f.viewModel.fieldEdits()->draftDescriptionText(), QStringLiteral("Steps to reproduce"));
    QCOMPARE(f.viewModel.fieldEdits()->keptDraftFieldSet().fields, QList<int>{int(Field::Summary)});
    f.viewModel.startEditing(Field::Summary);
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Renamed"));

    // Every field with a draft keeps it; an unchanged one keeps nothing.
    struct Case
    {
        Field field;
        std::function<void()> change;
        // Checked before the change, after returning to the field and after a cancel, so it has to
        // compare everything that change sets. A part left out could get lost unnoticed.
        std::function<bool()> changed;
    };
    const QList<Case> cases{
        {Field::Labels,
         [&] {
             f.viewModel.fieldEdits()->setDraftLabels({QStringLiteral("ui")});
             // A label typed halfway, not yet added to the list, is part of the draft and must
             // come back with it.
             f.viewModel.fieldEdits()->setDraftLabelInput(QStringLiteral("half"));
         },
         [&] { return f.viewModel.fieldEdits()->draftLabels() == QStringList{QStringLiteral("ui")}
                      && f.viewModel.fieldEdits()->draftLabelInput() == QStringLiteral("half"); }},
        {Field::FixVersions, [&] { f.viewModel.fieldEdits()->setSelectedVersionIds({QStringLiteral("10")}); },
         [&] { return f.viewModel.fieldEdits()->selectedVersionIds() == QStringList{QStringLiteral("10")}; }},
        {Field::StoryPoints, [&] { f.viewModel.fieldEdits()->setDraftStoryPoints(QStringLiteral("5")); },
         [&] { return f.viewModel.fieldEdits()->draftStoryPoints() == QStringLiteral("5"); }},
        {Field::DueDate,
         [&] {
             f.viewModel.fieldEdits()->setDraftHasDueDate(true);
             f.viewModel.fieldEdits()->setDraftDueDate(QDate(2024, 7, 1));
         },
         [&] { return f.viewModel.fieldEdits()->draftHasDueDate() && f.viewModel.fieldEdits()->draftDueDate() == QDate(2024, 7, 1); }},
    };
    for (const Case &c : cases) {
        const QString name = IssueFieldEdits::editingFieldName(c.field);
        f.viewModel.startEditing(c.field);
        QVERIFY2(!c.changed(), qPrintable(name));
        // Priority serves as the place to switch to. Leaving the field for it is the moment when
        // its draft is either kept or found unchanged.
        f.viewModel.startEditing(Field::Priority); // unchanged: nothing kept
        QVERIFY2(!f.viewModel.fieldEdits()->keptDraftFieldSet().has(int(c.field)), qPrintable(name));
        f.viewModel.startEditing(c.field);
        c.change();
        f.viewModel.startEditing(Field::Priority);
        QVERIFY2(f.viewModel.fieldEdits()->keptDraftFieldSet().has(int(c.field)), qPrintable(name));
        f.viewModel.startEditing(c.field);
        QVERIFY2(c.changed(), qPrintable(name));
        // Cancel throws the draft away.
        f.viewModel.fieldEdits()->setEditingField(std::nullopt);
        f.viewModel.startEditing(c.field);
        QVERIFY2(!c.changed(), qPrintable(name));
    }

    // Another issue shows none of them; coming back, the summary (in edit
    // mode when the user left) opens again with its draft, and the
    // description's draft waits for its editor.
    f.viewModel.startEditing(Field::Description);
    // Both drafts were written before the loop and have survived its cancels, since a cancel drops
    // only the draft of the field being edited.
    QCOMPARE(f.viewModel.fieldEdits()->draftDescriptionText(), QStringLiteral("Steps to reproduce"));
    f.viewModel.startEditing(Field::Summary);
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Renamed"));
    f.open(QStringLiteral("PRJ-2"));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
    QVERIFY(f.viewModel.fieldEdits()->keptDraftFieldSet().fields.isEmpty());
    f.viewModel.startEditing(Field::Summary);
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Second"));
    // Cancelling here leaves no edit open on the second issue, so what shows after the return can
    // only come from PRJ-1.
    f.viewModel.fieldEdits()->setEditingField(std::nullopt);
    f.open(QStringLiteral("PRJ-1"));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Renamed"));
    QCOMPARE(f.viewModel.fieldEdits()->keptDraftFieldSet().fields, QList<int>{int(Field::Description)});

    // Saving the summary leaves the description editor the user went on to
    // open while the save ran, and forgets the saved draft.
    const GatePtr update = makeGate();
    f.issues.updateReplies.queued.append({{}, update});
    // The coroutine runs at once up to the gate, so the summary is already on its way when the
    // next line moves to another editor.
    auto save = f.viewModel.fieldEdits()->saveSummary();
    f.viewModel.startEditing(Field::Description);
    // Until the service has answered, the summary counts as unsaved and its draft is kept like
    // that of any field the user leaves.
    QCOMPARE(f.viewModel.fieldEdits()->keptDraftFieldSet().fields, QList<int>{int(Field::Summary)});
    // The reply has to carry the new title before the gate opens, because the re-fetch follows the
    // update directly and would otherwise bring the old title back.
    f.issues.issueReplies.forArgument[QStringLiteral("PRJ-1")].value.mutableFields().summary = QStringLiteral("Renamed");
    update->release();
    await(std::move(save));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Description));
    QCOMPARE(f.viewModel.fieldEdits()->draftDescriptionText(), QStringLiteral("Steps to reproduce"));
    QVERIFY(f.viewModel.fieldEdits()->keptDraftFieldSet().fields.isEmpty());
}

// A status change performs a transition and does not go through the field update, so its calls are
// recorded in another list. It still shares edit mode, error and saving state with the field
// saves.
void tst_IssueFieldEdits::statusAndTypeChanges()
{
    DetailPanelFixture f;
    f.open(QStringLiteral("PRJ-1"));
    // The two ids differ in meaning: 31 names the transition and is what gets sent, 4 is the
    // status the issue has afterwards.
    const JiraTransition done = makeTransition(QStringLiteral("31"), QStringLiteral("4"));
    f.viewModel.startEditing(Field::Status);
    f.issues.performReplies.queued.append({QStringLiteral("Workflow refused")});
    await(f.viewModel.fieldEdits()->changeStatus(done));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(QStringLiteral("Failed to change status: Workflow refused")));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Status));
    QVERIFY(f.updated.isEmpty());

    // The panel learns its new status from the re-fetch, so the scripted issue has to hold status
    // 4 before the transition runs again.
    f.issues.issueReplies.forArgument[QStringLiteral("PRJ-1")].value.mutableFields().status->id = QStringLiteral("4");
    await(f.viewModel.fieldEdits()->changeStatus(done));
    // The extra parentheses keep the comma between the template arguments from splitting the
    // expression into two arguments of the QCOMPARE macro.
    QCOMPARE(f.issues.performCalls.last(), (std::pair<QString, QString>(QStringLiteral("PRJ-1"), QStringLiteral("31"))));
    QCOMPARE(analyticsEventNames(f.analytics).last(), QStringLiteral("status_changed source=detail_panel"));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
    QCOMPARE(f.viewModel.issue()->fields().status->id, QStringLiteral("4"));
    QCOMPARE(f.updated.size(), 1);
    QVERIFY(!f.viewModel.fieldEdits()->isSaving());

    // The current type again: edit mode ends, nothing is sent.
    f.viewModel.startEditing(Field::IssueType);
    await(f.viewModel.fieldEdits()->changeIssueType(JiraIssueType{QStringLiteral("10001"), QStringLiteral("Task")}));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
    // The list is still empty after the completed status change too, which shows that the
    // transition sent no field update.
    QVERIFY(f.issues.updateBodies.isEmpty());
}

// A priority chosen while the summary saves ends first: the summary's editor
// must stay read-only until its own save has ended too.
void tst_IssueFieldEdits::savingLastsUntilTheLastSaveEnds()
{
    DetailPanelFixture f;
    f.open(QStringLiteral("PRJ-1"));
    f.viewModel.startEditing(Field::Summary);
    f.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    const GatePtr summaryGate = makeGate();
    const GatePtr priorityGate = makeGate();
    // Replies are handed out in the order of the calls. The summary must be saved first, or each
    // save would wait on the other's gate.
    f.issues.updateReplies.queued.append({{}, summaryGate});
    f.issues.updateReplies.queued.append({{}, priorityGate});
    auto summary = f.viewModel.fieldEdits()->saveSummary();
    auto priority = f.viewModel.fieldEdits()->saveField(QStringLiteral("priority"),
                                          AnyCodableValue::object({{QStringLiteral("id"), AnyCodableValue(QStringLiteral("2"))}}));
    QVERIFY(f.viewModel.fieldEdits()->isSaving());
    priorityGate->release();
    await(std::move(priority));
    QVERIFY(f.viewModel.fieldEdits()->isSaving());
    // The end of the priority save must not close this editor: a save ends edit mode only for its
    // own field.
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    summaryGate->release();
    await(std::move(summary));
    QVERIFY(!f.viewModel.fieldEdits()->isSaving());
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
}

// A session that ends takes the unsaved field drafts along to the next
// sign-in of the same account on the same site: the summary being edited
// and a description draft kept on another issue come back, the edit in
// progress opening again. Another account gets none of it.
void tst_IssueFieldEdits::fieldDraftsOutliveTheSessionForItsAccount()
{
    // The store is declared outside the block so that it outlives the first fixture, which holds a
    // pointer to it, and can pass the drafts on to the second.
    SessionDrafts drafts;
    // Drafts belong to a site and an account together. The session starts with the site alone, and
    // the account follows through identify.
    drafts.beginSession(QStringLiteral("cloud-1"));
    drafts.identify(QStringLiteral("account-a"));
    {
        DetailPanelFixture f;
        f.viewModel.setSessionDrafts(&drafts);
        f.open(QStringLiteral("PRJ-2"));
        f.viewModel.startEditing(Field::Description);
        f.viewModel.fieldEdits()->setDraftDescriptionText(QStringLiteral("Steps to reproduce"));
        f.open(QStringLiteral("PRJ-1"));
        f.viewModel.startEditing(Field::Summary);
        f.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed while signed in"));
        // The work has to be handed over while the session is still running. Once it has ended,
        // the same call changes nothing.
        f.viewModel.fieldEdits()->keepWorkForNextSession();
        drafts.endSession();
        // The view's teardown writes nothing over it.
        f.viewModel.fieldEdits()->keepWorkForNextSession();
    }
    QVERIFY(!drafts.hasDrafts());

    // Another account on the site: nothing comes back.
    drafts.beginSession(QStringLiteral("cloud-1"));
    drafts.identify(QStringLiteral("account-b"));
    QVERIFY(!drafts.hasDrafts());
    drafts.endSession();

    drafts.beginSession(QStringLiteral("cloud-1"));
    DetailPanelFixture g;
    g.viewModel.setSessionDrafts(&drafts);
    // The spy and the second view model are both attached before identify, since that call emits
    // the signal; anything connected later would miss it.
    QSignalSpy restored(&drafts, &SessionDrafts::restored);
    drafts.identify(QStringLiteral("account-a"));
    QCOMPARE(restored.count(), 1);
    // The returned key is the issue that was open when the session ended. Taking up the work does
    // not open it, so the caller does that next.
    QCOMPARE(g.viewModel.fieldEdits()->takeUpWorkOfEarlierSession(), QStringLiteral("PRJ-1"));
    g.open(QStringLiteral("PRJ-1"));
    QCOMPARE(g.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    QCOMPARE(g.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Renamed while signed in"));
    g.open(QStringLiteral("PRJ-2"));
    QCOMPARE(g.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Description));
    QCOMPARE(g.viewModel.fieldEdits()->draftDescriptionText(), QStringLiteral("Steps to reproduce"));

    // An explicit sign-out drops them.
    g.viewModel.fieldEdits()->keepWorkForNextSession();
    QVERIFY(drafts.hasDrafts());
    // Discarding comes before the session ends. Without it, endSession would hold the drafts for
    // this account's next sign-in, as it did above.
    drafts.discard();
    drafts.endSession();
    drafts.beginSession(QStringLiteral("cloud-1"));
    drafts.identify(QStringLiteral("account-a"));
    QVERIFY(!drafts.hasDrafts());
}

// Runs the tests on a core application without a GUI. The generated moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_IssueFieldEdits)
#include "tst_IssueFieldEdits.moc"
