/*
 * Checks how issue JSON is decoded into JiraIssue and AgileBoardIssuesResponse and written back
 * out. Small helpers build the input as text: fill() puts shared records into templates,
 * simpleFields() and richFields() make the fields object, issue() wraps it, and page() wraps a
 * list of issues. The tests pass that text to decodeJson(), inspect typed fields and
 * additionalFields side by side, and often encode and decode again to compare. Table-driven tests
 * take their rows from a matching _data function. Two tests read sample files from a folder named
 * at build time and are skipped when it is absent.
 */
#include <QtTest>

#include "model/AgileBoardIssuesResponse.h"
#include "model/JiraIssue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Issues and board pages: typed fields, the description fallback, additional
// fields, strict failures naming their path, writing back, equality and
// sharing.
class tst_JiraIssue : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these private slots in declaration order. A slot whose name ends in _data is
    // not a test of its own: it supplies the rows for the slot with the same name without the
    // suffix, so the two names must change together.
    void realisticPageDecodes();
    void description_data();
    void description();
    void failures_data();
    void failures();
    void encoding();
    void equalityAndSharing();
    void recordsSharedWithinAReply();
    void samplesDecode_data();
    void samplesDecode();
    void renderedDescription_data();
    void renderedDescription();
};

namespace {

const char *const kUser = R"({"self":"https://x/rest/api/3/user?accountId=5b1","accountId":"5b1","displayName":"Ann Lee",
    "active":true,"timeZone":"Europe/Berlin","accountType":"atlassian",
    "avatarUrls":{"48x48":"https://a/48","24x24":"https://a/24","16x16":"https://a/16","32x32":"https://a/32"}})";
const char *const kStatus = R"({"self":"https://x/rest/api/3/status/3","description":"","iconUrl":"https://x/","name":"In Progress","id":"3",
    "statusCategory":{"self":"https://x/rest/api/3/statuscategory/4","id":4,"key":"indeterminate","colorName":"yellow","name":"In Progress"}})";
const char *const kStory = R"({"self":"https://x/rest/api/3/issuetype/10001","id":"10001","description":"A story","iconUrl":"https://x/i.png",
    "name":"Story","subtask":false,"avatarId":10315,"hierarchyLevel":0})";
// Carries fewer members than the story type: no self, description or iconUrl. It also gives a
// subtask flag of true, which realisticPageDecodes() reads back through the subtask of the rich
// issue.
const char *const kSubtaskType = R"({"id":"10003","name":"Sub-task","subtask":true,"hierarchyLevel":-1})";

// Replaces every occurrence of each placeholder with a complete JSON object, so a template writes
// $USER without quotes where a value belongs. No placeholder is a prefix of another and no
// inserted record contains one, so the order of the four replacements does not matter, and filling
// a text twice is harmless.
QByteArray fill(QByteArray text)
{
    text.replace("$USER", kUser);
    text.replace("$STATUS", kStatus);
    text.replace("$STORY", kStory);
    text.replace("$SUBTYPE", kSubtaskType);
    return text;
}

// The fields of one issue with everything a board page can carry.
QByteArray richFields()
{
    // Mixes the shapes the decoder has to tell apart: nulls, empty lists, whole and fractional
    // numbers, nested records, and ids sent both as text and as numbers. The time values agree
    // with each other for an eight-hour day: 2d is 16 h or 57600 s, 1d 5h is 13 h or 46800 s, and
    // 3h is 10800 s. The assertions in realisticPageDecodes() quote many of these values, so both
    // places change together.
    return fill(R"({
      "summary":"Make the board faster",
      "description":{"version":1,"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Cards ","marks":[{"type":"strong"}]},{"type":"mention","attrs":{"id":"5b1","text":"@Ann"}}]}]},
      "status":$STATUS, "issuetype":$STORY,
      "priority":{"self":"https://x/rest/api/3/priority/2","iconUrl":"https://x/high.svg","name":"High","id":"2"},
      "assignee":$USER, "reporter":$USER, "creator":$USER,
      "project":{"self":"https://x/rest/api/3/project/10000","id":"10000","key":"TAV","name":"Tavolin","projectTypeKey":"software","simplified":false,
                 "avatarUrls":{"48x48":"https://p/48","24x24":"https://p/24","16x16":"https://p/16","32x32":"https://p/32"}},
      "created":"2024-03-05T10:15:30.123+0100", "updated":"2024-03-06T08:00:00.000+0000",
      "duedate":"2024-04-01", "resolutiondate":null, "resolution":null,
      "statuscategorychangedate":"2024-03-05T10:15:31.000+0100", "lastViewed":null, "workratio":-1,
      "labels":["perf","ui"],
      "fixVersions":[{"self":"https://x/v/1","id":"10020","name":"1.0","archived":false,"released":false,"releaseDate":"2024-05-01"}],
      "components":[{"self":"https://x/c/1","id":"10100","name":"Board"}],
      "attachment":[{"self":"https://x/att/1","id":"10200","filename":"trace.png","author":$USER,"created":"2024-03-05T10:20:00.000+0100",
                     "size":2048,"mimeType":"image/png","content":"https://x/att/content/1","thumbnail":"https://x/att/thumb/1"}],
      "comment":{"comments":[{"self":"https://x/c/9","id":"10300","author":$USER,"updateAuthor":$USER,
                              "body":{"version":1,"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Looks good"}]}]},
                              "created":"2024-03-05T11:00:00.000+0100","updated":"2024-03-05T11:00:00.000+0100","jsdPublic":true}],
                 "self":"https://x/issue/10001/comment","maxResults":1,"total":1,"startAt":0},
      "subtasks":[{"id":"10002","key":"TAV-2","self":"https://x/issue/10002",
                   "fields":{"summary":"Measure","status":$STATUS,"priority":{"name":"Low","id":"4"},"issuetype":$SUBTYPE}}],
      "parent":{"id":"10000","key":"TAV-0","self":"https://x/issue/10000",
                "fields":{"summary":"Performance epic","status":$STATUS,"priority":{"name":"High","id":"2"},
                          "issuetype":{"id":"10000","name":"Epic","subtask":false,"hierarchyLevel":1}}},
      "issuelinks":[{"id":"10400","self":"https://x/link/10400",
                     "type":{"id":"10000","name":"Blocks","inward":"is blocked by","outward":"blocks","self":"https://x/lt/1"},
                     "outwardIssue":{"id":"10005","key":"TAV-5","self":"https://x/issue/10005",
                                     "fields":{"summary":"Ship","status":$STATUS,"issuetype":$STORY}}}],
      "watches":{"self":"https://x/watchers","watchCount":2,"isWatching":true},
      "votes":{"self":"https://x/votes","votes":0,"hasVoted":false},
      "worklog":{"startAt":0,"maxResults":20,"total":1,
                 "worklogs":[{"self":"https://x/wl/1","author":$USER,"updateAuthor":$USER,
                              "comment":{"version":1,"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Profiling"}]}]},
                              "created":"2024-03-05T12:00:00.000+0100","updated":"2024-03-05T12:00:00.000+0100",
                              "started":"2024-03-05T09:00:00.000+0100","timeSpent":"3h","timeSpentSeconds":10800,"id":"10500","issueId":"10001"}]},
      "timetracking":{"originalEstimate":"2d","remainingEstimate":"1d 5h","timeSpent":"3h",
                      "originalEstimateSeconds":57600,"remainingEstimateSeconds":46800,"timeSpentSeconds":10800},
      "timeestimate":46800, "timespent":10800, "aggregatetimespent":null,
      "sprint":{"id":37,"self":"https://x/sprint/37","state":"active","name":"Sprint 7","startDate":"2024-03-01T09:00:00.000Z",
                "endDate":"2024-03-15T09:00:00.000Z","originBoardId":4,"goal":""},
      "closedSprints":[{"id":36,"name":"Sprint 6","state":"closed"}],
      "epic":{"id":10000,"key":"TAV-0","self":"https://x/epic/10000","name":"Performance","summary":"Performance epic",
              "color":{"key":"color_4"},"done":false},
      "storyPoints":3,
      "customfield_10020":[{"id":37,"name":"Sprint 7","state":"active","boardId":4},{"id":36,"name":"Sprint 6","state":"closed","boardId":4}],
      "customfield_10030":{"self":"https://x/option/1","value":"Backend","id":"10040"},
      "customfield_10031":[{"self":"https://x/option/2","value":"iOS","id":"10041"},{"self":"https://x/option/3","value":"Mac","id":"10042"}],
      "customfield_10032":null,
      "customfield_10033":5,
      "customfield_10034":2.5,
      "customfield_10035":"0|i00073:",
      "customfield_10036":{"hasEpicLinkFieldDependency":false,"showField":false,"nonEditableReason":{"reason":"PLUGIN_LICENSE_ERROR","message":"Premium"}},
      "customfield_10037":[],
      "issuerestriction":{"issuerestrictions":{},"shouldDisplay":false}
    })");
}

// The id goes into three members: issue("10001", ...) gives id "10001", a self address ending in
// 10001 and key "TAV-10001". The fields argument is pasted in as it stands, which lets
// failures_data() pass "{}" or even "[]" in place of a proper fields object.
QByteArray issue(const QByteArray &id, const QByteArray &fields)
{
    return R"({"expand":"operations,changelog","id":")" + id + R"(","self":"https://x/rest/agile/1.0/issue/)" + id
        + R"(","key":"TAV-)" + id + R"(","fields":)" + fields + "}";
}

// The total member is the number of issues passed in, so the two agree by construction. Text given
// as extra lands between maxResults and total, so it has to be complete members ending with a
// comma.
QByteArray page(const QList<QByteArray> &issues, const QByteArray &extra = QByteArray())
{
    QByteArray out = R"({"expand":"schema,names","startAt":0,"maxResults":50,)" + extra + R"("total":)"
        + QByteArray::number(issues.size()) + R"(,"issues":[)";
    // The comma goes before every element but the first, so an empty list gives "[]" and two
    // issues give one separator. The elements are not checked, which lets a test place a broken
    // issue at a chosen index.
    for (qsizetype i = 0; i < issues.size(); ++i)
        out += (i ? "," : "") + issues.at(i);
    return out + "]}";
}

// Equal but for the copies under typed keys in additionalFields.
bool equalApartFromTypedCopies(JiraIssue a, JiraIssue b)
{
    // Both issues arrive by value, so removing keys here edits local copies and the caller's
    // issues keep their additionalFields. Custom fields are not among the removed typed keys as
    // long as knownFieldKeys() lists typed ones, so they still take part in the comparison.
    for (const QString &key : JiraIssueFields::knownFieldKeys()) {
        a.mutableFields().additionalFields.remove(key);
        b.mutableFields().additionalFields.remove(key);
    }
    return a == b;
}

// The extra members follow status directly, so the text must start with a comma or be empty:
// ,"storyPoints":3 gives an object with three members. Placeholders inside the extra text are
// filled as well, because fill() runs on the joined result.
QByteArray simpleFields(const QByteArray &extraMembers)
{
    return fill(R"({"summary":"S","status":$STATUS)" + extraMembers + "}");
}

} // namespace

// Decodes one page of three issues: a rich one, one whose description is plain text, and one whose
// document contains fractional widths. Typed values come first, then the untyped copies, then a
// round trip of the whole page.
void tst_JiraIssue::realisticPageDecodes()
{
    // In a raw string the \n stays a backslash and an n, which is the JSON escape for a line
    // break. The decoder turns it into a real newline, and the ordinary literal compared with
    // further down contains that newline.
    const QByteArray plain = simpleFields(R"(,"description":"Line one\nLine two")");
    const QByteArray fractional = simpleFields(
        R"(,"description":{"version":1,"type":"doc","content":[{"type":"mediaSingle","attrs":{"layout":"center","width":66.67,"widthType":"percentage"},"content":[{"type":"media","attrs":{"id":"f1","type":"file","collection":"jira-10001","width":1200,"height":800}}]},{"type":"layoutSection","content":[{"type":"layoutColumn","attrs":{"width":33.33},"content":[{"type":"paragraph"}]}]}]})");
    const QByteArray bytes = page({issue("10001", richFields()), issue("10002", plain), issue("10003", fractional)});

    const auto response = decodeJson<AgileBoardIssuesResponse>(bytes);
    QCOMPARE(response.startAt, 0);
    QCOMPARE(response.maxResults, 50);
    QCOMPARE(response.total, 3);
    QCOMPARE(response.issues.size(), 3);

    const JiraIssue &rich = response.issues.at(0);
    QCOMPARE(rich.id(), QStringLiteral("10001"));
    QCOMPARE(rich.key(), QStringLiteral("TAV-10001"));
    QCOMPARE(rich.self(), std::optional<QString>(QStringLiteral("https://x/rest/agile/1.0/issue/10001")));
    const JiraIssueFields &f = rich.fields();
    QCOMPARE(f.summary, QStringLiteral("Make the board faster"));
    QVERIFY(f.description);
    // The paragraph holds a bold text "Cards " and a mention whose attrs carry "@Ann". Plain text
    // drops the mark and joins the two inline nodes without adding a separator, giving "Cards
    // @Ann".
    QCOMPARE(f.description->plainText(), QStringLiteral("Cards @Ann"));
    QCOMPARE(f.status->statusCategory->key, QStringLiteral("indeterminate"));
    QCOMPARE(f.issuetype->name, QStringLiteral("Story"));
    QCOMPARE(f.priority->name, QStringLiteral("High"));
    QCOMPARE(f.assignee->displayName, QStringLiteral("Ann Lee"));
    QCOMPARE(f.project->key, QStringLiteral("TAV"));
    // Dates stay text exactly as sent, including milliseconds and the +0100 offset. Parsing them
    // into a date type, or converting them to UTC, would break this comparison.
    QCOMPARE(f.created, std::optional<QString>(QStringLiteral("2024-03-05T10:15:30.123+0100")));
    QCOMPARE(f.duedate, std::optional<QString>(QStringLiteral("2024-04-01")));
    // Both members were sent as null. For an optional field null reads the same as a missing key,
    // while a required field such as summary fails on null, as failures_data() lists.
    QVERIFY(!f.resolutiondate);
    QVERIFY(!f.resolution);
    QCOMPARE(f.labels, std::optional<QList<QString>>({QStringLiteral("perf"), QStringLiteral("ui")}));
    QCOMPARE(f.fixVersions->size(), 1);
    QCOMPARE(f.components->at(0).name, QStringLiteral("Board"));
    QCOMPARE(f.attachment->at(0).filename, QStringLiteral("trace.png"));
    QCOMPARE(f.comment->comments->at(0).body->plainText(), QStringLiteral("Looks good"));
    QCOMPARE(f.subtasks->size(), 1);
    // A subtask is reached through key() and fields() like a full issue, whereas parent and the
    // linked issue below are records with plain members.
    QCOMPARE(f.subtasks->at(0).key(), QStringLiteral("TAV-2"));
    QCOMPARE(f.subtasks->at(0).fields().issuetype->subtask, true);
    QCOMPARE(f.parent->key, QStringLiteral("TAV-0"));
    QCOMPARE(f.parent->fields->issuetype->name, QStringLiteral("Epic"));
    QVERIFY(!f.issuelinks->at(0).inwardIssue);
    QCOMPARE(f.issuelinks->at(0).outwardIssue->key, QStringLiteral("TAV-5"));
    QCOMPARE(f.watches->watchCount, 2);
    QCOMPARE(f.votes->hasVoted, false);
    QCOMPARE(f.worklog->worklogs->at(0).comment->plainText(), QStringLiteral("Profiling"));
    QCOMPARE(f.timetracking->remainingEstimate, std::optional<QString>(QStringLiteral("1d 5h")));
    QCOMPARE(f.sprint->name, QStringLiteral("Sprint 7"));
    // The page sends this id as the number 10000, yet the typed field holds the text "10000". The
    // copy in additionalFields keeps the number, which is checked further down.
    QCOMPARE(f.epic->id, std::optional<QString>(QStringLiteral("10000")));
    QCOMPARE(f.epic->color->key, std::optional<QString>(QStringLiteral("color_4")));
    QCOMPARE(f.storyPoints, std::optional<double>(3.0));

    // Every non-null member whose key is neither excluded nor standard.
    QStringList keys = f.additionalFields.keys();
    // Sorting both sides the same way keeps the check about which keys are present, not about the
    // order in which keys() lists them.
    keys.sort();
    // Some keys appear here although they also have a typed field, such as reporter, epic, sprint
    // and storyPoints; others, such as summary, status and labels, do not. Members sent as null,
    // like customfield_10032 and lastViewed, are missing, while the empty list of
    // customfield_10037 stays. A new member in richFields() may need an entry here.
    QCOMPARE(keys, QStringList({"closedSprints", "components", "created", "creator", "customfield_10020", "customfield_10030",
                                "customfield_10031", "customfield_10033", "customfield_10034", "customfield_10035",
                                "customfield_10036", "customfield_10037", "epic", "issuerestriction", "parent",
                                "reporter", "sprint", "statuscategorychangedate", "storyPoints", "timeestimate",
                                "timespent", "timetracking", "updated", "votes", "watches", "workratio"}));
    const auto &extra = f.additionalFields;
    QCOMPARE(extra.value("customfield_10033"), AnyCodableValue(5));
    QCOMPARE(extra.value("customfield_10034"), AnyCodableValue(2.5));
    QCOMPARE(extra.value("storyPoints"), AnyCodableValue(3));
    // Indexing a value by member name yields an optional, because the member may be missing; that
    // is why the expected side is wrapped in std::optional. List elements are reached with at(),
    // as for the second sprint below.
    QCOMPARE(extra.value("customfield_10030")["value"], std::optional<AnyCodableValue>("Backend"));
    QCOMPARE(extra.value("customfield_10031").size(), 2);
    QCOMPARE(extra.value("customfield_10020").at(1)["state"], std::optional<AnyCodableValue>("closed"));
    QCOMPARE(extra.value("customfield_10037"), AnyCodableValue(QList<AnyCodableValue>()));
    QCOMPARE(extra.value("reporter")["displayName"], std::optional<AnyCodableValue>("Ann Lee"));
    QCOMPARE(extra.value("epic")["id"], std::optional<AnyCodableValue>(10000));

    // Plain-text description: one paragraph with one unmarked text node.
    const JiraIssueFields &p = response.issues.at(1).fields();
    QVERIFY(p.description);
    QCOMPARE(p.description->version, 1);
    QCOMPARE(p.description->type, QStringLiteral("doc"));
    QCOMPARE(p.description->content.size(), 1);
    const ADFNode &paragraph = p.description->content.at(0);
    QCOMPARE(paragraph.kind(), ADFNode::Kind::Paragraph);
    QCOMPARE(paragraph.content().size(), 1);
    QCOMPARE(paragraph.content().at(0).text(), std::optional<QString>(QStringLiteral("Line one\nLine two")));
    QVERIFY(paragraph.content().at(0).marks().isEmpty());

    // A fractional picture width keeps the description, and writes back as sent.
    const JiraIssueFields &m = response.issues.at(2).fields();
    QVERIFY(m.description);
    // The searched pieces have no space after the colon, so they match compact output. They also
    // require 66.67 to be written with just those digits; a longer rendering of the nearest binary
    // fraction would not match.
    const QByteArray written = encodeJson(*m.description);
    QVERIFY2(written.contains(R"("width":66.67)"), written.constData());
    QVERIFY2(written.contains(R"("widthType":"percentage")"), written.constData());
    QVERIFY2(written.contains(R"("width":33.33)"), written.constData());

    // The page survives a round trip.
    const auto again = decodeJson<AgileBoardIssuesResponse>(encodeJson(response));
    QCOMPARE(again.issues.size(), 3);
    for (qsizetype i = 0; i < 3; ++i)
        QVERIFY2(equalApartFromTypedCopies(again.issues.at(i), response.issues.at(i)), qPrintable(QString::number(i)));
    // Under a typed key the typed value is what is written back, so members the
    // typed record does not know (the reporter's "self") are not: the copy in
    // additionalFields is the only part that changes.
    QVERIFY(again.issues.at(0) != response.issues.at(0));
    QVERIFY(!again.issues.at(0).fields().additionalFields.value("reporter")["self"]);
    QVERIFY(response.issues.at(0).fields().additionalFields.value("reporter")["self"]);
}

// A valid document whose text sits `depth` node levels deep (lists in lists).
static QByteArray nestedDescription(int depth)
{
    // Builds from the inside out: it starts with the paragraph and wraps one more node around it
    // per pass. The first wrapper is a listItem, so an even depth ends with a bulletList
    // outermost. Depth 2 gives bulletList, listItem, paragraph, text. Callers should keep the
    // depth even, or a listItem ends up directly under the document.
    QByteArray content = R"([{"type":"paragraph","content":[{"type":"text","text":"deep"}]}])";
    for (int level = 0; level < depth; ++level)
        content = QByteArray(R"([{"type":")") + (level % 2 == 0 ? "listItem" : "bulletList") + R"(","content":)" + content + "}]";
    return R"({"version":1,"type":"doc","content":)" + content + "}";
}

void tst_JiraIssue::description_data()
{
    // The two flags separate three outcomes: a usable description, an unreadable one whose text
    // was rescued, and none at all. No row sets both flags. The text columns matter when their own
    // flag is true and are otherwise left empty.
    QTest::addColumn<QByteArray>("member"); // the "description" member, or empty for none
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("plainText");
    QTest::addColumn<bool>("unreadable"); // there, but neither a document nor text
    QTest::addColumn<QString>("unreadableText");

    QTest::newRow("document") << QByteArray(R"({"version":1,"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"d"}]}]})") << true << "d" << false << "";
    QTest::newRow("text") << QByteArray(R"("plain")") << true << "plain" << false << "";
    // One space counts as a description, so the text is not trimmed before it is tested for
    // emptiness. The empty text in the next row is treated like a missing member and is not
    // reported as unreadable.
    QTest::newRow("one space is kept") << QByteArray(R"(" ")") << true << " " << false << "";
    QTest::newRow("empty text") << QByteArray(R"("")") << false << "" << false << "";
    QTest::newRow("missing") << QByteArray() << false << "" << false << "";
    QTest::newRow("null") << QByteArray("null") << false << "" << false << "";
    QTest::newRow("number") << QByteArray("42") << false << "" << true << "";
    QTest::newRow("list") << QByteArray(R"(["a"])") << false << "" << true << "";
    // The heading level is the text "2" where a number is needed, and that one attribute makes the
    // whole document unreadable. Nothing in it carries text, so the rescued text is empty, but the
    // unreadable state is still recorded.
    QTest::newRow("invalid document") << QByteArray(R"({"version":1,"type":"doc","content":[{"type":"heading","attrs":{"level":"2"}}]})") << false << "" << true << "";
    QTest::newRow("object without version") << QByteArray(R"({"type":"doc","content":[]})") << false << "" << true << "";
    // The bad heading level rejects the document, but its text is still collected. Blocks are
    // separated by newlines: "Plan", then the paragraph with "Ask ", "@Ann", a space and
    // ":smile:". The hard break starts a new line for the card's address, and each list item gets
    // its own line. The text node without text, the bare 7 and the rule add nothing, not even an
    // empty line.
    QTest::newRow("malformed node, text kept")
        << QByteArray(R"({"version":1,"type":"doc","content":[{"type":"heading","attrs":{"level":"2"},"content":[{"type":"text","text":"Plan"}]},)"
                      R"({"type":"paragraph","content":[{"type":"text","text":"Ask "},{"type":"mention","attrs":{"id":"1","text":"@Ann"}},{"type":"text","text":" "},)"
                      R"({"type":"emoji","attrs":{"shortName":":smile:"}},{"type":"hardBreak"},{"type":"inlineCard","attrs":{"url":"https://x.test/1"}},{"type":"text"}]},)"
                      R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"one"}]}]},)"
                      R"({"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"two"}]}]}]},7,{"type":"rule"}]})")
        << false << "" << true << "Plan\nAsk @Ann :smile:\nhttps://x.test/1\none\ntwo";
    // Together with the next row this brackets the accepted nesting depth: 100 wrappers still
    // decode as a document, 500 do not. The text is recovered even from the deeper one, so going
    // too deep loses the structure but not the words.
    QTest::newRow("nested 500 levels") << nestedDescription(500) << false << "" << true << "deep";
    QTest::newRow("nested 100 levels") << nestedDescription(100) << true << "deep" << false << "";
}

void tst_JiraIssue::description()
{
    QFETCH(QByteArray, member);
    QFETCH(bool, present);
    QFETCH(QString, plainText);
    QFETCH(bool, unreadable);
    QFETCH(QString, unreadableText);
    // An empty member adds nothing at all, so the key is really missing in that row. This differs
    // from the "null" row, which sends the key with a null value.
    const QByteArray fields = simpleFields(member.isEmpty() ? QByteArray() : ",\"description\":" + member);
    const JiraIssue decoded = decodeJson<JiraIssue>(issue("1", fields));
    QCOMPARE(decoded.fields().description.has_value(), present);
    if (present)
        QCOMPARE(decoded.fields().description->plainText(), plainText);
    // The optional itself carries the meaning. For the number 42 it is present and holds an empty
    // text, which says that something was sent but no words were found. Testing for an empty text
    // instead would confuse that with an issue without a description.
    QCOMPARE(decoded.fields().unreadableDescription.has_value(), unreadable);
    if (unreadable)
        QCOMPARE(*decoded.fields().unreadableDescription, unreadableText);
    // Holds for every row, including those with an unreadable description: the raw value must not
    // slip into additionalFields, where it would be a second record of the same member.
    QVERIFY(!decoded.fields().additionalFields.contains(QStringLiteral("description")));
    // Whatever was sent, an issue that held one is not equal to one without.
    if (present || unreadable)
        QVERIFY(decoded != decodeJson<JiraIssue>(issue("1", simpleFields(QByteArray()))));
}

void tst_JiraIssue::failures_data()
{
    QTest::addColumn<QByteArray>("json");
    // The error kind is stored as an int, and failures() casts the caught kind the same way before
    // comparing them.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    using K = DecodingError::Kind;

    // A valid issue comes first, so the broken one sits at index 1. The expected paths therefore
    // start with issues[1], which proves that the index is counted and not just printed as zero.
    const QByteArray good = issue("1", simpleFields(""));
    auto pageWith = [&](const QByteArray &fields) { return page({good, issue("2", simpleFields(fields))}); };

    QTest::newRow("priority without name") << pageWith(R"(,"priority":{"id":"3"})") << int(K::KeyNotFound) << "issues[1].fields.priority.name";
    QTest::newRow("story points as text") << pageWith(R"(,"storyPoints":"3")") << int(K::TypeMismatch) << "issues[1].fields.storyPoints";
    QTest::newRow("votes without hasVoted") << pageWith(R"(,"votes":{"votes":1})") << int(K::KeyNotFound) << "issues[1].fields.votes.hasVoted";
    QTest::newRow("watches without count") << pageWith(R"(,"watches":{"isWatching":true})") << int(K::KeyNotFound) << "issues[1].fields.watches.watchCount";
    QTest::newRow("subtask without summary") << pageWith(R"(,"subtasks":[{"id":"9","key":"K-9","fields":{}}])") << int(K::KeyNotFound) << "issues[1].fields.subtasks[0].fields.summary";
    QTest::newRow("link type without inward") << pageWith(R"(,"issuelinks":[{"id":"1","type":{"id":"1","name":"B","outward":"blocks"}}])") << int(K::KeyNotFound) << "issues[1].fields.issuelinks[0].type.inward";
    QTest::newRow("labels with a number") << pageWith(R"(,"labels":["a",1])") << int(K::TypeMismatch) << "issues[1].fields.labels[1]";
    // The same object without a version is tolerated as an issue description, where it becomes
    // unreadable. In a worklog comment it stops the page, because the fallback belongs to the
    // description field and not to documents in general.
    QTest::newRow("worklog comment not a document") << pageWith(R"(,"worklog":{"worklogs":[{"id":"1","comment":{"type":"doc","content":[]}}]})") << int(K::KeyNotFound) << "issues[1].fields.worklog.worklogs[0].comment.version";
    QTest::newRow("summary missing") << page({good, issue("2", "{}")}) << int(K::KeyNotFound) << "issues[1].fields.summary";
    // A required member sent as null is reported as ValueNotFound, while the row above, with the
    // key left out, gives KeyNotFound. The path is the same, so the kind is what tells the two
    // apart.
    QTest::newRow("summary null") << page({good, issue("2", R"({"summary":null})")}) << int(K::ValueNotFound) << "issues[1].fields.summary";
    QTest::newRow("fields not an object") << page({good, issue("2", "[]")}) << int(K::TypeMismatch) << "issues[1].fields";
    QTest::newRow("issue without id") << page({good, R"({"key":"K-1","fields":{"summary":"s"}})"}) << int(K::KeyNotFound) << "issues[1].id";
    QTest::newRow("issue without fields") << page({good, R"({"id":"1","key":"K-1"})"}) << int(K::KeyNotFound) << "issues[1].fields";
    QTest::newRow("numeric self") << page({good, R"({"id":"1","key":"K-1","self":5,"fields":{"summary":"s"}})"}) << int(K::TypeMismatch) << "issues[1].self";
    // Errors in the page's own members have no prefix: the path is just the member name, without
    // an issue index.
    QTest::newRow("page without total") << QByteArray(R"({"startAt":0,"maxResults":50,"issues":[]})") << int(K::KeyNotFound) << "total";
    QTest::newRow("page without issues") << QByteArray(R"({"startAt":0,"maxResults":50,"total":0})") << int(K::KeyNotFound) << "issues";
}

void tst_JiraIssue::failures()
{
    QFETCH(QByteArray, json);
    QFETCH(int, kind);
    QFETCH(QString, path);
    try {
        decodeJson<AgileBoardIssuesResponse>(json);
        // Reached when decoding succeeds, which is itself a failure for these rows. QFAIL records
        // it and leaves the function, so the row cannot pass without an exception.
        QFAIL("the page decoded");
    } catch (const DecodingError &error) {
        // The path is compared before the kind, so when both are wrong the report shows where the
        // decoder stopped. That usually explains the wrong kind too.
        QCOMPARE(error.codingPath(), path);
        QCOMPARE(int(error.kind()), kind);
    }
}

void tst_JiraIssue::encoding()
{
    // An empty issue list is a valid page.
    QCOMPARE(decodeJson<AgileBoardIssuesResponse>(QByteArray(R"({"startAt":0,"maxResults":50,"total":0,"issues":[]})")).issues.size(), 0);

    JiraIssue decoded = decodeJson<JiraIssue>(issue("7", simpleFields(R"(,"reporter":)" + QByteArray(kUser) + R"(,"customfield_1":{"value":"A"})")));
    // This reference points into decoded, so each insert below changes the issue that is encoded
    // later, including the last one made after the first encoding.
    JiraIssueFields &fields = decoded.mutableFields();
    QVERIFY(fields.reporter);
    QVERIFY(fields.additionalFields.contains(QStringLiteral("reporter")));
    // Caller entries under typed keys are not written; the typed value wins.
    fields.additionalFields.insert(QStringLiteral("summary"), AnyCodableValue("shadow"));
    // The issue has no typed epic, so nothing may be written for that key. For summary and
    // reporter a typed value exists and must replace the inserted one. The two situations together
    // show that a typed key is written from its typed field alone.
    fields.additionalFields.insert(QStringLiteral("epic"), AnyCodableValue(1));
    fields.additionalFields.insert(QStringLiteral("reporter"), AnyCodableValue("someone else"));
    // A caller's null is written as null.
    fields.additionalFields.insert(QStringLiteral("customfield_2"), AnyCodableValue());

    const QJsonObject written = encodeJsonValue(decoded).toObject();
    QCOMPARE(written.value("id").toString(), QStringLiteral("7"));
    QVERIFY(written.contains("self"));
    const QJsonObject f = written.value("fields").toObject();
    QCOMPARE(f.value("summary").toString(), QStringLiteral("S"));
    QVERIFY(!f.contains("epic"));
    QCOMPARE(f.value("reporter").toObject().value("displayName").toString(), QStringLiteral("Ann Lee"));
    // For a missing key value() returns an undefined value, for which isNull() is false. This line
    // therefore proves that the key was written with an explicit null, unlike the absent typed
    // fields checked below.
    QVERIFY(f.value("customfield_2").isNull());
    QCOMPARE(f.value("customfield_1").toObject().value("value").toString(), QStringLiteral("A"));
    QVERIFY(!f.contains("description")); // absent fields write no key and no null
    QVERIFY(!f.contains("priority"));

    // A non-finite custom value has no JSON form: writing fails instead of writing null.
    fields.additionalFields.insert(QStringLiteral("customfield_3"), AnyCodableValue(qQNaN()));
    QVERIFY_THROWS_EXCEPTION(EncodingError, encodeJson(decoded));
}

void tst_JiraIssue::equalityAndSharing()
{
    // The three texts vary one thing at a time. Moving object members around leaves the issues
    // equal, but swapping list elements, [1,2] against [2,1], makes them different.
    const QByteArray a = issue("1", simpleFields(R"(,"customfield_1":1,"customfield_2":{"x":[1,2]},"customfield_3":"t")"));
    const QByteArray reordered = issue("1", simpleFields(R"(,"customfield_3":"t","customfield_2":{"x":[1,2]},"customfield_1":1)"));
    const QByteArray changed = issue("1", simpleFields(R"(,"customfield_1":1,"customfield_2":{"x":[2,1]},"customfield_3":"t")"));

    const JiraIssue first = decodeJson<JiraIssue>(a);
    QVERIFY(first == decodeJson<JiraIssue>(reordered));
    QVERIFY(first != decodeJson<JiraIssue>(changed));

    // A repeated key holds its last value; a later null removes it.
    const JiraIssue repeated = decodeJson<JiraIssue>(issue(
        "1", simpleFields(R"(,"customfield_3":"x","customfield_1":2,"customfield_2":{"x":[1,2]},"customfield_3":"t",)"
                          R"("customfield_9":1,"customfield_1":1,"customfield_9":null)")));
    QVERIFY(repeated == first);
    QCOMPARE(repeated.fields().additionalFields.size(), 3);
    QVERIFY(!repeated.fields().additionalFields.contains(QStringLiteral("customfield_9")));
    // The second argument is returned when the key is absent. Getting 7 back shows that the
    // earlier value 1 is gone and that no null entry was left in its place.
    QCOMPARE(repeated.fields().additionalFields.value(QStringLiteral("customfield_9"), AnyCodableValue(7)),
             AnyCodableValue(7));

    // Inserted in any order, replaced and removed, the values are found by key.
    JiraIssue edited = decodeJson<JiraIssue>(issue("1", simpleFields("")));
    AdditionalFieldMap &extra = edited.mutableFields().additionalFields;
    for (const char *key : {"customfield_3", "customfield_2", "customfield_9", "customfield_1"})
        extra.insert(QString::fromLatin1(key), AnyCodableValue(0));
    extra.insert(QStringLiteral("customfield_1"), AnyCodableValue(1));
    extra.insert(QStringLiteral("customfield_2"), first.fields().additionalFields.value(QStringLiteral("customfield_2")));
    extra.insert(QStringLiteral("customfield_3"), AnyCodableValue("t"));
    // remove() reports whether there was an entry to remove, so the second call on the same key
    // returns false and changes nothing.
    QVERIFY(extra.remove(QStringLiteral("customfield_9")));
    QVERIFY(!extra.remove(QStringLiteral("customfield_9")));
    // The keys went in as 3, 2, 9, 1 and are expected back in ascending order without a sort by
    // the caller. A container that lists them in insertion order would fail here.
    QCOMPARE(extra.keys(), QStringList({"customfield_1", "customfield_2", "customfield_3"}));
    QVERIFY(edited.fields() == first.fields());

    // A copy shares its data with the source until one of them is changed. The checks before and
    // after setSelf() follow that change: shared and equal first, then separate and unequal, with
    // the source still holding its self address.
    JiraIssue noSelf = first;
    QVERIFY(noSelf.isSharedWith(first));
    QVERIFY(noSelf == first);
    noSelf.setSelf(std::nullopt);
    QVERIFY(!noSelf.isSharedWith(first)); // the setter detached
    QVERIFY(first.self().has_value());
    QVERIFY(noSelf != first);

    JiraIssue moved = first;
    // Two layers must separate for this write: the issue's own data and the status record inside
    // it. If only the outer layer were copied, both issues would still point at one status and the
    // first would read "Done" as well.
    moved.mutableFields().status->name = QStringLiteral("Done");
    QCOMPARE(first.fields().status->name, QStringLiteral("In Progress"));
    QVERIFY(moved != first);

    // Story points compare numerically; an int 3 reads as 3.0.
    const JiraIssue three = decodeJson<JiraIssue>(issue("1", simpleFields(R"(,"storyPoints":3)")));
    const JiraIssue threeDouble = decodeJson<JiraIssue>(issue("1", simpleFields(R"(,"storyPoints":3.0)")));
    QCOMPARE(three.fields().storyPoints, std::optional<double>(3.0));
    // Comparing the whole fields also covers the copy of storyPoints in additionalFields, so 3 and
    // 3.0 have to be equal there too and not just in the typed double.
    QVERIFY(three.fields() == threeDouble.fields());

    // A decoded issue is one pointer.
    QCOMPARE(sizeof(JiraIssue), sizeof(void *));
}

void tst_JiraIssue::recordsSharedWithinAReply()
{
    // Two issues with the same people, status, project and comment author;
    // a third whose assignee differs from them in one avatar address only; a
    // fourth whose assignee and custom field differ in the middle of a long
    // text only (same length, same beginning and end).
    const QByteArray otherUser = QByteArray(kUser).replace("https://a/32", "https://a/33");
    // One digit changes in the user's self address, so the length stays the same. The typed user
    // does not write that address back, as realisticPageDecodes() shows, yet the test still
    // requires separate records. Equal typed values alone are therefore not enough for sharing.
    const QByteArray middleUser = QByteArray(kUser).replace("rest/api/3/user", "rest/api/4/user");
    const QByteArray shared = fill(R"(,"assignee":$USER,"reporter":$USER,"labels":["a"],"comment":{"comments":[
        {"id":"1","author":$USER,"body":{"version":1,"type":"doc","content":[{"type":"paragraph","content":[
        {"type":"text","text":"x","marks":[{"type":"strong"}]}]}]}}]},"customfield_1":{"k":{"v":[1]}},
        "customfield_2":{"v":"long option label AAA text end"})");
    const AgileBoardIssuesResponse reply = decodeJson<AgileBoardIssuesResponse>(
        page({issue("1", simpleFields(shared)), issue("2", simpleFields(shared)),
              issue("3", simpleFields(R"(,"assignee":)" + otherUser)),
              issue("4", simpleFields(R"(,"assignee":)" + middleUser
                                      + R"(,"customfield_2":{"v":"long option label BBB text end"})"))}));
    QCOMPARE(reply.issues.size(), 4);
    const JiraIssueFields &one = reply.issues.at(0).fields();
    const JiraIssueFields &two = reply.issues.at(1).fields();
    const JiraIssueFields &three = reply.issues.at(2).fields();
    const JiraIssueFields &four = reply.issues.at(3).fields();

    QVERIFY(one.assignee.isSharedWith(two.assignee));
    // Sharing works within one issue as well as between issues, and the comment author below shows
    // that it reaches across nesting levels: the same user text leads to the same record wherever
    // it appears.
    QVERIFY(one.assignee.isSharedWith(one.reporter));
    QVERIFY(one.status.isSharedWith(three.status));
    QVERIFY(one.labels.isSharedWith(two.labels));
    const JiraComment &firstComment = one.comment->comments->at(0);
    QVERIFY(firstComment.author.isSharedWith(one.assignee));
    QVERIFY(!firstComment.updateAuthor.has_value());
    QVERIFY(firstComment.body->content.at(0).content().at(0).marks() == QList<ADFMark>{ADFMark::strong()});

    // Content that differs anywhere is never merged.
    QVERIFY(!three.assignee.isSharedWith(one.assignee));
    QCOMPARE(three.assignee->avatarUrls->_32x32, std::optional<QString>(QStringLiteral("https://a/33")));
    QCOMPARE(one.assignee->avatarUrls->_32x32, std::optional<QString>(QStringLiteral("https://a/32")));
    QVERIFY(!four.assignee.isSharedWith(one.assignee));
    // The two labels have equal length, the same beginning and the same end, and differ only in
    // AAA against BBB. Any shortcut that compared just the length and the ends would merge them,
    // and one issue would show the other's option.
    QCOMPARE(four.additionalFields.value(QStringLiteral("customfield_2")),
             AnyCodableValue::object({{"v", AnyCodableValue(QStringLiteral("long option label BBB text end"))}}));
    QCOMPARE(one.additionalFields.value(QStringLiteral("customfield_2")),
             AnyCodableValue::object({{"v", AnyCodableValue(QStringLiteral("long option label AAA text end"))}}));
    // Compares the fields, not the issues: the ids 1 and 2 differ, so the issues themselves are
    // not interchangeable.
    QVERIFY(one == two);
    QVERIFY(one.additionalFields.value(QStringLiteral("customfield_1"))
            == AnyCodableValue::object({{"k", AnyCodableValue::object({{"v", AnyCodableValue::array({1})}})}}));

    // Changing one issue's copy leaves the other issue as it was.
    JiraIssue changed = reply.issues.at(0);
    // At this point the assignee record is shared by both roles in two issues. Writing through the
    // copy must separate it from all of those holders, so the checks below read the other issue,
    // the original issue, and the original's reporter. The labels list is tested the same way.
    changed.mutableFields().assignee->displayName = QStringLiteral("Changed");
    changed.mutableFields().labels->append(QStringLiteral("b"));
    QCOMPARE(two.assignee->displayName, QStringLiteral("Ann Lee"));
    QCOMPARE(one.assignee->displayName, QStringLiteral("Ann Lee"));
    QCOMPARE(one.reporter->displayName, QStringLiteral("Ann Lee"));
    QCOMPARE(*two.labels, QList<QString>{QStringLiteral("a")});
    QCOMPARE(changed.fields().labels->size(), 2);

    // The issues write back as they came (comparing after a round trip).
    for (const JiraIssue &issue : reply.issues)
        QVERIFY(equalApartFromTypedCopies(decodeJson<JiraIssue>(encodeJson(issue)), issue));

    // An absent record costs one pointer.
    QCOMPARE(sizeof(one.project), sizeof(void *));
}

void tst_JiraIssue::samplesDecode_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("isPage");
    // The folder comes from a macro that must expand to a string literal. A QSKIP in the data
    // function skips the whole test, so samplesDecode() does not run and fail on files that are
    // not there.
    if (!QDir(QStringLiteral(TAVOLIN_SAMPLES_DIR)).exists())
        QSKIP("the shared sample folder is not present");
    QTest::newRow("agile board page") << "agile_board_issues_page.json" << true;
    QTest::newRow("issue with ADF description") << "issue_with_adf_description.json" << false;
}

void tst_JiraIssue::samplesDecode()
{
    QFETCH(QString, file);
    QFETCH(bool, isPage);
    QFile in(QStringLiteral(TAVOLIN_SAMPLES_DIR) + u'/' + file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    if (isPage) {
        const auto response = decodeJson<AgileBoardIssuesResponse>(bytes);
        // The count belongs to the sample file. Replacing the sample means updating this number,
        // and likewise the custom field keys checked in the other branch.
        QCOMPARE(response.issues.size(), 15);
        for (const JiraIssue &issue : response.issues)
            QVERIFY(!issue.fields().summary.isEmpty());
    } else {
        const JiraIssue issue = decodeJson<JiraIssue>(bytes);
        QVERIFY(issue.fields().description);
        QVERIFY(!issue.fields().description->plainText().isEmpty());
        QVERIFY(!issue.fields().additionalFields.contains(QStringLiteral("customfield_10032"))); // null
        QVERIFY(issue.fields().additionalFields.contains(QStringLiteral("customfield_10018")));
        QVERIFY(equalApartFromTypedCopies(issue, decodeJson<JiraIssue>(encodeJson(issue))));
    }
}

// The description's HTML comes with an issue read that asks for rendered
// fields; a real reply without them, or with other shapes, leaves it absent
// and the issue readable.
void tst_JiraIssue::renderedDescription_data()
{
    // The column holds the JSON value to insert, with the undefined value meaning that the sample
    // is left untouched. That keeps a missing key apart from the row that sends null.
    QTest::addColumn<QJsonValue>("renderedFields");
    QTest::addColumn<std::optional<QString>>("expected");
    if (!QDir(QStringLiteral(TAVOLIN_SAMPLES_DIR)).exists())
        QSKIP("the shared sample folder is not present");
    const QString html = QStringLiteral(
        R"(<p>See</p><p><span class="image-wrap" style=""><img src="/rest/api/3/attachment/content/10001" )"
        R"(alt="shot.png" height="200" width="320" style="border: 0px solid black" /></span></p>)");
    QTest::newRow("as the sample came") << QJsonValue(QJsonValue::Undefined) << std::optional<QString>();
    // The null environment and the nested comment object stand beside the description to show that
    // other rendered members, whatever their shape, do not disturb reading it.
    QTest::newRow("rendered fields") << QJsonValue(QJsonObject{{"description", html},
                                                               {"environment", QJsonValue::Null},
                                                               {"comment", QJsonObject{{"comments", QJsonArray()}}}})
                                     << std::optional<QString>(html);
    QTest::newRow("no description") << QJsonValue(QJsonObject{{"description", QJsonValue::Null}})
                                    << std::optional<QString>();
    QTest::newRow("rendered fields null") << QJsonValue(QJsonValue::Null) << std::optional<QString>();
    // A number where the HTML should be gives an absent value, not a DecodingError. This is looser
    // than the typed fields, where a wrong type such as story points sent as text fails the whole
    // decode.
    QTest::newRow("description not a text") << QJsonValue(QJsonObject{{"description", 3}}) << std::optional<QString>();
}

void tst_JiraIssue::renderedDescription()
{
    QFETCH(QJsonValue, renderedFields);
    QFETCH(std::optional<QString>, expected);
    QFile in(QStringLiteral(TAVOLIN_SAMPLES_DIR) + QStringLiteral("/issue_with_adf_description.json"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QJsonObject reply = QJsonDocument::fromJson(in.readAll()).object();
    // Text that does not parse gives a null document and so an empty object. Checking here reports
    // a damaged sample as such, before it turns into a confusing decode error.
    QVERIFY(!reply.isEmpty());
    if (!renderedFields.isUndefined())
        reply.insert(QStringLiteral("renderedFields"), renderedFields);
    const JiraIssue issue = decodeJson<JiraIssue>(QJsonDocument(reply).toJson());
    QCOMPARE(issue.renderedDescription(), expected);
    // The rendered HTML is an addition to the structured description, not a replacement, so the
    // document must be present in every row. The round trip below then checks that the HTML is
    // written back and that an absent one stays absent.
    QVERIFY(issue.fields().description);
    const JiraIssue again = decodeJson<JiraIssue>(encodeJson(issue));
    QCOMPARE(again.renderedDescription(), expected);
}

// Generates a main() that uses QCoreApplication, so the test runs without a display. The moc
// output is included after it because the Q_OBJECT class is declared in a source file and its
// generated code needs to see that declaration.
QTEST_GUILESS_MAIN(tst_JiraIssue)
#include "tst_JiraIssue.moc"
