// Decoding cost of a board page of issues, next to the cost of parsing the
// same bytes alone.
//
// A page of 50 issues, each with the typed fields a board reply carries (a
// rich-text description, embedded comments, users, project, versions,
// components, time tracking, sprint, epic) and 150 custom fields of the kinds
// Jira sites have (option, multi-select, user, sprint array, number, text,
// date, and many nulls), is written once as compact JSON. The benchmark then
// times
//   parse   QJsonDocument::fromJson on those bytes, and
//   decode  decodeJson<AgileBoardIssuesResponse> on the same bytes (which
//           parses them and builds the model),
// and prints the throughput of each in MB/s and the ratio decode / parse. The
// whole decode should stay within about twice the parse alone.
//
// The same is measured on a second page of the shape real sites send, built by
// the sandbox: its agile board-issues reply (every field of the site, about
// half of them null custom fields, sprint arrays, the story-points field,
// rich text as the agile API sends it), fetched once over the loopback.
//
// How to run it (an optimised build without sanitizers, from the repository
// root):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVOLIN_BUILD_TESTS=OFF -DTAVOLIN_BUILD_BENCH=ON
//   cmake --build build-bench --target bench_issue_decode
//   ./build-bench/bench/bench_issue_decode [seconds-per-measurement, default 2]

#include "SandboxServer.h"

#include "model/AgileBoardIssuesResponse.h"
#include "model/JiraIssue.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Every string is derived from `n`, so the same number gives the same person wherever it appears:
// user(1) writes the comment of each issue and can also be its assignee, reporter or creator, with
// an identical account id and avatar base.
QJsonObject user(int n)
{
    const QString base = QStringLiteral("https://avatar.example/u%1/").arg(n);
    return QJsonObject{
        {"self", QStringLiteral("https://site.example/rest/api/3/user?accountId=5b10a2844c20165700ede%1").arg(n)},
        {"accountId", QStringLiteral("5b10a2844c20165700ede%1").arg(n)},
        {"displayName", QStringLiteral("Person %1").arg(n)},
        {"active", true},
        {"timeZone", "Europe/Berlin"},
        {"accountType", "atlassian"},
        {"avatarUrls", QJsonObject{{"48x48", base + "48"}, {"24x24", base + "24"}, {"16x16", base + "16"},
                                   {"32x32", base + "32"}}},
    };
}

// Only `self`, `name` and `id` follow `n`; the category is fixed. The one caller passes 3, so all
// 50 issues carry the same status.
QJsonObject status(int n)
{
    return QJsonObject{
        {"self", QStringLiteral("https://site.example/rest/api/3/status/%1").arg(n)},
        {"description", ""},
        {"iconUrl", "https://site.example/"},
        {"name", QStringLiteral("Status %1").arg(n)},
        {"id", QString::number(n)},
        {"statusCategory", QJsonObject{{"self", "https://site.example/rest/api/3/statuscategory/4"}, {"id", 4},
                                       {"key", "indeterminate"}, {"colorName", "yellow"}, {"name", "In Progress"}}},
    };
}

// A plain run leaves the `marks` key out instead of writing an empty array, so the page holds text
// nodes both with and without that key.
QJsonObject textNode(const QString &text, bool strong = false)
{
    QJsonObject node{{"type", "text"}, {"text", text}};
    if (strong)
        node.insert("marks", QJsonArray{QJsonObject{{"type", "strong"}}});
    return node;
}

// `n` enters only one text run, so all descriptions have the same blocks and their sizes differ
// just by the digits of the issue number. A paragraph of three runs, a list and a media block give
// the decoder nested nodes, marks and attributes of mixed types.
QJsonObject description(int n)
{
    QJsonArray items;
    for (int i = 0; i < 4; ++i) {
        items.append(QJsonObject{{"type", "listItem"},
                                 {"content", QJsonArray{QJsonObject{
                                                 {"type", "paragraph"},
                                                 {"content", QJsonArray{textNode(QStringLiteral("Step %1 of the work").arg(i))}}}}}});
    }
    return QJsonObject{
        {"version", 1},
        {"type", "doc"},
        {"content",
         QJsonArray{
             QJsonObject{{"type", "paragraph"},
                         {"content", QJsonArray{textNode("As a user I want ", false), textNode("faster boards", true),
                                                textNode(QStringLiteral(" so that issue %1 loads quickly.").arg(n))}}},
             QJsonObject{{"type", "bulletList"}, {"content", items}},
             QJsonObject{{"type", "mediaSingle"},
                         {"attrs", QJsonObject{{"layout", "center"}, {"width", 66.67}, {"widthType", "percentage"}}},
                         {"content", QJsonArray{QJsonObject{{"type", "media"},
                                                            {"attrs", QJsonObject{{"id", "0b1c2d3e"}, {"type", "file"},
                                                                                  {"collection", "jira-10001"},
                                                                                  {"width", 1200}, {"height", 800}}}}}}},
         }},
    };
}

// The id is offset from the value's number: option(39) is "Option 39" with id "10039".
QJsonObject option(int n)
{
    return QJsonObject{{"self", QStringLiteral("https://site.example/rest/api/3/customFieldOption/%1").arg(n)},
                       {"value", QStringLiteral("Option %1").arg(n)},
                       {"id", QString::number(10000 + n)}};
}

// The last digit of `field` picks the kind of value, so a given field has the same kind in every
// issue, as a column of a real site would. Over fields 0 to 149 each digit occurs 15 times: 60
// fields are null and 90 carry a value.
QJsonValue customValue(int field, int issue)
{
    // Fields of one issue get different numbers, and so does one field across issues. Different
    // pairs may still meet: field 4 of issue 7 and field 5 of issue 0 both give 35. The largest is
    // 149 * 7 + 49 = 1092.
    const int n = field * 7 + issue;
    switch (field % 10) {
    case 0:
    case 1:
    case 2:
    case 3:
        // The null is written out under its key, so both the parser and the decoder still have to
        // go through these entries.
        return QJsonValue::Null; // most custom fields of a site are empty on a given issue
    case 4:
        return QStringLiteral("Free text value %1 of field %2").arg(issue).arg(field);
    case 5:
        // Fields 5, 25, 45 and so on hold whole numbers; 15, 35 and so on hold fractions. In issue
        // 2, field 5 gives 37 and field 15 gives 107.5.
        return (field % 20 == 5) ? QJsonValue(n) : QJsonValue(n + 0.5);
    case 6:
        return option(n);
    case 7:
        return QJsonArray{option(n), option(n + 1), option(n + 2)};
    case 8:
        // Fields 8, 28, 48 and so on hold a user, while 18, 38 and so on hold an array with one
        // sprint. Each branch is wrapped in QJsonValue because an object and an array have no
        // common type for the conditional operator.
        return (field % 20 == 8) ? QJsonValue(user(n))
                                 : QJsonValue(QJsonArray{QJsonObject{{"id", 37}, {"name", "Sprint 7"},
                                                                     {"state", "active"}, {"boardId", 4}}});
    default:
        // The remainder keeps the day within 1 to 28, valid in any month, and the padding keeps it
        // at two digits. Field 9 of issue 0 has n = 63, and 63 % 28 = 7, which gives "2024-03-08".
        return QStringLiteral("2024-03-%1").arg(1 + n % 28, 2, 10, QLatin1Char('0'));
    }
}

// The remainders make people recur across the page as they do on a team's board: five assignees
// and three reporters serve all 50 issues. Issue 7 has user 2 as assignee and user 1 as both
// reporter and creator.
QJsonObject issue(int n)
{
    QJsonObject fields{
        {"summary", QStringLiteral("Issue number %1 with a realistic summary").arg(n)},
        {"description", description(n)},
        {"status", status(3)},
        {"issuetype", QJsonObject{{"self", "https://site.example/rest/api/3/issuetype/10001"}, {"id", "10001"},
                                  {"description", "A story"}, {"iconUrl", "https://site.example/i.png"},
                                  {"name", "Story"}, {"subtask", false}, {"avatarId", 10315}, {"hierarchyLevel", 0}}},
        {"priority", QJsonObject{{"self", "https://site.example/rest/api/3/priority/3"},
                                 {"iconUrl", "https://site.example/medium.svg"}, {"name", "Medium"}, {"id", "3"}}},
        {"assignee", user(n % 5)},
        {"reporter", user(n % 3)},
        {"creator", user(n % 3)},
        {"project", QJsonObject{{"self", "https://site.example/rest/api/3/project/10000"}, {"id", "10000"},
                                {"key", "TAV"}, {"name", "Tavolin"}, {"projectTypeKey", "software"},
                                {"simplified", false}}},
        {"created", "2024-03-05T10:15:30.123+0100"},
        {"updated", "2024-03-06T08:00:00.000+0000"},
        {"duedate", "2024-04-01"},
        {"resolutiondate", QJsonValue::Null},
        {"labels", QJsonArray{"perf", "ui"}},
        {"fixVersions", QJsonArray{QJsonObject{{"self", "https://site.example/v/1"}, {"id", "10020"}, {"name", "1.0"},
                                               {"archived", false}, {"released", false}}}},
        {"components", QJsonArray{QJsonObject{{"self", "https://site.example/c/1"}, {"id", "10100"}, {"name", "Board"}}}},
        {"comment", QJsonObject{{"comments", QJsonArray{QJsonObject{
                                                 {"id", QString::number(20000 + n)}, {"author", user(1)},
                                                 {"body", QJsonObject{{"version", 1}, {"type", "doc"},
                                                                      {"content", QJsonArray{QJsonObject{
                                                                                      {"type", "paragraph"},
                                                                                      {"content", QJsonArray{textNode("Looks good")}}}}}}},
                                                 {"created", "2024-03-05T11:00:00.000+0100"}}}},
                                {"maxResults", 1}, {"total", 1}, {"startAt", 0}}},
        {"watches", QJsonObject{{"self", "https://site.example/w"}, {"watchCount", 2}, {"isWatching", true}}},
        {"votes", QJsonObject{{"self", "https://site.example/v"}, {"votes", 0}, {"hasVoted", false}}},
        {"timetracking", QJsonObject{{"originalEstimate", "2d"}, {"remainingEstimate", "1d 5h"}, {"timeSpent", "3h"},
                                     {"originalEstimateSeconds", 57600}, {"remainingEstimateSeconds", 46800},
                                     {"timeSpentSeconds", 10800}}},
        {"sprint", QJsonObject{{"id", 37}, {"self", "https://site.example/sprint/37"}, {"state", "active"},
                               {"name", "Sprint 7"}, {"originBoardId", 4}, {"goal", ""}}},
        {"epic", QJsonObject{{"id", 10000}, {"key", "TAV-1"}, {"name", "Performance"}, {"summary", "Performance epic"},
                             {"color", QJsonObject{{"key", "color_4"}}}, {"done", false}}},
        {"storyPoints", 3},
    };
    // The keys run from customfield_10100 to customfield_10249 and are all distinct, so no insert
    // replaces an earlier one. `customValue` gets the plain index `f`, not the number in the key.
    for (int f = 0; f < 150; ++f)
        fields.insert(QStringLiteral("customfield_%1").arg(10100 + f), customValue(f, n));
    return QJsonObject{{"expand", "operations,versionedRepresentations,editmeta,changelog,renderedFields"},
                       {"id", QString::number(10000 + n)},
                       {"self", QStringLiteral("https://site.example/rest/agile/1.0/issue/%1").arg(10000 + n)},
                       {"key", QStringLiteral("TAV-%1").arg(n)},
                       {"fields", fields}};
}

// The count of 50 is repeated in `maxResults` and `total`, in main's check of the decoded page and
// in the printed heading; a change here has to be made there as well.
QByteArray boardPage()
{
    QJsonArray issues;
    for (int i = 0; i < 50; ++i)
        issues.append(issue(i));
    const QJsonObject page{{"expand", "schema,names"}, {"startAt", 0}, {"maxResults", 50}, {"total", 50},
                           {"issues", issues}};
    // QJsonObject keeps its keys sorted, so the order in the initialisers above does not reach the
    // bytes: in a rich-text node "content" is written before "type".
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}

// The sandbox's board-issues page of `maxResults` issues, as it answers it.
QByteArray sandboxBoardPage(int maxResults)
{
    // The server is a local object, so it lives just for this one request; the caller gets the
    // body as bytes of its own. An empty result stands for a failure to start or to fetch.
    SandboxServer sandbox;
    if (!sandbox.start())
        return {};
    QUrl url = sandbox.baseUrl();
    // setPath replaces the whole path of the base URL, leaving its scheme, host and port.
    url.setPath(QStringLiteral("/ex/jira/") + sandbox.cloudId() + QStringLiteral("/rest/agile/1.0/board/1/issue"));
    url.setQuery(QStringLiteral("startAt=0&maxResults=%1").arg(maxResults));
    QNetworkRequest request(url);
    // The token comes from the same server instance that receives the request, so it has to be
    // issued after that instance is created.
    request.setRawHeader("Authorization", "Bearer " + sandbox.issueAccessToken().toLatin1());
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Turns the asynchronous request into a blocking call. `finished` is emitted on errors too, so
    // a failed request also ends the wait and is told apart on the next line.
    loop.exec();
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    // No event loop runs here after this point, but the reply is a child of `network`, whose
    // destructor frees it at the latest. `network` is declared after `sandbox`, so the client is
    // destroyed before the server.
    reply->deleteLater();
    return body;
}

// Runs `work` repeatedly for at least `seconds` and answers the mean seconds per run.
template<class Work>
double measure(double seconds, Work work)
{
    // These calls come before the timer starts, so first-run costs such as cold caches and early
    // heap growth stay out of the mean.
    for (int i = 0; i < 3; ++i) // warm-up
        work();
    QElapsedTimer timer;
    timer.start();
    qint64 runs = 0;
    // The body runs before the clock is checked, so `runs` is at least 1 and the division below is
    // defined. A run is never cut short: with a limit of 2 s and runs of 0.3 s, seven runs take
    // 2.1 s and the mean is still 0.3 s.
    do {
        work();
        ++runs;
    } while (timer.nsecsElapsed() < qint64(seconds * 1e9));
    return double(timer.nsecsElapsed()) / 1e9 / double(runs);
}

} // namespace

int main(int argc, char **argv)
{
    // The sandbox fetch needs an application object for its network access and event loop.
    QCoreApplication app(argc, argv);
    // atof gives 0 for text that is not a number, and the lower bound lifts that, like a negative
    // value, to 0.1 s. The limit applies to each of four measurements, so the default takes at
    // least 8 s.
    const double seconds = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 2.0;

    const QByteArray bytes = boardPage();
    const double megabytes = double(bytes.size()) / (1024.0 * 1024.0);

    // Sanity: the page decodes completely.
    const auto checked = decodeJson<AgileBoardIssuesResponse>(bytes);
    // The size is tested first, so `first()` is never reached on an empty list.
    if (checked.issues.size() != 50 || !checked.issues.first().fields().description) {
        std::fprintf(stderr, "the benchmark page did not decode as expected\n");
        return 1;
    }
    // Read from the decoded model and not from the generator, so the heading reports what the
    // model kept.
    const qsizetype customFields = checked.issues.first().fields().additionalFields.size();

    // Writes to a volatile must be carried out, so the compiler cannot drop the measured work as
    // unused. The sum is spelled out because C++20 deprecates `+=` on a volatile.
    volatile qsizetype sink = 0;
    // The document is destroyed inside the lambda, so freeing it counts in the time; the decode
    // below counts the freeing of its model in the same way.
    const double parse = measure(seconds, [&] {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        sink = sink + doc.object().size();
    });
    const double decode = measure(seconds, [&] {
        const auto page = decodeJson<AgileBoardIssuesResponse>(bytes);
        sink = sink + page.issues.size();
    });

    std::printf("board page: 50 issues x 150 custom fields, %.2f MB of JSON (%lld additional fields kept per issue)\n",
                megabytes, static_cast<long long>(customFields));
    // Both figures come from the mean seconds per run: a page of 1 MB parsed in 0.010 s prints
    // 10.00 ms and 100.0 MB/s.
    std::printf("QJsonDocument::fromJson alone : %8.2f ms  %8.1f MB/s\n", parse * 1e3, megabytes / parse);
    std::printf("decodeJson<AgileBoardIssuesResponse>: %8.2f ms  %8.1f MB/s\n", decode * 1e3, megabytes / decode);
    // The aim is only printed. A higher ratio does not change the exit code, which is 1 just when
    // a page fails to decode or load.
    std::printf("ratio decode / parse          : %8.2f x (aim: <= 2.00 x)\n", decode / parse);

    const QByteArray real = sandboxBoardPage(50);
    // An empty body skips the decoder, so a failed fetch and a reply without issues both end in
    // the one check below. The first page's results are already printed by then.
    const auto realPage = real.isEmpty() ? AgileBoardIssuesResponse() : decodeJson<AgileBoardIssuesResponse>(real);
    if (realPage.issues.isEmpty()) {
        std::fprintf(stderr, "the sandbox's board page did not load\n");
        return 1;
    }
    const double realMegabytes = double(real.size()) / (1024.0 * 1024.0);
    const double realParse = measure(seconds, [&] {
        const QJsonDocument doc = QJsonDocument::fromJson(real);
        sink = sink + doc.object().size();
    });
    const double realDecode = measure(seconds, [&] {
        const auto page = decodeJson<AgileBoardIssuesResponse>(real);
        sink = sink + page.issues.size();
    });
    // The issue count is taken from the decoded page, since any count above zero passes the check
    // above, unlike the fixed 50 of the generated page.
    std::printf("\nsandbox board page (real shape): %lld issues, %.2f MB of JSON\n",
                static_cast<long long>(realPage.issues.size()), realMegabytes);
    std::printf("QJsonDocument::fromJson alone : %8.2f ms  %8.1f MB/s\n", realParse * 1e3, realMegabytes / realParse);
    std::printf("decodeJson<AgileBoardIssuesResponse>: %8.2f ms  %8.1f MB/s\n", realDecode * 1e3, realMegabytes / realDecode);
    std::printf("ratio decode / parse          : %8.2f x (aim: <= 2.00 x)\n", realDecode / realParse);
    return 0;
}
