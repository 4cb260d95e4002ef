// Table tests shared by every REST record: each case names a fixture shaped
// like a real Jira Cloud reply and the key paths that are required and
// optional; the tests remove, null and retype every one of them.
#include "model/AgileBoard.h"
#include "model/AgileBoardConfiguration.h"
#include "model/AgileBoardsResponse.h"
#include "model/EpicLink.h"
#include "model/IssueCommentContainer.h"
#include "model/IssueComponent.h"
#include "model/IssueLink.h"
#include "model/IssueResolution.h"
#include "model/IssueVotes.h"
#include "model/IssueWatches.h"
#include "model/JiraAttachment.h"
#include "model/JiraComment.h"
#include "model/JiraField.h"
#include "model/JiraFixVersion.h"
#include "model/JiraIssueType.h"
#include "model/JiraIssueTypeStatuses.h"
#include "model/JiraPriority.h"
#include "model/JiraProject.h"
#include "model/JiraSprint.h"
#include "model/JiraStatus.h"
#include "model/JiraTransitionsResponse.h"
#include "model/JiraUser.h"
#include "model/ParentIssue.h"
#include "model/TimeTracking.h"
#include "model/WorklogContainer.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

namespace {

// Loads the JSON that a table case starts from. The file must exist: the table is built once for
// all rows, so a missing fixture ends the whole run through qFatal instead of failing a single
// row.
QJsonValue fixture(const QString &name)
{
    // The directory macro must expand to a string literal, because the compiler joins it with the
    // text next to it before QStringLiteral sees the result.
    QFile file(QStringLiteral(TAVOLIN_TEST_DATA_DIR "/model/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return JsonDocumentIO::parse(file.readAll());
}

// "a.b[2].c" -> segments; an index segment is "[2]".
QStringList segments(const QString &path)
{
    QStringList out;
    // Group 1 catches a key and group 2 the digits of an index. Dots match neither and are
    // skipped, so a key that itself holds a dot or a bracket cannot be written in a path.
    // "avatarUrls.16x16" gives "avatarUrls" and "16x16".
    static const QRegularExpression re(QStringLiteral(R"(([^.\[\]]+)|\[(\d+)\])"));
    auto it = re.globalMatch(path);
    while (it.hasNext()) {
        const auto m = it.next();
        // Only the opening bracket is put back, so "[2]" in a path is stored as "[2". That leading
        // bracket tells an index from a key, and mid(1) then yields the bare number.
        out.append(m.captured(1).isEmpty() ? QLatin1Char('[') + m.captured(2) : m.captured(1));
    }
    return out;
}

// Walks down one segment per call, with `from` as the position of the next one. A step that cannot
// be taken gives Undefined, while a null found at the end comes back as Null; the tests rely on
// that difference to tell a missing key from a null one.
QJsonValue valueAt(const QJsonValue &root, const QStringList &path, qsizetype from = 0)
{
    if (from == path.size())
        return root;
    const QString &s = path[from];
    // An index past the end also ends as Undefined, because QJsonArray::at returns that when out
    // of range.
    if (s.startsWith(QLatin1Char('[')))
        return root.isArray() ? valueAt(root.toArray().at(s.mid(1).toInt()), path, from + 1) : QJsonValue(QJsonValue::Undefined);
    if (!root.isObject() || !root.toObject().contains(s))
        return QJsonValue(QJsonValue::Undefined);
    return valueAt(root.toObject().value(s), path, from + 1);
}

// Replaces (or, with an undefined value, removes) the value at `path`.
QJsonValue replaced(const QJsonValue &root, const QStringList &path, const QJsonValue &value, qsizetype from = 0)
{
    // The path must have at least one segment, since the first is read without a check. Each level
    // is rebuilt from a copy on the way back up, so the caller's root stays as it was and can be
    // reused for the next change.
    const QString &s = path[from];
    const bool last = from + 1 == path.size();
    if (s.startsWith(QLatin1Char('['))) {
        QJsonArray array = root.toArray();
        const int i = s.mid(1).toInt();
        // The element must already exist, as the array is not grown here. Every path in the table
        // ends in a key, so for those an index step only leads further down.
        array[i] = last ? value : replaced(array.at(i), path, value, from + 1);
        return array;
    }
    // A value that is not an object turns into an empty one here, so absent parents along a path
    // of keys would be created. The key tests therefore first check that the fixture really has
    // the path.
    QJsonObject object = root.toObject();
    // Undefined means "no such key" and Null means "key present, value null". Both must stay
    // distinct, because the decoder reports them as different kinds of error.
    if (last && value.isUndefined())
        object.remove(s);
    else
        object.insert(s, last ? value : replaced(object.value(s), path, value, from + 1));
    return object;
}

// Picks a replacement of another JSON type than the one given. Several look convertible: a number
// becomes the text "7" and a bool the text "true", so a decoder that quietly converted text would
// be caught.
QJsonValue otherType(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return 7;
    case QJsonValue::Double:
        return QStringLiteral("7");
    case QJsonValue::Bool:
        return QStringLiteral("true");
    // Arrays and objects are swapped for empty ones, so no inner member can fail first and the
    // error has to name the replaced key itself.
    case QJsonValue::Array:
        return QJsonObject();
    case QJsonValue::Object:
        return QJsonArray();
    // Null and Undefined end here and become a bool.
    default:
        return true;
    }
}

// Hides the record type behind plain functions, so that cases for different C++ types fit in one
// list and the same tests run over all of them.
struct RecordCase
{
    // Shown in the row names, but also compared in the code: "transitions" and "epic" select
    // special handling, so renaming either case changes what is tested.
    QString name;
    QJsonValue json;
    // Paths whose removal must make decoding fail. Required is meant relative to the parent:
    // "statusCategory.id" is listed here although "statusCategory" itself is optional, because the
    // id is needed once the category is present.
    QStringList required;
    // Paths that may be missing or null. They must be present in the fixture, otherwise there
    // would be nothing to remove.
    QStringList optional;
    // Throws DecodingError on bad input; the decoded value is dropped.
    std::function<void(const QJsonValue &)> decode;
    std::function<QJsonValue(const QJsonValue &)> reencode;
    std::function<bool(const QJsonValue &)> roundTripsEqual;
};

// Compares two decoded values, using the codec's own equality where there is one and the encoded
// JSON otherwise.
template<class T>
bool sameValue(const T &a, const T &b)
{
    // The condition reduces to "jsonEquals holds and both encodings match". An equality that
    // overlooked a member would thus still fail here if that member is written differently.
    if constexpr (requires { JsonCodec<T>::equal(a, b); })
        return jsonEquals(a, b) && !(jsonEquals(a, b) && encodeJsonValue(a) != encodeJsonValue(b));
    else
        return encodeJsonValue(a) == encodeJsonValue(b);
}

// T appears in no parameter, so it cannot be deduced and each call has to name it. The lambdas
// capture nothing; the type is all they need.
template<class T>
RecordCase recordCase(const QString &name, const QJsonValue &json, const QStringList &required,
                      const QStringList &optional)
{
    return RecordCase{
        name,
        json,
        required,
        optional,
        [](const QJsonValue &v) { (void)decodeJson<T>(v); },
        [](const QJsonValue &v) { return encodeJsonValue(decodeJson<T>(v)); },
        [](const QJsonValue &v) {
            // The second value is read from serialized text rather than straight from the JSON
            // value, so anything lost in writing or parsing shows up as a difference.
            const T first = decodeJson<T>(v);
            const T second = decodeJson<T>(JsonDocumentIO::parse(encodeJson(first)));
            return sameValue(first, second);
        },
    };
}

// Builds the table on the first call and returns the same list afterwards. Test rows store only an
// index into it, which stays valid because the list never changes.
const QList<RecordCase> &cases()
{
    static const QList<RecordCase> all = [] {
        const QStringList avatars{"avatarUrls.16x16", "avatarUrls.24x24", "avatarUrls.32x32", "avatarUrls.48x48"};
        QList<RecordCase> c;
        // The four avatar sizes are appended as paths of their own, so each is removed singly in
        // addition to the whole "avatarUrls" object.
        c << recordCase<JiraUser>("user", fixture("user.json"), {"accountId", "displayName"},
                                  QStringList{"emailAddress", "active", "avatarUrls", "accountType", "timeZone"} + avatars);
        c << recordCase<JiraStatus>("status", fixture("status.json"),
                                    {"id", "name", "statusCategory.id", "statusCategory.key", "statusCategory.name"},
                                    {"description", "iconUrl", "statusCategory", "statusCategory.colorName"});
        c << recordCase<JiraIssueType>("issue type", fixture("issuetype.json"), {"id", "name", "subtask"},
                                       {"description", "iconUrl", "avatarId", "hierarchyLevel"});
        c << recordCase<JiraPriority>("priority", fixture("priority.json"), {"id", "name"},
                                      {"description", "iconUrl", "statusColor"});
        c << recordCase<JiraFixVersion>("version", fixture("version.json"), {"id", "name"},
                                        {"description", "archived", "released", "releaseDate", "startDate", "projectId"});
        c << recordCase<JiraSprint>("sprint", fixture("sprint.json"), {"id", "name"},
                                    {"state", "boardId", "goal", "startDate", "endDate", "completeDate"});
        // Paths reach into both transitions, so the fixture needs at least two of them, the first
        // with a "resolution" screen field and the second with a status category.
        c << recordCase<JiraTransitionsResponse>(
            "transitions", fixture("transitions.json"),
            {"transitions", "transitions[0].id", "transitions[0].name", "transitions[0].to", "transitions[0].to.id",
             "transitions[1].to.statusCategory.key", "transitions[0].fields.resolution.required"},
            {"transitions[0].hasScreen", "transitions[0].isGlobal", "transitions[0].isInitial",
             "transitions[0].isConditional", "transitions[0].fields", "transitions[0].fields.resolution.name",
             "transitions[0].fields.resolution.operations", "transitions[0].fields.resolution.allowedValues"});
        c << recordCase<JiraAttachment>("attachment", fixture("attachment.json"), {"id", "filename", "author.accountId"},
                                        {"mimeType", "size", "author", "created", "content", "thumbnail"});
        // The root is an array here, so each path starts with an index. The second field supplies
        // the custom schema keys that are tested.
        c << recordCase<QList<JiraField>>(
            "fields", fixture("fields.json"), {"[0].id", "[0].name", "[0].custom", "[0].schema.type"},
            {"[0].searchable", "[0].navigable", "[0].orderable", "[0].schema", "[0].clauseNames", "[0].schema.items",
             "[0].schema.system", "[1].schema.custom", "[1].schema.customId"});
        c << recordCase<JiraComment>("comment", fixture("comment.json"), {"id", "visibility.type", "visibility.value"},
                                     {"author", "updateAuthor", "created", "updated", "visibility",
                                      "visibility.identifier", "renderedBody"});
        c << recordCase<JiraProject>(
            "project", fixture("project.json"),
            {"id", "key", "name", "projectCategory.id", "projectCategory.name", "issueTypes[1].subtask", "lead.displayName"},
            QStringList{"description", "lead", "avatarUrls", "projectCategory", "projectCategory.description",
                        "projectTypeKey", "simplified", "style", "issueTypes"});
        c << recordCase<QList<JiraIssueTypeStatuses>>("project statuses", fixture("project_statuses.json"),
                                                      {"[0].id", "[0].name", "[0].statuses", "[1].statuses"},
                                                      {"[0].statuses[0].statusCategory"});
        c << recordCase<AgileBoardsResponse>(
            "boards", fixture("boards.json"),
            {"maxResults", "startAt", "total", "isLast", "values", "values[0].id", "values[0].name", "values[1].type"},
            {"values[0].location", "values[0].location.projectId", "values[0].location.projectKey",
             "values[0].location.projectName", "values[0].location.displayName", "values[0].location.avatarURI"});
        c << recordCase<AgileBoardConfiguration>(
            "board configuration", fixture("board_configuration.json"),
            {"id", "columnConfig", "columnConfig.columns", "columnConfig.columns[0].name",
             "columnConfig.columns[0].statuses", "columnConfig.columns[1].statuses[1].id"},
            {"name", "subQuery", "subQuery.query", "estimation", "estimation.type", "estimation.field",
             "estimation.field.fieldId", "estimation.field.displayName", "ranking", "ranking.rankCustomFieldId",
             "columnConfig.constraintType", "columnConfig.columns[0].min", "columnConfig.columns[0].max"});
        // One issue fixture feeds the remaining cases, each taking a single member of it. If a
        // member were missing, the "fixture lacks the key" checks would fail for its paths.
        const QJsonValue fields = fixture("issue_fields.json");
        const auto member = [&](const char *key) { return fields.toObject().value(QLatin1String(key)); };
        c << recordCase<IssueResolution>("resolution", member("resolution"), {"id", "name"}, {"description"});
        c << recordCase<QList<IssueComponent>>("components", member("components"), {"[0].id", "[0].name"},
                                               {"[0].description"});
        // The list itself may be absent, but each comment in it needs an id, hence "comments"
        // under optional and "comments[0].id" under required.
        c << recordCase<IssueCommentContainer>("comment container", member("comment"), {"comments[0].id"},
                                               {"comments", "maxResults", "total", "startAt"});
        c << recordCase<ParentIssue>("parent", member("parent"),
                                     {"id", "key", "fields.issuetype.subtask", "fields.status.name"},
                                     {"fields", "fields.summary", "fields.status", "fields.issuetype"});
        c << recordCase<QList<IssueLink>>(
            "issue links", member("issuelinks"),
            {"[0].id", "[0].type", "[0].type.id", "[0].type.name", "[0].type.inward", "[0].type.outward",
             "[0].outwardIssue.id", "[0].outwardIssue.key"},
            {"[0].outwardIssue", "[0].outwardIssue.fields", "[0].outwardIssue.fields.summary",
             "[0].outwardIssue.fields.status", "[0].outwardIssue.fields.issuetype"});
        // An empty list simply adds no rows: this case and the votes have none in optionalKeys,
        // while time tracking and epic have none in requiredKeys.
        c << recordCase<IssueWatches>("watches", member("watches"), {"watchCount", "isWatching"}, {});
        c << recordCase<IssueVotes>("votes", member("votes"), {"votes", "hasVoted"}, {});
        c << recordCase<WorklogContainer>(
            "worklogs", member("worklog"), {"worklogs[0].id", "worklogs[0].comment.content"},
            {"worklogs", "maxResults", "total", "startAt", "worklogs[0].author", "worklogs[0].comment",
             "worklogs[0].updated", "worklogs[0].started", "worklogs[0].timeSpent", "worklogs[0].timeSpentSeconds"});
        c << recordCase<TimeTracking>("time tracking", member("timetracking"), {},
                                      {"originalEstimate", "remainingEstimate", "timeSpent", "originalEstimateSeconds",
                                       "remainingEstimateSeconds", "timeSpentSeconds"});
        c << recordCase<EpicLink>("epic", member("epic"), {}, {"id", "key", "name", "summary", "color", "color.key"});
        return c;
    }();
    return all;
}

// Keys whose wrong-typed value does not fail: the epic id also reads numbers.
bool acceptsEveryType(const QString &caseName, const QString &path)
{
    // Both names must match exactly. Only the wrong-type row is left out; the epic id is still
    // removed and set to null in optionalKeys.
    return caseName == QLatin1String("epic") && path == QLatin1String("id");
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name with "_data" first
// to fill its rows. One row is one case, or one case with one path, so a failure names the exact
// key.
class tst_JiraRecords : public QObject
{
    Q_OBJECT

private slots:
    void fixtureDecodes_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < cases().size(); ++i)
            QTest::newRow(qPrintable(cases()[i].name)) << i;
    }

    // The whole fixture decodes, decode -> encode -> decode is equal, and
    // members the record does not name ("self", "expand", ...) are dropped.
    void fixtureDecodes()
    {
        QFETCH(int, index);
        const RecordCase &c = cases()[index];
        c.decode(c.json);
        QVERIFY(c.roundTripsEqual(c.json));
        const QByteArray written = JsonDocumentIO::write(c.reencode(c.json));
        // Allowed values of a transition field are free-form and kept whole.
        if (c.name != QLatin1String("transitions")) {
            // The quotes limit this search to a whole key or text. The search for null below has
            // none, so it would also match that word inside a text, and the fixtures must not
            // contain it. It shows that absent members are left out rather than written as null.
            QVERIFY2(!written.contains("\"self\""), written.constData());
            QVERIFY(!written.contains("null"));
        }
        // An added unknown member changes nothing.
        if (c.json.isObject()) {
            // Only object roots take part: with an array root, replaced() would start from an
            // empty object and lose the array. The added value nests an object and a mixed array,
            // so skipping must work for more than plain values.
            const QJsonValue extra = replaced(c.json, {"unexpectedMember"}, QJsonObject{{"x", QJsonArray{1, "y"}}});
            QCOMPARE(c.reencode(extra), c.reencode(c.json));
        }
    }

    void requiredKeys_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");
        for (int i = 0; i < cases().size(); ++i) {
            for (const QString &path : cases()[i].required)
                QTest::newRow(qPrintable(cases()[i].name + QLatin1Char(' ') + path)) << i << path;
        }
    }

    void requiredKeys()
    {
        QFETCH(int, index);
        QFETCH(QString, path);
        const RecordCase &c = cases()[index];
        const QStringList p = segments(path);
        // Guards against a stale path in the table. Without it replaced() could create the missing
        // parents, and the test would no longer start from a realistic reply.
        QVERIFY2(!valueAt(c.json, p).isUndefined(), "fixture lacks the key");
        // Pairs each way of spoiling the key with its error: a removed key must give KeyNotFound,
        // a null one ValueNotFound.
        const struct
        {
            QJsonValue value;
            DecodingError::Kind kind;
        } attempts[] = {{QJsonValue(QJsonValue::Undefined), DecodingError::Kind::KeyNotFound},
                        {QJsonValue(QJsonValue::Null), DecodingError::Kind::ValueNotFound}};
        for (const auto &attempt : attempts) {
            try {
                // Each attempt starts again from the intact fixture, since replaced() works on a
                // copy.
                c.decode(replaced(c.json, p, attempt.value));
                QFAIL("decoding should fail");
            } catch (const DecodingError &e) {
                // Compared as int so that a mismatch prints both values.
                QCOMPARE(int(e.kind()), int(attempt.kind));
                // The decoder has to spell the path just as the table does, for example
                // "transitions[0].to.id", with the index in brackets and no dot before it.
                QCOMPARE(e.codingPath(), path);
            }
        }
    }

    void optionalKeys_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");
        for (int i = 0; i < cases().size(); ++i) {
            for (const QString &path : cases()[i].optional)
                QTest::newRow(qPrintable(cases()[i].name + QLatin1Char(' ') + path)) << i << path;
        }
    }

    // Missing or null gives an absent member, which is not written back.
    void optionalKeys()
    {
        QFETCH(int, index);
        QFETCH(QString, path);
        const RecordCase &c = cases()[index];
        const QStringList p = segments(path);
        QVERIFY2(!valueAt(c.json, p).isUndefined(), "fixture lacks the key");
        // Without this check, a codec that never writes the member would pass the absence check
        // below.
        QVERIFY2(!valueAt(c.reencode(c.json), p).isUndefined(), "present member not written");
        for (const QJsonValue &v : {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null)}) {
            const QJsonValue changed = replaced(c.json, p, v);
            const QJsonValue written = c.reencode(changed);
            // A member written as null would come back as Null, not Undefined, and fail here, so
            // it must be left out entirely.
            QVERIFY(valueAt(written, p).isUndefined());
            QVERIFY(c.roundTripsEqual(changed));
        }
    }

    void wrongTypes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");
        for (int i = 0; i < cases().size(); ++i) {
            // Both lists are used because the type of an optional member is checked as strictly as
            // that of a required one: optional allows missing or null, not another type.
            for (const QString &path : cases()[i].required + cases()[i].optional) {
                if (!acceptsEveryType(cases()[i].name, path))
                    QTest::newRow(qPrintable(cases()[i].name + QLatin1Char(' ') + path)) << i << path;
            }
        }
    }

    void wrongTypes()
    {
        QFETCH(int, index);
        QFETCH(QString, path);
        const RecordCase &c = cases()[index];
        const QStringList p = segments(path);
        try {
            // If the fixture holds text at "displayName", the decoder sees the number 7 there and
            // must report "displayName". That the path exists is checked by the two key tests,
            // which use the same lists.
            c.decode(replaced(c.json, p, otherType(valueAt(c.json, p))));
            QFAIL("decoding should fail");
        } catch (const DecodingError &e) {
            QCOMPARE(int(e.kind()), int(DecodingError::Kind::TypeMismatch));
            QCOMPARE(e.codingPath(), path);
        }
    }

    void equalityIsMemberwise()
    {
        // Same identity, one field different: not equal.
        const JiraUser user = decodeJson<JiraUser>(fixture("user.json"));
        // Starts as an exact copy, so the time zone is the only difference. The fixture must hold
        // a zone other than the one set here, and the unchanged account id shows that equality
        // does not stop at identity.
        JiraUser other = user;
        QCOMPARE(other, user);
        other.timeZone = QStringLiteral("Europe/Rome");
        QVERIFY(other != user);
        QCOMPARE(other.accountId, user.accountId);
        // Absent and empty text differ.
        JiraPriority a = decodeJson<JiraPriority>(fixture("priority.json"));
        JiraPriority b = a;
        // One side has no value, the other has a value that is a null QString. The texts alone
        // could not tell them apart; only the presence of a value does.
        a.description.reset();
        b.description = QString();
        QVERIFY(a != b);
        // Canonically equivalent text is equal.
        JiraStatus s1 = decodeJson<JiraStatus>(fixture("status.json"));
        JiraStatus s2 = s1;
        // The first spelling uses one code point for the accented letter, the second a plain e
        // followed by a combining accent: 7 against 8 UTF-16 units. QString's own == would call
        // them different, so the record's equality has to treat both forms as one.
        s1.name = QString::fromUtf16(u"Termin\u00e9");
        s2.name = QString::fromUtf16(u"Termine\u0301");
        QCOMPARE(s1, s2);
    }
};

// Runs without a GUI application. The moc include that follows is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(tst_JiraRecords)
#include "tst_JiraRecords.moc"
