// Decoding cost of the REST records behind one board load, next to the cost of
// parsing the same bytes alone.
//
// One board load's worth of replies is written once as compact JSON: the
// board list, the board configuration, the site's 300 field definitions, the
// project with its issue types, its statuses, the transitions of an issue,
// and the nested records of 50 issues (status, issue type, priority, three
// users, versions, sprint, embedded comments, links, parent, epic, watches,
// votes, time tracking, worklogs, attachments and 20 free-form custom field
// values each). The benchmark then times
//   parse   QJsonDocument::fromJson on those bytes,
//   build   decodeJson<> from the already parsed value (the records alone),
//   decode  decodeJson<> on the same bytes (which parses them and builds the
//           records),
//   equal   comparing two separately decoded copies field by field,
//   encode  writing the records back to compact JSON,
// and prints throughput in MB/s and the ratio decode / parse.
//
// How to run it (an optimised build without sanitizers, from the repository
// root):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVOLIN_BUILD_TESTS=OFF -DTAVOLIN_BUILD_BENCH=ON
//   cmake --build build-bench --target bench_decode
//   ./build-bench/bench/bench_decode [seconds-per-measurement, default 2]

#include "model/AgileBoardConfiguration.h"
#include "model/AgileBoardsResponse.h"
#include "model/AnyCodableValue.h"
#include "model/EpicLink.h"
#include "model/IssueCommentContainer.h"
#include "model/IssueComponent.h"
#include "model/IssueLink.h"
#include "model/IssueResolution.h"
#include "model/IssueVotes.h"
#include "model/IssueWatches.h"
#include "model/JiraAttachment.h"
#include "model/JiraField.h"
#include "model/JiraFixVersion.h"
#include "model/JiraIssueTypeStatuses.h"
#include "model/JiraPriority.h"
#include "model/JiraProject.h"
#include "model/JiraSprint.h"
#include "model/JiraTransitionsResponse.h"
#include "model/ParentIssue.h"
#include "model/TimeTracking.h"
#include "model/WorklogContainer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// The records of one issue's "fields" that these types cover.
struct IssueRecords
{
    // This member and issuetype are plain values while the rest are optional, so issueFields() has
    // to write both for each issue. A record that may be null or left out in a reply belongs in
    // the optional group.
    JiraStatus status;
    JiraIssueType issuetype;
    std::optional<JiraPriority> priority;
    std::optional<JiraUser> assignee;
    std::optional<JiraUser> reporter;
    std::optional<JiraUser> creator;
    std::optional<QList<JiraFixVersion>> fixVersions;
    // Read from the key customfield_10020, not from a key named like the member. The generator
    // writes one sprint per issue under that id.
    std::optional<QList<JiraSprint>> sprints;
    // issueFields() writes a JSON null here for all 50 issues, so the timings include the step
    // from null to an optional.
    std::optional<IssueResolution> resolution;
    std::optional<QList<IssueComponent>> components;
    std::optional<IssueCommentContainer> comment;
    std::optional<ParentIssue> parent;
    std::optional<QList<IssueLink>> issuelinks;
    std::optional<IssueWatches> watches;
    std::optional<IssueVotes> votes;
    std::optional<TimeTracking> timetracking;
    std::optional<WorklogContainer> worklog;
    std::optional<QList<JiraAttachment>> attachment;
    std::optional<EpicLink> epic;
    // The free-form values sit together in one nested object under the key "custom", which lets a
    // single map member take all 20. Its values differ in shape from key to key, hence the map of
    // AnyCodableValue instead of a fixed record.
    std::optional<QMap<QString, AnyCodableValue>> custom;

    // Ties each JSON key to the member that holds it. The keys must match the ones issueFields()
    // writes, letter for letter. When a member is added, it needs an entry here and a value in the
    // generator, or the benchmark does not measure it.
    static constexpr auto jsonFields()
    {
        // A tuple and not an array, because the member pointers have different types. Being
        // constexpr, the table can be formed at compile time.
        return std::tuple{
            jsonField("status", &IssueRecords::status),
            jsonField("issuetype", &IssueRecords::issuetype),
            jsonField("priority", &IssueRecords::priority),
            jsonField("assignee", &IssueRecords::assignee),
            jsonField("reporter", &IssueRecords::reporter),
            jsonField("creator", &IssueRecords::creator),
            jsonField("fixVersions", &IssueRecords::fixVersions),
            jsonField("customfield_10020", &IssueRecords::sprints),
            jsonField("resolution", &IssueRecords::resolution),
            jsonField("components", &IssueRecords::components),
            jsonField("comment", &IssueRecords::comment),
            jsonField("parent", &IssueRecords::parent),
            jsonField("issuelinks", &IssueRecords::issuelinks),
            jsonField("watches", &IssueRecords::watches),
            jsonField("votes", &IssueRecords::votes),
            jsonField("timetracking", &IssueRecords::timetracking),
            jsonField("worklog", &IssueRecords::worklog),
            jsonField("attachment", &IssueRecords::attachment),
            jsonField("epic", &IssueRecords::epic),
            jsonField("custom", &IssueRecords::custom),
        };
    }
    // Leaves the comparison to jsonEquals so that the members are not listed a second time in a
    // hand-written operator.
    friend bool operator==(const IssueRecords &a, const IssueRecords &b) { return jsonEquals(a, b); }
};

// Gathers replies of different shapes into one object with seven top-level keys, so that one parse
// call or one decodeJson call covers the whole load. It has no equality operator of its own;
// main() compares chosen members of two instances instead.
struct BoardLoad
{
    AgileBoardsResponse boards;
    AgileBoardConfiguration configuration;
    // A bare array in the JSON, like statuses and issues. Boards and transitions are objects that
    // wrap their lists.
    QList<JiraField> fields;
    JiraProject project;
    QList<JiraIssueTypeStatuses> statuses;
    JiraTransitionsResponse transitions;
    // Holds only the nested records of each issue. Plain values such as an issue's key or summary
    // are not part of what is measured here.
    QList<IssueRecords> issues;

    // These keys have to agree with the top-level keys of the object that boardLoadJson()
    // assembles at its end.
    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("boards", &BoardLoad::boards),
            jsonField("configuration", &BoardLoad::configuration),
            jsonField("fields", &BoardLoad::fields),
            jsonField("project", &BoardLoad::project),
            jsonField("statuses", &BoardLoad::statuses),
            jsonField("transitions", &BoardLoad::transitions),
            jsonField("issues", &BoardLoad::issues),
        };
    }
};

// Ends in a slash because the builders below append a relative path directly to it.
const QString site = QStringLiteral("https://example.atlassian.net/rest/api/3/");

// The size is appended with nothing in between, so the base must end in its own separator: a base
// ending in "/3/" gives "/3/48" for the largest picture.
QJsonObject avatars(const QString &base)
{
    return QJsonObject{{"48x48", base + "48"}, {"24x24", base + "24"}, {"16x16", base + "16"}, {"32x32", base + "32"}};
}

// Callers pass 0 to 11: assignees use 0 to 6, reporters and creators 7 to 11, and the remaining
// uses fall within 0 to 4. The whole load therefore repeats twelve people, each written out in
// full at every place where they appear.
QJsonObject user(int n)
{
    // The number is padded with zeros to four digits, so user 3 ends in 0003 and user 11 in 0011.
    // Ids keep the same length up to 9999.
    const QString id = QStringLiteral("5b10ac8d82e05b22cc7d%1").arg(n, 4, 10, QLatin1Char('0'));
    return QJsonObject{{"self", site + "user?accountId=" + id},
                       {"accountId", id},
                       {"emailAddress", QStringLiteral("person%1@example.com").arg(n)},
                       {"avatarUrls", avatars(QStringLiteral("https://avatar.example/%1/").arg(n))},
                       {"displayName", QStringLiteral("Person Number %1").arg(n)},
                       {"active", true},
                       {"timeZone", "Europe/Berlin"},
                       {"accountType", "atlassian"}};
}

// Expects n from 0 to 2, which status() ensures with its own remainder. The ids are then 2 to 4.
QJsonObject category(int n)
{
    // The remainder used with this table keeps the index inside its three entries for any n that
    // is not negative. Only the key wraps round; the id and the name are made from n as it was
    // given.
    static const char *keys[] = {"new", "indeterminate", "done"};
    return QJsonObject{{"self", site + "statuscategory/" + QString::number(n)},
                       {"id", n + 2},
                       {"key", keys[n % 3]},
                       {"colorName", "blue-gray"},
                       {"name", QStringLiteral("Category %1").arg(n)}};
}

// The id is a string here, while the id of the nested category is a number, so decoding meets both
// forms. Categories repeat after three: status 3 has the id 10003 and the same category as status
// 0.
QJsonObject status(int n)
{
    return QJsonObject{{"self", site + "status/" + QString::number(10000 + n)},
                       {"description", "Work in this state."},
                       {"iconUrl", site + "images/icons/statuses/generic.png"},
                       {"name", QStringLiteral("Status %1").arg(n)},
                       {"id", QString::number(10000 + n)},
                       {"statusCategory", category(n % 3)}};
}

// Only n = 0 gives an epic, with hierarchy level 1. Issues ask for 1 to 3 and so are tasks, while
// their parent record asks for 0.
QJsonObject issueType(int n)
{
    return QJsonObject{{"self", site + "issuetype/" + QString::number(10001 + n)},
                       {"id", QString::number(10001 + n)},
                       {"description", "A small, distinct piece of work."},
                       {"iconUrl", site + "universal_avatar/view/type/issuetype/avatar/10318?size=medium"},
                       {"name", n == 0 ? "Epic" : "Task"},
                       {"subtask", false},
                       {"avatarId", 10318},
                       {"hierarchyLevel", n == 0 ? 1 : 0}};
}

// Wraps the text in a document with one paragraph of two text nodes, the second marked strong.
// "Fixed the parser" thus becomes "Fixed the parser and more". The nesting makes comment bodies
// deeper than a plain string would be.
QJsonObject adf(const QString &text)
{
    return QJsonObject{{"type", "doc"},
                       {"version", 1},
                       {"content", QJsonArray{QJsonObject{
                                       {"type", "paragraph"},
                                       {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}},
                                                              QJsonObject{{"type", "text"},
                                                                          {"text", " and more"},
                                                                          {"marks", QJsonArray{QJsonObject{{"type", "strong"}}}}}}}}}}};
}

// Builds the JSON that IssueRecords is decoded from. The index i varies the people, the status,
// the type and some ids; most other values are the same for each issue. The result depends on i
// alone, so each run of the program measures the same bytes.
QJsonObject issueFields(int i)
{
    QJsonArray comments;
    for (int c = 0; c < 3; ++c) {
        // Ids leave room for ten comments per issue, so they do not collide: comment 2 of issue 4
        // gets 20000 + 40 + 2 = 20042. More than ten comments per issue would run into the next
        // issue's ids.
        comments.append(QJsonObject{{"self", site + "issue/1/comment/" + QString::number(c)},
                                    {"id", QString::number(20000 + i * 10 + c)},
                                    {"author", user(c)},
                                    {"updateAuthor", user(c)},
                                    {"body", adf(QStringLiteral("Comment %1 on issue %2").arg(c).arg(i))},
                                    {"created", "2024-03-05T10:15:30.123+0100"},
                                    {"updated", "2024-03-05T10:15:30.123+0100"},
                                    {"jsdPublic", true}});
    }
    // Keys run from customfield_10100 to customfield_10119, clear of the sprint field's
    // customfield_10020.
    QJsonObject custom;
    for (int f = 0; f < 20; ++f) {
        const QString key = QStringLiteral("customfield_%1").arg(10100 + f);
        // Cycles through five shapes: object, array of objects, number, string and null. Twenty
        // fields give each shape four times per issue; field 7, for example, has remainder 2 and
        // is a number.
        switch (f % 5) {
        case 0:
            custom.insert(key, QJsonObject{{"self", site + "customFieldOption/1"}, {"value", "Option A"}, {"id", "10016"}});
            break;
        case 1:
            custom.insert(key, QJsonArray{QJsonObject{{"value", "Red"}, {"id", "1"}}, QJsonObject{{"value", "Blue"}, {"id", "2"}}});
            break;
        case 2:
            // A double with no fraction, which the JSON writer puts into the bytes as 5, without a
            // decimal point.
            custom.insert(key, 5.0);
            break;
        case 3:
            custom.insert(key, QStringLiteral("Free text value %1").arg(f));
            break;
        default:
            // Inserting null keeps the key with a null value. An undefined value would remove the
            // key from the object, and the null case would vanish from the measurement.
            custom.insert(key, QJsonValue::Null);
            break;
        }
    }
    // The remainders mix the records independently. Issue 17 gets status 1, type 3, assignee 3 and
    // reporter 9. The order of the pairs below does not set the order in the bytes, since
    // QJsonObject keeps its keys sorted.
    return QJsonObject{
        {"status", status(i % 4)},
        {"issuetype", issueType(1 + i % 3)},
        {"priority", QJsonObject{{"self", site + "priority/3"}, {"iconUrl", site + "images/icons/priorities/medium.svg"}, {"name", "Medium"}, {"id", "3"}}},
        {"assignee", user(i % 7)},
        {"reporter", user(7 + i % 5)},
        {"creator", user(7 + i % 5)},
        {"fixVersions", QJsonArray{QJsonObject{{"self", site + "version/10010"}, {"id", "10010"}, {"description", ""}, {"name", "2.4.1"}, {"archived", false}, {"released", false}, {"releaseDate", "2024-04-01"}}}},
        {"customfield_10020", QJsonArray{QJsonObject{{"id", 37}, {"name", "Sprint 12"}, {"state", "active"}, {"boardId", 4}, {"goal", ""}, {"startDate", "2024-03-04T09:00:00.000Z"}, {"endDate", "2024-03-18T09:00:00.000Z"}}}},
        {"resolution", QJsonValue::Null},
        {"components", QJsonArray{QJsonObject{{"self", site + "component/10001"}, {"id", "10001"}, {"name", "Importer"}}}},
        {"comment", QJsonObject{{"comments", comments}, {"self", site + "issue/1/comment"}, {"maxResults", 3}, {"total", 3}, {"startAt", 0}}},
        {"parent", QJsonObject{{"id", "10030"}, {"key", "EX-7"}, {"self", site + "issue/10030"}, {"fields", QJsonObject{{"summary", "Importer epic"}, {"status", status(1)}, {"priority", QJsonObject{{"id", "3"}, {"name", "Medium"}}}, {"issuetype", issueType(0)}}}}},
        {"issuelinks", QJsonArray{QJsonObject{{"id", QString::number(10300 + i)}, {"self", site + "issueLink/10300"}, {"type", QJsonObject{{"id", "10000"}, {"name", "Blocks"}, {"inward", "is blocked by"}, {"outward", "blocks"}, {"self", site + "issueLinkType/10000"}}}, {"outwardIssue", QJsonObject{{"id", "10004"}, {"key", "EX-3"}, {"self", site + "issue/EX-3"}, {"fields", QJsonObject{{"summary", "Parser"}, {"status", status(2)}, {"priority", QJsonObject{{"id", "2"}, {"name", "High"}}}, {"issuetype", issueType(1)}}}}}}}},
        {"watches", QJsonObject{{"self", site + "issue/EX-19/watchers"}, {"watchCount", 1}, {"isWatching", true}}},
        {"votes", QJsonObject{{"self", site + "issue/EX-19/votes"}, {"votes", 0}, {"hasVoted", false}}},
        {"timetracking", QJsonObject{{"originalEstimate", "1d"}, {"remainingEstimate", "4h"}, {"timeSpent", "3h 20m"}, {"originalEstimateSeconds", 28800}, {"remainingEstimateSeconds", 14400}, {"timeSpentSeconds", 12000}}},
        {"worklog", QJsonObject{{"startAt", 0}, {"maxResults", 20}, {"total", 1}, {"worklogs", QJsonArray{QJsonObject{{"self", site + "issue/1/worklog/1"}, {"author", user(3)}, {"updateAuthor", user(3)}, {"comment", adf("Fixed the parser")}, {"started", "2024-03-05T09:00:00.000+0100"}, {"timeSpent", "3h 20m"}, {"timeSpentSeconds", 12000}, {"id", QString::number(100028 + i)}, {"issueId", "10002"}}}}}},
        {"attachment", QJsonArray{QJsonObject{{"self", site + "attachment/16467"}, {"id", QString::number(16467 + i)}, {"filename", "screenshot.png"}, {"author", user(4)}, {"created", "2024-03-05T10:15:30.123+0100"}, {"size", 48213}, {"mimeType", "image/png"}, {"content", site + "attachment/content/16467"}, {"thumbnail", site + "attachment/thumbnail/16467"}}}},
        {"epic", QJsonObject{{"id", 10030}, {"key", "EX-7"}, {"self", "https://example.atlassian.net/rest/agile/1.0/epic/10030"}, {"name", "Importer"}, {"summary", "Importer epic"}, {"color", QJsonObject{{"key", "color_4"}}}, {"done", false}}},
        {"custom", custom},
    };
}

// Builds the whole document in memory from fixed values, with no input and no random numbers, so
// results from different builds are taken over the same content. Each top-level key is decoded
// into the BoardLoad member registered under it.
QByteArray boardLoadJson()
{
    QJsonArray boards;
    // Ids run from 14 to 23, with kanban at even b and scrum at odd b. Board 14 is the kanban
    // board that the configuration below describes. The "total" of 10 in the reply is written by
    // hand and has to follow this count.
    for (int b = 0; b < 10; ++b) {
        boards.append(QJsonObject{{"id", 14 + b}, {"self", "https://example.atlassian.net/rest/agile/1.0/board/14"}, {"name", QStringLiteral("Board %1").arg(b)}, {"type", b % 2 ? "scrum" : "kanban"},
                                  {"location", QJsonObject{{"projectId", 10000}, {"displayName", "Example (EX)"}, {"projectName", "Example"}, {"projectKey", "EX"}, {"projectTypeKey", "software"}, {"avatarURI", site + "universal_avatar/view/type/project/avatar/10402?size=small"}, {"name", "Example (EX)"}}}});
    }
    QJsonArray columns;
    for (int c = 0; c < 5; ++c) {
        QJsonArray st;
        // Three consecutive ids per column, without overlap: column 2 holds 10006 to 10008, and
        // the five columns together cover 10000 to 10014. The four statuses that issues use, 10000
        // to 10003, lie within the first two columns.
        for (int s = 0; s < 3; ++s)
            st.append(QJsonObject{{"id", QString::number(10000 + c * 3 + s)}, {"self", site + "status/1"}});
        columns.append(QJsonObject{{"name", QStringLiteral("Column %1").arg(c)}, {"statuses", st}, {"min", 1}, {"max", 10}});
    }
    QJsonArray fields;
    // Covers customfield_10000 to customfield_10299. That range includes the sprint field, the 20
    // custom fields of the issues, and the estimation and ranking fields named in the
    // configuration.
    for (int f = 0; f < 300; ++f) {
        fields.append(QJsonObject{{"id", QStringLiteral("customfield_%1").arg(10000 + f)}, {"key", QStringLiteral("customfield_%1").arg(10000 + f)}, {"name", QStringLiteral("Field %1").arg(f)}, {"untranslatedName", QStringLiteral("Field %1").arg(f)},
                                  {"custom", true}, {"orderable", true}, {"navigable", true}, {"searchable", true}, {"clauseNames", QJsonArray{QStringLiteral("cf[%1]").arg(10000 + f), QStringLiteral("Field %1").arg(f)}},
                                  {"schema", QJsonObject{{"type", "option"}, {"custom", "com.atlassian.jira.plugin.system.customfieldtypes:select"}, {"customId", 10000 + f}}}});
    }
    QJsonArray issueTypes, typeStatuses, transitions, issues;
    // One loop fills both lists so that their ids agree: entry t has the id 10001 + t in the
    // project and in the statuses reply. Each type repeats the same four full status records,
    // which makes 20 in total.
    for (int t = 0; t < 5; ++t) {
        issueTypes.append(issueType(t));
        typeStatuses.append(QJsonObject{{"self", site + "issueType/3"}, {"id", QString::number(10001 + t)}, {"name", "Task"}, {"subtask", false}, {"statuses", QJsonArray{status(0), status(1), status(2), status(3)}}});
    }
    // One transition to each of the four statuses that issues can have. Each carries a required
    // field with two allowed values, so the nested field description is decoded as well.
    for (int t = 0; t < 4; ++t) {
        transitions.append(QJsonObject{{"id", QString::number(11 + t)}, {"name", QStringLiteral("Move %1").arg(t)}, {"to", status(t)}, {"hasScreen", false}, {"isGlobal", true}, {"isInitial", false}, {"isAvailable", true}, {"isConditional", false}, {"isLooped", false},
                                       {"fields", QJsonObject{{"resolution", QJsonObject{{"required", true}, {"name", "Resolution"}, {"operations", QJsonArray{"set"}}, {"allowedValues", QJsonArray{QJsonObject{{"id", "1"}, {"name", "Done"}}, QJsonObject{{"id", "2"}, {"name", "Won't Do"}}}}}}}}});
    }
    for (int i = 0; i < 50; ++i)
        issues.append(issueFields(i));
    const QJsonObject load{
        {"boards", QJsonObject{{"maxResults", 50}, {"startAt", 0}, {"total", 10}, {"isLast", true}, {"values", boards}}},
        {"configuration", QJsonObject{{"id", 14}, {"name", "Board 0"}, {"type", "kanban"}, {"self", "x"}, {"columnConfig", QJsonObject{{"columns", columns}, {"constraintType", "issueCount"}}}, {"estimation", QJsonObject{{"type", "field"}, {"field", QJsonObject{{"fieldId", "customfield_10016"}, {"displayName", "Story Points"}}}}}, {"ranking", QJsonObject{{"rankCustomFieldId", 10019}}}}},
        {"fields", fields},
        {"project", QJsonObject{{"self", site + "project/10000"}, {"id", "10000"}, {"key", "EX"}, {"name", "Example"}, {"description", "An example project"}, {"lead", user(1)}, {"avatarUrls", avatars(site + "projectavatar/")}, {"projectTypeKey", "software"}, {"simplified", false}, {"style", "classic"}, {"issueTypes", issueTypes}}},
        {"statuses", typeStatuses},
        {"transitions", QJsonObject{{"expand", "transitions"}, {"transitions", transitions}}},
        {"issues", issues},
    };
    // Compact output has no indentation. Extra white space would raise the byte count, and with it
    // the MB/s figures, without adding any records.
    return QJsonDocument(load).toJson(QJsonDocument::Compact);
}

// Seconds per run of `work`, the best of repeated batches over `budget` seconds.
double bestSeconds(double budget, const std::function<void()> &work)
{
    // Checked only between batches, so a measurement runs over its budget by up to one batch.
    QElapsedTimer total;
    total.start();
    // Larger than any real measurement, so the first batch replaces it. With a budget of 0 no
    // batch runs and this value is returned.
    double best = 1e9;
    while (total.elapsed() < qint64(budget * 1000)) {
        QElapsedTimer t;
        t.start();
        // Timing five runs together makes the cost of reading the clock small next to the work.
        constexpr int batch = 5;
        for (int i = 0; i < batch; ++i)
            work();
        // Takes the minimum, because interruptions and cold caches only add time. A batch of 40 ms
        // counts as 40e6 ns / 1e9 / 5 = 0.008 seconds per run.
        best = std::min(best, double(t.nsecsElapsed()) / 1e9 / batch);
    }
    return best;
}

} // namespace

// Builds the bytes once, runs the five measurements one after another on the same data, and then
// prints them. The exit code reports whether the decoded copies were equal; no timing affects it.
int main(int argc, char **argv)
{
    // Applies to each measurement, so the default of 2 seconds makes a run of about ten. atof
    // returns 0 for text that is not a number.
    const double budget = argc > 1 ? std::atof(argv[1]) : 2.0;
    const QByteArray json = boardLoadJson();
    // Counts 1024 * 1024 bytes as one MB, and the rates below use the same unit.
    const double mb = double(json.size()) / (1024.0 * 1024.0);

    // Each timed call feeds a size into this volatile, which obliges the compiler to produce the
    // result instead of dropping the work. It is written as a plain assignment because compound
    // assignment to a volatile is deprecated in C++20.
    volatile qsizetype sink = 0;
    const double parse = bestSeconds(budget, [&] { sink = sink + QJsonDocument::fromJson(json).object().size(); });
    // Parsed once, outside the timed function, so that the next measurement contains only the
    // building of records.
    const QJsonValue parsed = JsonDocumentIO::parse(json);
    const double build = bestSeconds(budget, [&] { sink = sink + decodeJson<BoardLoad>(parsed).issues.size(); });
    const double decode = bestSeconds(budget, [&] { sink = sink + decodeJson<BoardLoad>(json).issues.size(); });

    // Decoded twice on purpose. A plain copy would share its data with the first, and Qt's list
    // comparison returns at once when both lists point to the same elements.
    const BoardLoad a = decodeJson<BoardLoad>(json);
    const BoardLoad b = decodeJson<BoardLoad>(json);
    bool allEqual = true;
    const double equal = bestSeconds(budget, [&] {
        // The chain stops at the first difference, so the time stands for a full comparison of
        // these four parts only when the result is equal.
        bool same = jsonEquals(a.issues, b.issues) && jsonEquals(a.fields, b.fields) && a.configuration == b.configuration
                    && a.project == b.project;
        // One mismatch in any run keeps the flag false for good. The comparison is done in its own
        // statement first, so it still runs in full after the flag has turned false.
        allEqual = allEqual && same;
    });
    // The rate printed for this divides the size of the original bytes by the time, not the size
    // of the text that encodeJson returns.
    const double encode = bestSeconds(budget, [&] { sink = sink + encodeJson(a).size(); });

    // The counts of 50 and 300 are fixed text; change them along with the loops in
    // boardLoadJson(). The cast is there because %lld needs a long long, and the type behind
    // qsizetype depends on the platform.
    std::printf("board load: %lld bytes (%.2f MB), 50 issues' records, 300 field definitions\n",
                static_cast<long long>(json.size()), mb);
    // Times are held in seconds: 0.004 s for 0.5 MB prints as 4.000 ms and 125.0 MB/s.
    std::printf("parse only (QJsonDocument::fromJson): %8.3f ms  %7.1f MB/s\n", parse * 1e3, mb / parse);
    std::printf("build records from the parsed value:  %8.3f ms  %7.1f MB/s\n", build * 1e3, mb / build);
    std::printf("decode (parse + build records):       %8.3f ms  %7.1f MB/s\n", decode * 1e3, mb / decode);
    // Adds two separate measurements, whereas the ratio on the next line uses decoding timed as a
    // whole. With 2 ms to parse, 6 ms to build and 8.2 ms to decode they read 4.00 and 4.10; a
    // wide gap points to cost outside the two steps, or to noise.
    std::printf("(parse + build) / parse:              %8.2f\n", (parse + build) / parse);
    std::printf("decode / parse ratio:                 %8.2f\n", decode / parse);
    std::printf("equality of two decoded copies:       %8.3f ms  (%s)\n", equal * 1e3, allEqual ? "equal" : "NOT EQUAL");
    std::printf("encode to compact JSON:               %8.3f ms  %7.1f MB/s\n", encode * 1e3, mb / encode);
    // Returns 1 on a mismatch so that a calling script can notice it without reading the output.
    return allEqual ? 0 : 1;
}
