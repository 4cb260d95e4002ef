/*
 * Checks how a filled-in create form becomes the JSON body of a create request, which required
 * fields are reported missing, how the create reply decodes, and what search text finds parent
 * candidates; nothing here touches a network. The larger tests are table-driven: a `_data` slot
 * adds the rows, and the slot of the same name runs once per row on a fresh form. A body goes
 * through buildFields and encodeJson, is parsed again and is compared as a JSON value, so key
 * order and white space in the goldens do not count, while the order inside arrays does.
 */
#include "create/CreateIssueRequest.h"
#include "create/CreateIssueRequestBuilder.h"
#include "create/CreateIssueResponse.h"
#include "create/CreateTestSupport.h"
#include "create/ParentCandidateQuery.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace CreateTest;

namespace {

// Lists both the parent field and the epic link, so the case using it shows which one wins: the
// golden has "parent" and no customfield_10014.
const QByteArray metaWithParent = R"([
    {"fieldId":"summary","name":"Summary","required":true,"schema":{"type":"string"}},
    {"fieldId":"parent","name":"Parent","required":false,"schema":{"type":"issuelink"}},
    {"fieldId":"customfield_10014","name":"Epic Link","required":false,"schema":{"type":"any","custom":"com.pyxis.greenhopper.jira:gh-epic-link"}},
    {"fieldId":"customfield_10030","name":"Team","required":false,"schema":{"type":"option"},"allowedValues":[{"id":"10100","value":"Core"}]}
])";

// Has no parent field, which leaves the epic link as the only way to send a parent. The summary is
// not listed either, yet the goldens still hold it: the fixed rows do not depend on the metadata.
const QByteArray metaWithEpicLink = R"([
    {"fieldId":"customfield_10014","name":"Epic Link","required":false,"schema":{"type":"any","custom":"com.pyxis.greenhopper.jira:gh-epic-link"}},
    {"fieldId":"customfield_10030","name":"Team","required":false,"schema":{"type":"option"}}
])";

// One form and the body it must give. `fill` gets a default-constructed form, so a case sets only
// what it is about, and a key that turns up in the body unasked fails the comparison.
struct BodyCase
{
    const char *name;
    std::function<void(CreateFormState &)> fill;
    QByteArray golden; // the "fields" object
};

// Built anew on each call. bodies_data() and bodies() both call it and agree only by position, so
// the order must be the same each time.
QList<BodyCase> bodyCases()
{
    return {
        {"minimal, summary as typed",
         [](CreateFormState &f) { f.summary = "  Fix it "; },
         R"({"project":{"key":"HBR"},"issuetype":{"id":"10001"},"summary":"  Fix it "})"},
        {"fixed rows",
         [](CreateFormState &f) {
             f.summary = "S";
             f.description = ADFDocument::fromPlainText("Hello");
             f.selectedPriority = option("2");
             // Only the account id goes into the body; the golden has no trace of the display
             // name.
             f.selectedAssignee = user("acc-1", "Ann");
             // Deliberately not in alphabetical order: the golden repeats "b" before "a", and
             // version 10 before 9, so sorting these lists on the way out would fail here.
             f.labels = {"b", "a"};
             f.selectedFixVersions = {option("10"), option("9")};
             f.selectedComponents = {option("7")};
             // Month and day are padded to two digits in the body: 4 March 2026 becomes
             // "2026-03-04".
             f.dueDate = QDate(2026, 3, 4);
         },
         R"({"project":{"key":"HBR"},"issuetype":{"id":"10001"},"summary":"S",
             "description":{"version":1,"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Hello"}]}]},
             "priority":{"id":"2"},"assignee":{"accountId":"acc-1"},"labels":["b","a"],
             "fixVersions":[{"id":"10"},{"id":"9"}],"components":[{"id":"7"}],"duedate":"2026-03-04"})"},
        {"empty lists add no keys",
         [](CreateFormState &f) { f.summary = "S"; f.description = ADFDocument(); },
         R"({"project":{"key":"HBR"},"issuetype":{"id":"10001"},"summary":"S",
             "description":{"version":1,"type":"doc","content":[]}})"},
        {"parent as object when the metadata lists parent",
         [](CreateFormState &f) {
             f.summary = "S";
             f.createMeta = meta(metaWithParent);
             f.selectedParent = issue("HBR-7", "Epic");
         },
         R"({"project":{"key":"HBR"},"issuetype":{"id":"10001"},"summary":"S","parent":{"key":"HBR-7"}})"},
        {"parent as epic-link text without parent",
         [](CreateFormState &f) {
             f.summary = "S";
             f.createMeta = meta(metaWithEpicLink);
             // The epic link takes the bare key as a string, "HBR-7", where the parent field takes
             // an object with a key.
             f.selectedParent = issue("HBR-7", "Epic");
         },
         R"({"project":{"key":"HBR"},"issuetype":{"id":"10001"},"summary":"S","customfield_10014":"HBR-7"})"},
        {"parent not sent without either field",
         [](CreateFormState &f) {
             f.summary = "S";
             // Metadata that is there but lists no field, unlike a form whose createMeta was never
             // set. The chosen parent is then left out without an error.
             f.createMeta = meta(R"([])");
             f.selectedParent = issue("HBR-7", "Epic");
         },
         R"({"project":{"key":"HBR"},"issuetype":{"id":"10001"},"summary":"S"})"},
        {"extra values: listed ones sent, null and unlisted ones not",
         [](CreateFormState &f) {
             f.summary = "S";
             f.createMeta = meta(metaWithEpicLink);
             f.additionalFieldValues.insert("customfield_10030", json(R"({"id":"10100"})"));
             // This field is listed in the metadata, so the null value alone is what keeps it out
             // of the body.
             f.additionalFieldValues.insert("customfield_10014", AnyCodableValue());
             f.additionalFieldValues.insert("customfield_99999", "left from another type");
             // The golden keeps "S": an extra value stored under the id of a fixed row must not
             // replace what that row holds.
             f.additionalFieldValues.insert("summary", "not from here");
         },
         R"({"project":{"key":"HBR"},"issuetype":{"id":"10001"},"summary":"S","customfield_10030":{"id":"10100"}})"},
        {"paragraph fields go as documents, one-line text as text",
         [](CreateFormState &f) {
             f.summary = "S";
             f.createMeta = meta(R"([
                 {"fieldId":"customfield_10035","name":"Release notes","required":false,"schema":{"type":"string","custom":"com.atlassian.jira.plugin.system.customfieldtypes:textarea"}},
                 {"fieldId":"environment","name":"Environment","required":false,"schema":{"type":"string","system":"environment"}},
                 {"fieldId":"customfield_10037","name":"Ref","required":false,"schema":{"type":"string","custom":"com.atlassian.jira.plugin.system.customfieldtypes:textfield"}}])");
             // The line break splits the text into two paragraphs of one document, not one
             // paragraph with a break inside it.
             f.setDocumentText("Line one\nLine two", "customfield_10035");
             // A text value of a paragraph field (a default, a kept form) goes as a document too.
             f.additionalFieldValues.insert("environment", "macOS 15");
             // Also a string field, but with the one-line custom type, so the value must stay a
             // plain string; the schema's custom or system name makes the difference.
             f.setTextValue("REF-1", "customfield_10037");
         },
         R"({"project":{"key":"HBR"},"issuetype":{"id":"10001"},"summary":"S",
             "customfield_10035":{"version":1,"type":"doc","content":[
                 {"type":"paragraph","content":[{"type":"text","text":"Line one"}]},
                 {"type":"paragraph","content":[{"type":"text","text":"Line two"}]}]},
             "environment":{"version":1,"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"macOS 15"}]}]},
             "customfield_10037":"REF-1"})"},
        {"no metadata: no extra values",
         [](CreateFormState &f) {
             f.summary = "S";
             // The same value is sent in the case above whose metadata lists this field. Without
             // metadata nothing says that the field belongs to the type, so it is dropped.
             f.additionalFieldValues.insert("customfield_10030", json(R"({"id":"10100"})"));
         },
         R"({"project":{"key":"HBR"},"issuetype":{"id":"10001"},"summary":"S"})"},
    };
}

QJsonValue parsed(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A golden that does not parse would otherwise come back as an empty object, and the failed
    // comparison would seem to blame the builder. Stopping the run points at the golden itself.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad golden: %s", qPrintable(error.errorString()));
    return document.object();
}

} // namespace

class tst_CreateIssueRequest : public QObject
{
    Q_OBJECT

private slots:
    void validationMessages_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("message");
        // Project and issue type are marked required but are missing from the expected keys: they
        // reach buildFields as arguments and are not values of the form.
        const QByteArray required = R"([
            {"fieldId":"summary","name":"Summary","required":true},
            {"fieldId":"issuetype","name":"Issue Type","required":true},
            {"fieldId":"project","name":"Project","required":true},
            {"fieldId":"priority","name":"priority","required":true},
            {"fieldId":"customfield_1","name":"Zone","required":true},
            {"fieldId":"customfield_2","name":"Area","required":true},
            {"fieldId":"customfield_3","name":"Optional","required":false}
        ])";
        // The empty byte array leaves createMeta unset, so this row shows that the summary is
        // required even without metadata, and that white space alone does not count as one.
        QTest::newRow("only spaces, no metadata") << " \n\t " << QByteArray() << QStringList{"summary"}
                                                  << "Summary is required";
        QTest::newRow("one missing field") << "S" << QByteArray(R"([{"fieldId":"customfield_1","name":"Zone","required":true}])")
                                           << QStringList{"customfield_1"} << "Zone is required";
        // The keys are in order of field id, but the bullets are in order of their text: Area
        // (customfield_2) comes before Zone (customfield_1). Code-point order puts capitals first,
        // so "priority" follows "Zone"; a locale-aware sort would put it earlier.
        QTest::newRow("several, code-point order")
            << "" << required << QStringList{"customfield_1", "customfield_2", "priority", "summary"}
            << QString::fromUtf8("Please fill in all required fields:\n\u2022 Area is required\n\u2022 Summary is required\n"
                                 "\u2022 Zone is required\n\u2022 priority is required");
        QTest::newRow("nothing missing") << "S" << QByteArray(R"([{"fieldId":"summary","name":"Summary","required":true}])")
                                         << QStringList{} << "";
    }

    void validationMessages()
    {
        QFETCH(QString, summary);
        QFETCH(QByteArray, fields);
        QFETCH(QStringList, keys);
        QFETCH(QString, message);
        CreateFormState form;
        form.summary = summary;
        if (!fields.isEmpty())
            form.createMeta = meta(fields);
        const auto errors = CreateIssueRequestBuilder::validate(form);
        QCOMPARE(errors.keys(), keys);
        QCOMPARE(CreateIssueRequestBuilder::validationMessage(errors), message);
    }

    void bodies_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = bodyCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases.at(i).name) << i;
    }

    void bodies()
    {
        QFETCH(int, index);
        // Must be a copy: the list is a temporary that is gone after this statement, and a
        // reference into it would dangle.
        const BodyCase c = bodyCases().at(index);
        CreateFormState form;
        c.fill(form);
        const CreateIssueRequest request{CreateIssueRequestBuilder::buildFields(form, "HBR", "10001")};
        const QJsonDocument sent = QJsonDocument::fromJson(encodeJson(request));
        // The goldens cover only what is inside "fields", so the wrapper is checked here: a second
        // top-level key would otherwise go unseen.
        QCOMPARE(sent.object().keys(), QStringList{"fields"});
        QCOMPARE(QJsonValue(sent.object().value("fields")), parsed(c.golden));
    }

    void createReplyNeedsIdKeyAndSelf()
    {
        // The extra key must be ignored, so that a site adding to its reply does not make a
        // successful create look failed.
        const auto reply = decodeJson<CreateIssueResponse>(
            QByteArray("{\"id\":\"10050\",\"key\":\"HBR-46\",\"self\":\"https:" "//x/rest/api/3/issue/10050\",\"extra\":1}"));
        QCOMPARE(reply.key, QString("HBR-46"));
        QCOMPARE(reply.self_, QString("https:" "//x/rest/api/3/issue/10050"));
        // A reply without "self" throws instead of giving a half-filled response.
        QVERIFY_THROWS_EXCEPTION(std::exception, decodeJson<CreateIssueResponse>(QByteArray(R"({"id":"1","key":"K"})")));
    }

    void parentQuery_data()
    {
        QTest::addColumn<int>("selected"); // index into the types, -1 none
        QTest::addColumn<QString>("projectKey");
        QTest::addColumn<QString>("jql");
        QTest::newRow("no type") << -1 << "HBR" << R"(project = "HBR" ORDER BY updated DESC)";
        QTest::newRow("level 0 finds level 1") << 1 << "HBR"
                                               << R"(project = "HBR" AND issuetype in ("Epic") ORDER BY updated DESC)";
        // The sub-task is at level -1 and so finds the types at level 0. Their names are quoted
        // for the query: a quote becomes \" and a backslash becomes \\, which the C++ literal
        // doubles once more.
        QTest::newRow("sub-task finds standard types") << 4 << "HBR"
            << "project = \"HBR\" AND issuetype in (\"Story\", \"Task \\\"quoted\\\"\", \"Bug\\\\x\") ORDER BY updated DESC";
        // The epic is at level 1 and no type is at level 2, so the search falls back to the type
        // named Epic instead of dropping the clause.
        QTest::newRow("top level falls back to epics") << 0 << "HBR"
                                                       << R"(project = "HBR" AND issuetype in ("Epic") ORDER BY updated DESC)";
        // Unescaped, the quote in the key would end the string and the rest would be read as a
        // second condition; escaped, it all stays one project name.
        QTest::newRow("key is escaped") << 1 << "A\" OR project = \"B"
            << "project = \"A\\\" OR project = \\\"B\" AND issuetype in (\"Epic\") ORDER BY updated DESC";
    }

    void parentQuery()
    {
        QFETCH(int, selected);
        QFETCH(QString, projectKey);
        QFETCH(QString, jql);
        // The rows choose from this list by position: 0 is the epic, 1 the story and 4 the
        // sub-task. Reordering it changes what the rows test.
        const QList<JiraIssueType> types{issueType("1", "Epic", false, 1), issueType("2", "Story", false, 0),
                                         issueType("3", "Task \"quoted\"", false, 0), issueType("4", "Bug\\x"),
                                         issueType("5", "Sub-task", true, -1)};
        const auto chosen = selected < 0 ? std::nullopt : std::optional(types.at(selected));
        QCOMPARE(ParentCandidateQuery::jql(projectKey, ParentCandidateQuery::parentIssueTypeNames(chosen, types)), jql);
    }

    void parentTypesWithoutEpicsGiveNoClause()
    {
        // Neither a type one level above the story nor one named Epic is there, so both ways of
        // finding a parent type come up empty.
        const QList<JiraIssueType> types{issueType("2", "Story", false, 0), issueType("3", "Task", false, 0)};
        QVERIFY(ParentCandidateQuery::parentIssueTypeNames(types.at(0), types).isEmpty());
        // Given without levels, so the epic can only be found by its name. The match ignores case,
        // and the result keeps the spelling of the site.
        const QList<JiraIssueType> named{issueType("1", "EPIC"), issueType("2", "Story")};
        QCOMPARE(ParentCandidateQuery::parentIssueTypeNames(named.at(1), named), QStringList{"EPIC"});
    }
};

QTEST_GUILESS_MAIN(tst_CreateIssueRequest)
#include "tst_CreateIssueRequest.moc"
