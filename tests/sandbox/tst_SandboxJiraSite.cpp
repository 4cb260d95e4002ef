/*
 * Runs each test against a freshly seeded SandboxServer inside the test process and checks what it
 * answers over HTTP. init() makes the server, network manager and token that the request helpers
 * share; restartSandbox() replaces server and token in the middle of a test, so addresses built
 * before it must be built again. Tests look at the site in two ways: through the gateway, as a
 * client does, and through m_sandbox->site(), which sends no request. Some replies are also
 * decoded with the client's own types, so the sandbox's shapes and the client's reader check each
 * other.
 */
#include "SandboxServer.h"
#include "create/UnconfirmedCreate.h"
#include "model/AgileBoardIssuesResponse.h"
#include "model/JiraIssue.h"
#include "services/SprintField.h"
#include "SandboxTestClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

// The seeded site as the client sees it over HTTP: reply shapes, paging, JQL, and
// writes that later reads must reflect.
class SandboxJiraSiteTest : public QObject
{
    Q_OBJECT

private:
    // Replaced by restartSandbox(), so don't keep a pointer to its site or an address of it across
    // a restart.
    SandboxServer *m_sandbox = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    // Issued by the current server and renewed together with it.
    QByteArray m_token;

    // Puts the path under the site's gateway prefix: api/3/issue/HBR-5 becomes /ex/jira/, the
    // cloud id, then /rest/api/3/issue/HBR-5. A query is passed separately, not as part of rest,
    // because setPath() would take its question mark for part of the path.
    QUrl gateway(const QString &rest, const QList<QPair<QString, QString>> &query = {}) const
    {
        QUrl url = m_sandbox->baseUrl();
        url.setPath(QStringLiteral("/ex/jira/") + m_sandbox->cloudId() + QStringLiteral("/rest/") + rest);
        if (!query.isEmpty()) {
            QStringList items;
            // JQL holds spaces, quotes and = signs, and may hold &. Each value is encoded whole,
            // so project = HBR travels as project%20%3D%20HBR and can't split the query.
            for (const auto &[name, value] : query)
                items.append(name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
            // Strict mode takes the text as already encoded and doesn't try to mend it.
            url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
        }
        return url;
    }

    // Makes a client for the one call, which costs nothing since it holds just the manager's
    // pointer. It reads m_token at that moment, so after a restart it uses the new one.
    SandboxResult get(const QString &rest, const QList<QPair<QString, QString>> &query = {})
    {
        return SandboxTestClient(m_network).send("GET", gateway(rest, query), m_token);
    }

    // Even an empty object is sent as {}, so the body is never empty and send() labels it as JSON.
    SandboxResult write(const QByteArray &verb, const QString &rest, const QJsonObject &body)
    {
        return SandboxTestClient(m_network).send(verb, gateway(rest), m_token,
                                                 QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // Looking up a member that isn't there gives an undefined value, so a failed read ends in an
    // empty string, which matches no status id.
    QString statusOf(const QString &key)
    {
        return get(QStringLiteral("api/3/issue/") + key, {{QStringLiteral("fields"), QStringLiteral("status")}})
            .object()[QStringLiteral("fields")][QStringLiteral("status")][QStringLiteral("id")]
            .toString();
    }

    // Every key of a JQL search, following the page tokens.
    QStringList searchKeys(const QString &jql, int pageSize, int *requests)
    {
        QStringList keys;
        QString token;
        *requests = 0;
        do {
            // The same JQL is sent with each token, because a token is accepted only for the query
            // it came from.
            QList<QPair<QString, QString>> query{{QStringLiteral("jql"), jql},
                                                 {QStringLiteral("maxResults"), QString::number(pageSize)},
                                                 {QStringLiteral("fields"), QStringLiteral("summary,status")}};
            if (!token.isEmpty())
                query.append({QStringLiteral("nextPageToken"), token});
            const SandboxResult page = get(QStringLiteral("api/3/search/jql"), query);
            ++*requests;
            // Returning no keys makes the caller's comparison fail. The limit of 50 requests stops
            // the loop if the tokens should never run out.
            if (page.status != 200 || *requests > 50)
                return {};
            for (const QJsonValue &issue : page.object()[QStringLiteral("issues")].toArray())
                keys.append(issue[QStringLiteral("key")].toString());
            // The last page has no token, which reads as an empty string and ends the loop.
            token = page.object()[QStringLiteral("nextPageToken")].toString();
        } while (!token.isEmpty());
        return keys;
    }

    // Stops the sandbox and starts another, on the given state folder if any.
    bool restartSandbox(const QString &stateDir)
    {
        // The old server goes first, so two of them don't use one state folder at the same time.
        delete m_sandbox;
        m_sandbox = new SandboxServer(this);
        // The folder is read before start(), so the first request already sees the saved state. On
        // failure the new server is left unstarted for cleanup() to delete.
        if (!stateDir.isEmpty() && !m_sandbox->setStateDir(stateDir, nullptr))
            return false;
        m_token = m_sandbox->issueAccessToken().toLatin1();
        return m_sandbox->start();
    }

    // Posts a new HBR issue of type 10002 and returns the whole reply, so callers can check the
    // status and take the key from it.
    SandboxResult createTask(const QString &summary)
    {
        return write("POST", QStringLiteral("api/3/issue"),
                     {{QStringLiteral("fields"),
                       QJsonObject{{QStringLiteral("project"), QJsonObject{{QStringLiteral("key"), QStringLiteral("HBR")}}},
                                   {QStringLiteral("issuetype"), QJsonObject{{QStringLiteral("id"), QStringLiteral("10002")}}},
                                   {QStringLiteral("summary"), summary}}}});
    }

    // Uploads the content as notes.txt in a multipart body. The default content is 18 bytes: 10
    // for the first line, 2 for the line break and 6 for the second.
    SandboxResult uploadNotes(const QString &key, const QByteArray &content = "first line\r\nsecond")
    {
        // The line break before the closing delimiter belongs to the delimiter and not to the
        // file, so it doesn't count towards the stored size.
        const QByteArray boundary = "Tavolin-Boundary-test";
        const QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"notes.txt\"\r\n"
                                "Content-Type: text/plain\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
        // send() first labels a body as JSON and then applies these headers, so the multipart type
        // replaces the JSON one. Without the X-Atlassian-Token header the sandbox answers 403.
        return SandboxTestClient(m_network).send("POST", gateway(QStringLiteral("api/3/issue/") + key + QStringLiteral("/attachments")),
                                                 m_token, body, 0,
                                                 {{"Content-Type", "multipart/form-data; boundary=" + boundary},
                                                  {"X-Atlassian-Token", "no-check"}});
    }

    // Builds a small rich-text document: a doc with one paragraph with one text node. Comments are
    // sent in this form, not as plain text.
    static QJsonObject paragraphDocument(const QString &text)
    {
        return QJsonObject{{QStringLiteral("version"), 1},
                           {QStringLiteral("type"), QStringLiteral("doc")},
                           {QStringLiteral("content"),
                            QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("paragraph")},
                                                   {QStringLiteral("content"),
                                                    QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                                           {QStringLiteral("text"), text}}}}}}}};
    }

private slots:
    // Runs before each test function and each of its data rows, so writes of one row can't be seen
    // by the next.
    void init()
    {
        m_sandbox = new SandboxServer(this);
        QVERIFY(m_sandbox->start());
        m_network = new QNetworkAccessManager(this);
        m_token = m_sandbox->issueAccessToken().toLatin1();
    }

    void cleanup()
    {
        // The manager goes first, which closes the client's connections while the server still
        // exists. Deleting a child also takes it off its parent, so the test object won't delete
        // it a second time.
        delete m_network;
        delete m_sandbox;
    }

    // Reads the board's columns, builds a JQL filter from their statuses and pages through the
    // board with it, as a client showing the board would.
    void boardConfigurationAndIssuePages()
    {
        const QJsonObject configuration = get(QStringLiteral("agile/1.0/board/1/configuration")).object();
        const QJsonArray columns = configuration[QStringLiteral("columnConfig")][QStringLiteral("columns")].toArray();
        QCOMPARE(columns.size(), 6);
        QStringList statusIds;
        bool limited = false;
        for (const QJsonValue &column : columns) {
            // isDouble() tells a real limit from a missing or null one. One column with both
            // limits is enough; it shows that the seed has a case for them.
            if (column[QStringLiteral("min")].isDouble() && column[QStringLiteral("max")].isDouble())
                limited = true;
            for (const QJsonValue &status : column[QStringLiteral("statuses")].toArray())
                statusIds.append(status[QStringLiteral("id")].toString());
        }
        QVERIFY(limited);

        // Pages of 7 cover the board once, in rank order.
        const QString jql = QStringLiteral("status IN (") + statusIds.join(QLatin1Char(',')) + QLatin1Char(')');
        QStringList keys;
        int total = -1;
        // The total is unknown until the first reply, so -1 lets the first round in. With a total
        // of 23 the pages start at 0, 7, 14 and 21.
        for (int startAt = 0; total < 0 || startAt < total; startAt += 7) {
            const QJsonObject page = get(QStringLiteral("agile/1.0/board/1/issue"),
                                         {{QStringLiteral("startAt"), QString::number(startAt)},
                                          {QStringLiteral("maxResults"), QStringLiteral("7")},
                                          {QStringLiteral("jql"), jql}})
                                         .object();
            QCOMPARE(page[QStringLiteral("startAt")].toInt(), startAt);
            total = page[QStringLiteral("total")].toInt();
            for (const QJsonValue &issue : page[QStringLiteral("issues")].toArray()) {
                QVERIFY(issue[QStringLiteral("id")].isString());
                // The self address must lead back to this sandbox, or a client following it would
                // leave the test server.
                QVERIFY(issue[QStringLiteral("self")].toString().startsWith(m_sandbox->baseUrl().toString()));
                const QJsonObject fields = issue[QStringLiteral("fields")].toObject();
                QVERIFY(!fields[QStringLiteral("summary")].toString().isEmpty());
                // The filter listed these ids, so a status outside them would mean that the jql
                // parameter was ignored.
                QVERIFY(statusIds.contains(fields[QStringLiteral("status")][QStringLiteral("id")].toString()));
                QVERIFY(!fields[QStringLiteral("status")][QStringLiteral("statusCategory")][QStringLiteral("key")].toString().isEmpty());
                keys.append(issue[QStringLiteral("key")].toString());
            }
        }
        // More than 20 issues in pages of 7 mean at least three pages, so the loop has really
        // paged.
        QVERIFY(total > 20);
        QCOMPARE(keys.size(), total);
        // As many keys as the total, and as many different ones, so no issue was skipped and none
        // came twice.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), total);
    }

    // A board filled to many issues pages them all once, in rank order, each
    // a whole issue of the agile shape that can also be read on its own.
    void filledBoardPagesEveryIssueOnce()
    {
        // The return value is the board's size after filling, not merely the request repeated: the
        // total reported over HTTP is compared with the same 230 below.
        QCOMPARE(m_sandbox->fillFirstBoard(230), 230);
        QStringList keys;
        int total = -1;
        int withDescription = 0;
        int withComments = 0;
        // With 230 issues the pages start at 0, 50, 100, 150 and 200, and the last holds 30.
        for (int startAt = 0; total < 0 || startAt < total; startAt += 50) {
            const SandboxResult reply = get(QStringLiteral("agile/1.0/board/1/issue"),
                                            {{QStringLiteral("startAt"), QString::number(startAt)},
                                             {QStringLiteral("maxResults"), QStringLiteral("50")}});
            QCOMPARE(reply.status, 200);
            total = reply.object()[QStringLiteral("total")].toInt();
            // Decoded with the client's own type, so a member it can't read shows up here and not
            // first in the app.
            const auto page = decodeJson<AgileBoardIssuesResponse>(reply.body);
            for (const JiraIssue &issue : page.issues) {
                keys.append(issue.key());
                withDescription += issue.fields().description ? 1 : 0;
                // The comment field and the list inside it are both optional and must be tested
                // before they are used. A missing field, a missing list and an empty list all
                // count as no comments.
                withComments += issue.fields().comment && issue.fields().comment->comments && !issue.fields().comment->comments->isEmpty() ? 1 : 0;
            }
        }
        QCOMPARE(total, 230);
        QCOMPARE(keys.size(), 230);
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 230);
        // Positions in the project's ranking are compared, not the two lists, so a ranked issue
        // that isn't on the board would do no harm.
        const QStringList ranked = m_sandbox->site(m_sandbox->cloudId())->rankedKeys(QStringLiteral("HBR"));
        for (qsizetype i = 1; i < keys.size(); ++i)
            QVERIFY2(ranked.indexOf(keys.at(i - 1)) < ranked.indexOf(keys.at(i)), qPrintable(keys.at(i)));
        // Lower bounds and not exact numbers: enough of the issues must carry text and comments to
        // make the pages heavy.
        QVERIFY(withDescription > 100);
        QVERIFY(withComments > 20);
        const QString last = keys.last();
        // The last key comes from the final page, so this shows that issues at the far end of the
        // board can be read singly as well.
        QCOMPARE(get(QStringLiteral("api/3/issue/") + last).status, 200);
        // The summary ends in the issue's own key in brackets, which proves that the single read
        // found the issue the page named.
        QVERIFY(get(QStringLiteral("api/3/issue/") + last).object()[QStringLiteral("fields")][QStringLiteral("summary")]
                    .toString()
                    .endsWith(QLatin1Char('(') + last + QLatin1Char(')')));

        // A page read again after a write shows the write.
        QCOMPARE(write("PUT", QStringLiteral("api/3/issue/") + keys.first(),
                       {{QStringLiteral("fields"), QJsonObject{{QStringLiteral("summary"), QStringLiteral("Renamed on a big board")}}}})
                     .status,
                 204);
        // This page was already read in the loop above. If the server kept finished pages and
        // didn't drop them on a write, the old summary would show here.
        const QJsonObject again = get(QStringLiteral("agile/1.0/board/1/issue"),
                                      {{QStringLiteral("startAt"), QStringLiteral("0")}, {QStringLiteral("maxResults"), QStringLiteral("50")}})
                                      .object();
        QCOMPARE(again[QStringLiteral("issues")][0][QStringLiteral("fields")][QStringLiteral("summary")].toString(),
                 QStringLiteral("Renamed on a big board"));
    }

    // The board's issue route speaks the agile API's own shape: rich text as
    // plain strings, its own self address, sprint, epic and flagged always
    // present (null where unset); the client still reads it.
    void boardIssuesInTheAgileShape()
    {
        const SandboxResult reply = get(QStringLiteral("agile/1.0/board/1/issue"),
                                        {{QStringLiteral("maxResults"), QStringLiteral("100")}});
        QCOMPARE(reply.status, 200);
        int withDescription = 0;
        int withComments = 0;
        bool someWithoutSprint = false;
        const QJsonArray issues = reply.object()[QStringLiteral("issues")].toArray();
        QVERIFY(!issues.isEmpty());
        for (const QJsonValue &issue : issues) {
            // The board route's self address differs from the platform one, which lies under
            // /rest/api/3.
            QVERIFY(issue[QStringLiteral("self")].toString().contains(QStringLiteral("/rest/agile/1.0/issue/")));
            const QJsonObject fields = issue[QStringLiteral("fields")].toObject();
            // contains() is true for a member that is null and false for one that is missing,
            // which is the difference that matters here.
            for (const char *member : {"sprint", "epic", "flagged"})
                QVERIFY2(fields.contains(QLatin1String(member)), member);
            QVERIFY(fields[QStringLiteral("flagged")].isBool());
            // At least one issue must lie outside a sprint, or the null case would go untested.
            someWithoutSprint = someWithoutSprint || fields[QStringLiteral("sprint")].isNull();
            const QJsonValue description = fields[QStringLiteral("description")];
            // A rich-text document would be an object and fail here; on this route text is a
            // string or null.
            QVERIFY(description.isString() || description.isNull());
            withDescription += description.isString() ? 1 : 0;
            for (const QJsonValue &comment : fields[QStringLiteral("comment")][QStringLiteral("comments")].toArray()) {
                QVERIFY(comment[QStringLiteral("body")].isString());
                ++withComments;
            }
        }
        QVERIFY(withDescription > 0);
        QVERIFY(withComments > 0);
        QVERIFY(someWithoutSprint);

        const auto page = decodeJson<AgileBoardIssuesResponse>(reply.body);
        QCOMPARE(page.issues.size(), issues.size());
        int plain = 0;
        // Goes through raw and decoded issues side by side. The sizes were compared above, so one
        // index is valid in both.
        for (qsizetype i = 0; i < issues.size(); ++i) {
            const QString text = issues.at(i)[QStringLiteral("fields")][QStringLiteral("description")].toString();
            // A null description reads as an empty string and has nothing to compare.
            if (text.isEmpty())
                continue;
            QVERIFY(page.issues.at(i).fields().description);
            // The client turns the plain string into its own document type, and getting the plain
            // text back must give the same string.
            QCOMPARE(page.issues.at(i).fields().description->plainText(), text);
            ++plain;
        }
        // Counts each string description against each one compared. An empty string would count in
        // the first but not the second, so it fails here too.
        QCOMPARE(plain, withDescription);
    }

    // An issue read on its own (platform API) has no "sprint" member: its
    // sprints are in the sprint custom field, a list of sprint records as
    // Jira writes them there, closed ones included; the client reads the open
    // one from it.
    void platformIssueKeepsSprintsInTheSprintField()
    {
        const SandboxResult reply = get(QStringLiteral("api/3/issue/ORB-3"));
        QCOMPARE(reply.status, 200);
        const QJsonObject fields = reply.object()[QStringLiteral("fields")].toObject();
        // These members belong to the agile route. If one turned up here, a client that relies on
        // it would work against the sandbox and fail on the platform shape.
        for (const char *member : {"sprint", "closedSprints", "flagged", "epic"})
            QVERIFY2(!fields.contains(QLatin1String(member)), member);
        const QJsonArray sprints = fields[QStringLiteral("customfield_10020")].toArray();
        QCOMPARE(sprints.size(), 2);
        for (const QJsonValue &sprint : sprints) {
            QVERIFY(sprint[QStringLiteral("id")].isDouble());
            QVERIFY(sprint[QStringLiteral("boardId")].isDouble());
            for (const char *member : {"name", "state", "goal", "startDate", "endDate"})
                QVERIFY2(sprint[QLatin1String(member)].isString(), member);
            // Sprints in the custom field carry no address of their own, so a client has to go by
            // id and boardId.
            QVERIFY(!sprint.toObject().contains(QStringLiteral("self")));
        }
        // The closed sprint comes first and the active one second, so a reader that simply takes
        // the first record gets the wrong one.
        QCOMPARE(sprints[0][QStringLiteral("state")].toString(), QStringLiteral("closed"));
        QVERIFY(sprints[0][QStringLiteral("completeDate")].isString());
        QCOMPARE(sprints[1][QStringLiteral("state")].toString(), QStringLiteral("active"));
        // Not in any sprint: null, as Jira sends an empty sprint field.
        bool sawNull = false;
        // Asks for up to 100 ORB issues with the sprint field alone. One null among them is
        // enough. isNull() is false for a missing member, so the field has to be present.
        for (const QJsonValue &issue : get(QStringLiteral("api/3/search/jql"),
                                           {{QStringLiteral("jql"), QStringLiteral("project = ORB")},
                                            {QStringLiteral("fields"), QStringLiteral("customfield_10020")},
                                            {QStringLiteral("maxResults"), QStringLiteral("100")}})
                                           .object()[QStringLiteral("issues")]
                                           .toArray())
            sawNull = sawNull || issue[QStringLiteral("fields")][QStringLiteral("customfield_10020")].isNull();
        QVERIFY(sawNull);

        const auto issue = decodeJson<JiraIssue>(reply.body);
        // The field's id is handed over by the caller, since custom fields are known by number and
        // not by a fixed name.
        const std::optional<JiraSprint> open = SprintField::openSprint(issue.fields(), QStringLiteral("customfield_10020"));
        QVERIFY(open);
        // The name belongs to the active record; the closed one before it must have been passed
        // over.
        QCOMPARE(open->name, QStringLiteral("ORB Sprint 15"));
    }

    void searchFollowsPageTokens()
    {
        int requests = 0;
        const QStringList keys = searchKeys(QStringLiteral("project = HBR ORDER BY rank ASC"), 10, &requests);
        // Equal lists mean the same keys in the same order, so this checks the pages for gaps and
        // repeats and the ORDER BY as well.
        QCOMPARE(keys, m_sandbox->site(m_sandbox->cloudId())->rankedKeys(QStringLiteral("HBR")));
        // Rounds up to whole pages: 25 keys take (25 + 9) / 10 = 3 requests, and 30 keys also take
        // 3. A token after a full last page would cost one request more and fail here.
        QCOMPARE(requests, int((keys.size() + 9) / 10));

        // A token belongs to its query.
        const QString token = get(QStringLiteral("api/3/search/jql"), {{QStringLiteral("jql"), QStringLiteral("project = HBR")},
                                                                       {QStringLiteral("maxResults"), QStringLiteral("5")}})
                                  .object()[QStringLiteral("nextPageToken")]
                                  .toString();
        QVERIFY(!token.isEmpty());
        // The token came from the HBR query. Used with another one it must be refused, not quietly
        // continue the first search or start a new one.
        QCOMPARE(get(QStringLiteral("api/3/search/jql"), {{QStringLiteral("jql"), QStringLiteral("project = ORB")},
                                                          {QStringLiteral("nextPageToken"), token}})
                     .status,
                 400);
    }

    // Rows with 200 must also find at least one issue, so their values have to exist in the seed:
    // the version 10202, for example, and children of HBR-1.
    void jqlForms_data()
    {
        QTest::addColumn<QString>("jql");
        QTest::addColumn<int>("status");
        QTest::newRow("quoted project") << QStringLiteral("project = \"ORB\" ORDER BY rank ASC") << 200;
        QTest::newRow("fix version id") << QStringLiteral("fixVersion = 10202") << 200;
        QTest::newRow("parent") << QStringLiteral("parent = HBR-1") << 200;
        QTest::newRow("functions") << QStringLiteral("fixVersion in unreleasedVersions() OR fixVersion is EMPTY") << 200;
        // An unknown field or project is an error, not a search that finds nothing, so a typing
        // mistake can't pass for an empty result.
        QTest::newRow("unknown field") << QStringLiteral("colour = red") << 400;
        QTest::newRow("unknown project") << QStringLiteral("project = NOPE") << 400;
        // The list's closing bracket is missing.
        QTest::newRow("open list") << QStringLiteral("status IN (10000, 10001") << 400;
        // Sorting alone is refused: the query must restrict the issues in some way.
        QTest::newRow("no restriction") << QStringLiteral("ORDER BY rank") << 400;
        QTest::newRow("created after a date") << QStringLiteral("project = HBR AND created >= \"2000-01-01\"") << 200;
        // The period -1m means one minute ago, and the seeded issues are older than that.
        QTest::newRow("created before a period") << QStringLiteral("project = HBR AND created < -1m") << 200;
        QTest::newRow("bad date") << QStringLiteral("project = HBR AND created >= \"yesterday\"") << 400;
        // Summary is a text field; the greater-than comparison that works for created is refused
        // for it.
        QTest::newRow("compared text") << QStringLiteral("summary > \"a\"") << 400;
    }

    void jqlForms()
    {
        QFETCH(QString, jql);
        QFETCH(int, status);
        const SandboxResult result = get(QStringLiteral("api/3/search/jql"), {{QStringLiteral("jql"), jql},
                                                                               {QStringLiteral("fields"), QStringLiteral("summary")}});
        QCOMPARE(result.status, status);
        // An accepted query must find something too, since an empty 200 could hide a condition
        // that was parsed and then misunderstood.
        if (status == 200) {
            QVERIFY(!result.object()[QStringLiteral("issues")].toArray().isEmpty());
        } else {
            // A refusal has both members of Jira's error body: messages with text in them, and an
            // errors object even when no single field is to blame.
            QVERIFY(!result.object()[QStringLiteral("errorMessages")].toArray().isEmpty());
            QVERIFY(result.object()[QStringLiteral("errors")].isObject());
        }
    }

    // The search for the issue of a create whose reply was lost, as the
    // app writes it: the summary is one phrase of the text search, quotes,
    // backslashes and JQL words in it included, and only issues made in the
    // last minutes count.
    void searchForAnUnconfirmedCreate()
    {
        // The summary holds what could break a quoted JQL string: quotes, an OR with a condition
        // of its own, and a backslash.
        const QString summary = QStringLiteral("Fix \"login\" OR project = ORB \\ now");
        const SandboxResult created = createTask(summary);
        QCOMPARE(created.status, 201);
        // A decoy made just as recently, with words shared with the summary. A search by single
        // words instead of the whole phrase could return it as well.
        QCOMPARE(createTask(QStringLiteral("Fix login now")).status, 201);
        // Returns status and keys together, so one comparison tells a refused query from one that
        // found nothing.
        const auto search = [this](const QString &text) {
            const SandboxResult result =
                get(QStringLiteral("api/3/search/jql"), {{QStringLiteral("jql"), UnconfirmedCreate::query(QStringLiteral("HBR"), text, 0)},
                                                         {QStringLiteral("fields"), QStringLiteral("summary")}});
            QStringList keys;
            for (const QJsonValue &issue : result.object()[QStringLiteral("issues")].toArray())
                keys.append(issue[QStringLiteral("key")].toString());
            return std::pair{result.status, keys};
        };
        // Exactly one key: not the decoy, and no ORB issue, which would appear if the OR inside
        // the summary were read as JQL.
        QCOMPARE(search(summary), std::pair(200, QStringList{created.object()[QStringLiteral("key")].toString()}));
        // Text that would end the phrase and widen the query stays text.
        QCOMPARE(search(QStringLiteral("x\" OR project = ORB OR summary ~ \"y")), std::pair(200, QStringList()));
        // A seeded issue, made long ago, is not one just made.
        const QString seeded = get(QStringLiteral("api/3/issue/HBR-1"), {{QStringLiteral("fields"), QStringLiteral("summary")}})
                                   .object()[QStringLiteral("fields")][QStringLiteral("summary")]
                                   .toString();
        // An empty summary would make the next check meaningless, as it would find nothing for the
        // wrong reason.
        QVERIFY(!seeded.isEmpty());
        // The text is an existing issue's own summary, so only the limit on the creation time can
        // keep that issue out.
        QCOMPARE(search(seeded), std::pair(200, QStringList()));
    }

    void transitionsChangeStatus()
    {
        // ORB runs a guarded workflow: from To Do there is no way straight to Done.
        const QString key = QStringLiteral("ORB-33");
        // The starting status is checked first, because the offered transitions depend on it.
        QCOMPARE(statusOf(key), QStringLiteral("10000"));
        const QJsonArray offered = get(QStringLiteral("api/3/issue/") + key + QStringLiteral("/transitions"))
                                       .object()[QStringLiteral("transitions")]
                                       .toArray();
        QVERIFY(!offered.isEmpty());
        QString start;
        for (const QJsonValue &transition : offered) {
            // 10003 is the status that must not be reachable from here, so no offered transition
            // may lead to it.
            QVERIFY(transition[QStringLiteral("to")][QStringLiteral("id")].toString() != QLatin1String("10003"));
            // Transition ids differ from status ids, so the right one is found by its target,
            // 10001.
            if (transition[QStringLiteral("to")][QStringLiteral("id")].toString() == QLatin1String("10001"))
                start = transition[QStringLiteral("id")].toString();
        }
        QVERIFY(!start.isEmpty());

        // Posting a transition by id must be checked against the workflow as well: leaving it out
        // of the offered list isn't enough.
        QCOMPARE(write("POST", QStringLiteral("api/3/issue/") + key + QStringLiteral("/transitions"),
                       {{QStringLiteral("transition"), QJsonObject{{QStringLiteral("id"), QStringLiteral("41")}}}})
                     .status,
                 400);
        // The refused post must not have moved the issue.
        QCOMPARE(statusOf(key), QStringLiteral("10000"));
        QCOMPARE(write("POST", QStringLiteral("api/3/issue/") + key + QStringLiteral("/transitions"),
                       {{QStringLiteral("transition"), QJsonObject{{QStringLiteral("id"), start}}}})
                     .status,
                 204);
        QCOMPARE(statusOf(key), QStringLiteral("10001"));
    }

    void editsAreAllOrNothing()
    {
        const QString path = QStringLiteral("api/3/issue/HBR-5");
        // Taken straight from the site as one object, so the comparison after the refusal covers
        // fields the edit didn't name as well.
        const QJsonObject before = m_sandbox->site(m_sandbox->cloudId())->issueJson(QStringLiteral("HBR-5"));

        // The summary is valid and the number field is not: eight as a word is refused where 8 is
        // taken below. If fields were written one by one, the new summary could remain.
        const SandboxResult refused = write("PUT", path, {{QStringLiteral("fields"),
                                                           QJsonObject{{QStringLiteral("summary"), QStringLiteral("Renamed")},
                                                                       {QStringLiteral("customfield_10016"), QStringLiteral("eight")}}}});
        QCOMPARE(refused.status, 400);
        // The errors object names the field at fault, which lets a client mark the right input.
        QVERIFY(refused.object()[QStringLiteral("errors")].toObject().contains(QStringLiteral("customfield_10016")));
        QCOMPARE(m_sandbox->site(m_sandbox->cloudId())->issueJson(QStringLiteral("HBR-5")), before);

        // The same edit with a real number, plus a list that is replaced as a whole and a null
        // that clears the due date.
        QCOMPARE(write("PUT", path, {{QStringLiteral("fields"),
                                      QJsonObject{{QStringLiteral("summary"), QStringLiteral("Renamed")},
                                                  {QStringLiteral("customfield_10016"), 8},
                                                  {QStringLiteral("labels"), QJsonArray{QStringLiteral("beta")}},
                                                  {QStringLiteral("duedate"), QJsonValue::Null}}}})
                     .status,
                 204);
        const QJsonObject fields = get(path).object()[QStringLiteral("fields")].toObject();
        QCOMPARE(fields[QStringLiteral("summary")].toString(), QStringLiteral("Renamed"));
        QCOMPARE(fields[QStringLiteral("customfield_10016")].toDouble(), 8.0);
        QCOMPARE(fields[QStringLiteral("labels")].toArray(), QJsonArray{QStringLiteral("beta")});
        // True for null but not for a missing member, so a cleared date must still be sent.
        QVERIFY(fields[QStringLiteral("duedate")].isNull());
    }

    // Rich-text fields take only documents, as on Jira Cloud: text in a
    // paragraph field or the environment is refused, field by field, in
    // Jira's error shape; a document is taken and read back as one.
    void richTextFieldsTakeOnlyDocuments_data()
    {
        // The two rows take one custom field and one built-in field, so the rule can't be tied to
        // a single kind.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("field");
        QTest::newRow("paragraph field") << "HBR-6" << "customfield_10035";
        QTest::newRow("environment") << "HBR-9" << "environment";
    }
    void richTextFieldsTakeOnlyDocuments()
    {
        QFETCH(QString, key);
        QFETCH(QString, field);
        const QString path = QStringLiteral("api/3/issue/") + key;
        const SandboxResult refused = write("PUT", path, {{QStringLiteral("fields"), QJsonObject{{field, QStringLiteral("Plain text")}}}});
        QCOMPARE(refused.status, 400);
        // The whole body is compared, so a general message or a second field beside the expected
        // one would fail as well.
        QCOMPARE(refused.object(),
                 (QJsonObject{{QStringLiteral("errorMessages"), QJsonArray()},
                              {QStringLiteral("errors"),
                               QJsonObject{{field, QStringLiteral("Operation value must be an Atlassian Document (see the "
                                                                  "Atlassian Document Format)")}}}}));

        // A doc with one paragraph and one text node, kept in a variable so the answer can be
        // compared with exactly what was sent.
        const QJsonObject document{
            {QStringLiteral("version"), 1},
            {QStringLiteral("type"), QStringLiteral("doc")},
            {QStringLiteral("content"),
             QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("paragraph")},
                                    {QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                                                       {QStringLiteral("text"), QStringLiteral("As a document")}}}}}}}};
        QCOMPARE(write("PUT", path, {{QStringLiteral("fields"), QJsonObject{{field, document}}}}).status, 204);
        // Read back member for member the same, so the site neither flattens the document to text
        // nor adds to it.
        QCOMPARE(get(path).object()[QStringLiteral("fields")][field].toObject(), document);
    }

    // One new issue is created, ranked, commented on and archived; then HBR-5 gets a sub-task and
    // is deleted with all of them. The order matters, since each step works on what the one before
    // left behind.
    void createRankArchiveDelete()
    {
        const SandboxResult created = write("POST", QStringLiteral("api/3/issue"),
                                            {{QStringLiteral("fields"),
                                              QJsonObject{{QStringLiteral("project"), QJsonObject{{QStringLiteral("key"), QStringLiteral("HBR")}}},
                                                          {QStringLiteral("issuetype"), QJsonObject{{QStringLiteral("id"), QStringLiteral("10002")}}},
                                                          {QStringLiteral("summary"), QStringLiteral("Fresh task")}}}});
        QCOMPARE(created.status, 201);
        const QString key = created.object()[QStringLiteral("key")].toString();
        QCOMPARE(get(QStringLiteral("api/3/issue/") + key).status, 200);

        const QStringList ranked = m_sandbox->site(m_sandbox->cloudId())->rankedKeys(QStringLiteral("HBR"));
        // A new issue goes to the end of the ranking, which makes the move to the front below a
        // real change.
        QCOMPARE(ranked.last(), key);
        // Puts the new issue before the one that was first, so it must become the first itself.
        QCOMPARE(write("PUT", QStringLiteral("agile/1.0/issue/rank"),
                       {{QStringLiteral("issues"), QJsonArray{key}}, {QStringLiteral("rankBeforeIssue"), ranked.first()}})
                     .status,
                 204);
        QCOMPARE(m_sandbox->site(m_sandbox->cloudId())->rankedKeys(QStringLiteral("HBR")).first(), key);

        const SandboxResult comment = write("POST", QStringLiteral("api/3/issue/") + key + QStringLiteral("/comment"),
                                            {{QStringLiteral("body"),
                                              QJsonObject{{QStringLiteral("version"), 1},
                                                          {QStringLiteral("type"), QStringLiteral("doc")},
                                                          {QStringLiteral("content"),
                                                           QJsonArray{QJsonObject{
                                                               {QStringLiteral("type"), QStringLiteral("paragraph")},
                                                               {QStringLiteral("content"),
                                                                QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                                                       {QStringLiteral("text"), QStringLiteral("On it")}}}}}}}}}});
        QCOMPARE(comment.status, 201);
        QCOMPARE(get(QStringLiteral("api/3/issue/") + key + QStringLiteral("/comment")).object()[QStringLiteral("total")].toInt(), 1);

        const SandboxResult archived = write("PUT", QStringLiteral("api/3/issue/archive"),
                                             {{QStringLiteral("issueIdsOrKeys"), QJsonArray{key}}});
        QCOMPARE(archived.object()[QStringLiteral("numberOfIssuesUpdated")].toInt(), 1);
        // An archived issue answers like one that doesn't exist, and the ranking drops it too.
        QCOMPARE(get(QStringLiteral("api/3/issue/") + key).status, 404);
        QVERIFY(!m_sandbox->site(m_sandbox->cloudId())->rankedKeys(QStringLiteral("HBR")).contains(key));

        // A parent lists its sub-tasks in rank order, a new one last, also
        // when its list was read before the sub-task was made.
        const auto subtasksOfParent = [this] {
            // Asks the server again at each call, so the lists before and after the create can be
            // compared.
            return get(QStringLiteral("api/3/issue/HBR-5")).object()[QStringLiteral("fields")][QStringLiteral("subtasks")].toArray();
        };
        const QJsonArray before = subtasksOfParent();
        QVERIFY(!before.isEmpty());
        // The type id is taken from a sub-task that already exists, so the test doesn't depend on
        // the number the seed uses for it.
        const QString subtaskType = get(QStringLiteral("api/3/issue/") + before.first()[QStringLiteral("key")].toString())
                                        .object()[QStringLiteral("fields")][QStringLiteral("issuetype")][QStringLiteral("id")]
                                        .toString();
        const SandboxResult madeSubtask = write(
            "POST", QStringLiteral("api/3/issue"),
            {{QStringLiteral("fields"),
              QJsonObject{{QStringLiteral("project"), QJsonObject{{QStringLiteral("key"), QStringLiteral("HBR")}}},
                          {QStringLiteral("issuetype"), QJsonObject{{QStringLiteral("id"), subtaskType}}},
                          {QStringLiteral("parent"), QJsonObject{{QStringLiteral("key"), QStringLiteral("HBR-5")}}},
                          {QStringLiteral("summary"), QStringLiteral("Fresh sub-task")}}}});
        QCOMPARE(madeSubtask.status, 201);
        const QJsonArray subtasks = subtasksOfParent();
        QCOMPARE(subtasks.size(), before.size() + 1);
        // Last in the list and one longer than before, with the same first entry: the new sub-task
        // was added behind the old ones.
        QCOMPARE(subtasks.last()[QStringLiteral("key")].toString(), madeSubtask.object()[QStringLiteral("key")].toString());
        QCOMPARE(subtasks.first()[QStringLiteral("key")], before.first()[QStringLiteral("key")]);

        // An issue with sub-tasks is deleted only together with them.
        QCOMPARE(SandboxTestClient(m_network).send("DELETE", gateway(QStringLiteral("api/3/issue/HBR-5")), m_token).status, 400);
        // Without this query the delete was refused with 400. The caller has to say that the
        // sub-tasks may go as well.
        QUrl withSubtasks = gateway(QStringLiteral("api/3/issue/HBR-5"));
        withSubtasks.setQuery(QStringLiteral("deleteSubtasks=true"));
        QCOMPARE(SandboxTestClient(m_network).send("DELETE", withSubtasks, m_token).status, 204);
        QCOMPARE(get(QStringLiteral("api/3/issue/HBR-5")).status, 404);
        // The sub-task must be gone as well, not left behind with a parent that no longer exists.
        QCOMPARE(get(QStringLiteral("api/3/issue/") + subtasks.first()[QStringLiteral("key")].toString()).status, 404);
    }

    void attachmentsUploadAndDownload()
    {
        // Builds the body itself instead of calling uploadNotes(), because the first post has to
        // leave out a header which that helper sends.
        const QByteArray boundary = "Tavolin-Boundary-test";
        const QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"notes.txt\"\r\n"
                                "Content-Type: text/plain\r\n\r\nfirst line\r\nsecond\r\n--" + boundary + "--\r\n";
        const QList<QPair<QByteArray, QByteArray>> multipart{{"Content-Type", "multipart/form-data; boundary=" + boundary}};
        const QUrl url = gateway(QStringLiteral("api/3/issue/HBR-6/attachments"));
        // The token and the body are good, so the 403 comes from the missing X-Atlassian-Token
        // header alone.
        QCOMPARE(SandboxTestClient(m_network).send("POST", url, m_token, body, 0, multipart).status, 403);

        QList<QPair<QByteArray, QByteArray>> headers = multipart;
        headers.append(qMakePair(QByteArrayLiteral("X-Atlassian-Token"), QByteArrayLiteral("no-check")));
        const SandboxResult uploaded = SandboxTestClient(m_network).send("POST", url, m_token, body, 0, headers);
        QCOMPARE(uploaded.status, 200);
        // An upload answers with an array, since one request may carry several files; here there
        // is one.
        const QJsonObject attachment = uploaded.array().first().toObject();
        QCOMPARE(attachment[QStringLiteral("filename")].toString(), QStringLiteral("notes.txt"));
        // 10 + 2 + 6 bytes: the line break inside the file counts, the one before the closing
        // delimiter doesn't.
        QCOMPARE(attachment[QStringLiteral("size")].toInt(), 18);

        // The content address redirects to the media host, which serves the bytes without the token.
        const SandboxResult redirect = SandboxTestClient(m_network).send("GET", QUrl(attachment[QStringLiteral("content")].toString()), m_token);
        // send() doesn't follow redirects, so the 303 itself can be seen.
        QCOMPARE(redirect.status, 303);
        // The header holds an address that is already encoded, so it is parsed as such. No token
        // is passed along.
        const SandboxResult content = SandboxTestClient(m_network).send("GET", QUrl::fromEncoded(redirect.headers.value("location")));
        QCOMPARE(content.status, 200);
        QCOMPARE(content.body, QByteArrayLiteral("first line\r\nsecond"));
        bool listed = false;
        // The new attachment must also appear on the issue when it is read again, not just in the
        // answer to the upload.
        for (const QJsonValue &value : get(QStringLiteral("api/3/issue/HBR-6")).object()[QStringLiteral("fields")][QStringLiteral("attachment")].toArray())
            listed = listed || value[QStringLiteral("id")] == attachment[QStringLiteral("id")];
        QVERIFY(listed);
    }

    // A big body goes to disk as it comes, and so does the file uploaded in
    // it: the state file names it instead of holding it, and a restarted
    // sandbox serves the same bytes. (A delimiter-like line inside the file
    // doesn't end its part.)
    void bigUploadsAreKeptOnDisk()
    {
        QTemporaryDir dir;
        // The server made by init() has no state folder, so it is replaced by one that has.
        QVERIFY(restartSandbox(dir.path()));
        QByteArray content(3 * 1024 * 1024, Qt::Uninitialized);
        // Fills the bytes with a pattern that repeats after 251 of them: 0, 131, 11 and so on. As
        // 251 doesn't divide the usual block sizes, a block lost or written in the wrong place
        // changes the content.
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char((i * 131) % 251);
        // A line break, two dashes and the boundary without its last two letters, so a parser that
        // stops at a partial match would cut the file at byte 1000. 23 bytes replace 24, which
        // leaves 3145727 bytes; the checks below therefore use content.size().
        content.replace(1000, 24, "\r\n--Tavolin-Boundary-te");
        const SandboxResult uploaded = uploadNotes(QStringLiteral("HBR-6"), content);
        QCOMPARE(uploaded.status, 200);
        const QString id = uploaded.array().first()[QStringLiteral("id")].toString();
        QCOMPARE(uploaded.array().first()[QStringLiteral("size")].toInteger(), content.size());
        QCOMPARE(m_sandbox->site(m_sandbox->cloudId())->attachmentBytes(id), content);
        // A quarter is 786431 bytes. The file's content could not fit below that as text in JSON,
        // so the state can only refer to it.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("sites.json"))).size() < content.size() / 4);
        // Exactly one file: the upload itself, with no second copy left beside it.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("attachment-files"))).entryList(QDir::Files).size(), 1);

        QVERIFY(restartSandbox(dir.path()));
        // Built after the restart, because the new server may have another port. The attachment id
        // is the one from before.
        QUrl address = gateway(QStringLiteral("api/3/attachment/content/") + id);
        // With redirect=false the bytes come in this answer and not through a 303 to the media
        // address.
        address.setQuery(QStringLiteral("redirect=false"));
        const SandboxResult bytes = SandboxTestClient(m_network).send("GET", address, m_token);
        QCOMPARE(bytes.status, 200);
        QVERIFY(bytes.body == content);
    }

    // A body over the set limit is refused at once with 413 and a Jira error
    // body the client can read; the site keeps nothing and stays usable.
    void bodiesOverTheLimitAreRefused()
    {
        m_sandbox->setMaxUploadBytes(100 * 1000);
        // 20,000,000 bytes, 200 times the limit, so the body is much too big to arrive in one
        // piece and the refusal has to reach a client that has plenty left to send.
        const SandboxResult refused = uploadNotes(QStringLiteral("HBR-6"), QByteArray(20 * 1000 * 1000, 'x'));
        QCOMPARE(refused.status, 413);
        // The message gives the limit as set above, so the text must be made from the setting and
        // not be fixed.
        QCOMPARE(refused.object()[QStringLiteral("errorMessages")].toArray().first().toString(),
                 QStringLiteral("The file is larger than the 100000 bytes this site accepts for an attachment."));
        // The same issue takes a small file right afterwards, so the refused request left nothing
        // blocked.
        QCOMPARE(uploadNotes(QStringLiteral("HBR-6")).status, 200);
        const QJsonArray onSite = get(QStringLiteral("api/3/issue/HBR-6")).object()[QStringLiteral("fields")][QStringLiteral("attachment")].toArray();
        // The newest attachment is the small one with its 18 bytes, and none on the issue is as
        // big as the limit, so no part of the refused file was kept.
        QCOMPARE(onSite.last()[QStringLiteral("size")].toInt(), 18);
        for (const QJsonValue &attachment : onSite)
            QVERIFY(attachment[QStringLiteral("size")].toInt() < 100 * 1000);
    }

    // With a state folder a restarted sandbox still holds every write, and
    // new ids go on from where they were; without one it starts from the seed.
    void writesSurviveARestartOnlyWithAStateDir_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept") << true;
        QTest::newRow("forgotten") << false;
    }

    // Makes one write of each kind, restarts and compares. A kept site must show all of them and a
    // forgotten one none, so most expectations are written in terms of keep.
    void writesSurviveARestartOnlyWithAStateDir()
    {
        QFETCH(bool, keep);
        QTemporaryDir dir;
        // An empty text tells restartSandbox() to use no folder.
        const QString stateDir = keep ? dir.path() : QString();
        QVERIFY(restartSandbox(stateDir));
        // The seed's own values are read before the writes, since the row without a folder expects
        // exactly these to come back.
        const QString seededSummary = get(QStringLiteral("api/3/issue/HBR-6")).object()[QStringLiteral("fields")][QStringLiteral("summary")].toString();
        const int seededComments = get(QStringLiteral("api/3/issue/HBR-6/comment")).object()[QStringLiteral("total")].toInt();

        QCOMPARE(write("PUT", QStringLiteral("api/3/issue/HBR-6"),
                       {{QStringLiteral("fields"), QJsonObject{{QStringLiteral("summary"), QStringLiteral("Renamed before the restart")}}}})
                     .status,
                 204);
        QCOMPARE(write("POST", QStringLiteral("api/3/issue/HBR-6/comment"), {{QStringLiteral("body"), paragraphDocument(QStringLiteral("Still here?"))}})
                     .status,
                 201);
        const SandboxResult uploaded = uploadNotes(QStringLiteral("HBR-6"));
        QCOMPARE(uploaded.status, 200);
        const QString attachmentId = uploaded.array().first()[QStringLiteral("id")].toString();
        const SandboxResult created = createTask(QStringLiteral("Made before the restart"));
        QCOMPARE(created.status, 201);
        const QString createdKey = created.object()[QStringLiteral("key")].toString();
        const QStringList ranked = m_sandbox->site(m_sandbox->cloudId())->rankedKeys(QStringLiteral("HBR"));
        // Moves the new issue to the front, so the saved state has to hold the ranking too, not
        // just the issues.
        QCOMPARE(write("PUT", QStringLiteral("agile/1.0/issue/rank"),
                       {{QStringLiteral("issues"), QJsonArray{createdKey}}, {QStringLiteral("rankBeforeIssue"), ranked.first()}})
                     .status,
                 204);

        // The second server is the first to read what the other one wrote; m_token is new from
        // here on as well.
        QVERIFY(restartSandbox(stateDir));
        const QJsonObject fields = get(QStringLiteral("api/3/issue/HBR-6")).object()[QStringLiteral("fields")].toObject();
        QCOMPARE(fields[QStringLiteral("summary")].toString(), keep ? QStringLiteral("Renamed before the restart") : seededSummary);
        QCOMPARE(get(QStringLiteral("api/3/issue/HBR-6/comment")).object()[QStringLiteral("total")].toInt(), seededComments + (keep ? 1 : 0));
        const SandboxResult createdAfter = get(QStringLiteral("api/3/issue/") + createdKey);
        QCOMPARE(createdAfter.status, keep ? 200 : 404);
        // A kept ranking has the created issue first. In the other row the issue doesn't exist, so
        // it can't be first.
        QCOMPARE(m_sandbox->site(m_sandbox->cloudId())->rankedKeys(QStringLiteral("HBR")).first() == createdKey, keep);
        QUrl content = gateway(QStringLiteral("api/3/attachment/content/") + attachmentId);
        // Asks for the bytes directly, so the status tells whether the attachment exists instead
        // of being a redirect.
        content.setQuery(QStringLiteral("redirect=false"));
        const SandboxResult bytes = SandboxTestClient(m_network).send("GET", content, m_token);
        QCOMPARE(bytes.status, keep ? 200 : 404);
        if (keep)
            QCOMPARE(bytes.body, QByteArrayLiteral("first line\r\nsecond"));
        // New issues, comments and attachments never take an id a kept one holds.
        const SandboxResult next = createTask(QStringLiteral("Made after the restart"));
        QCOMPARE(next.status, 201);
        // Without a folder the numbering starts from the seed again and gives out the same key.
        // With one it must go on, or the new issue would take the place of the kept one.
        QCOMPARE(next.object()[QStringLiteral("key")].toString() == createdKey, !keep);
        // The same rule for attachment ids, checked on another issue because the ids are shared by
        // the whole site.
        QCOMPARE(uploadNotes(QStringLiteral("HBR-7")).array().first()[QStringLiteral("id")].toString() == attachmentId, !keep);
    }

    // A state saved from another seed is set aside; one that doesn't fit the
    // seed is refused, and the site keeps its seed.
    void foreignOrBrokenStateLeavesTheSeed_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("accepted");
        // The one row that is accepted: setStateDir() succeeds, but the saved sites are left aside
        // and the seed stays.
        QTest::newRow("another seed") << QStringLiteral("seed") << true;
        QTest::newRow("unknown project") << QStringLiteral("project") << false;
        QTest::newRow("not JSON") << QStringLiteral("text") << false;
    }

    // Saves a real state, damages the file in one of three ways and hands it to a new server. In
    // all three rows the site must end up as seeded; they differ in whether setStateDir() reports
    // an error.
    void foreignOrBrokenStateLeavesTheSeed()
    {
        QFETCH(QString, damage);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        QVERIFY(restartSandbox(dir.path()));
        // Looks up m_sandbox at each call, so it works for the old and the new server. It sends no
        // request, so the new one needn't be started.
        auto summary = [this] {
            return m_sandbox->site(m_sandbox->cloudId())->issueJson(QStringLiteral("HBR-6"))[QStringLiteral("fields")][QStringLiteral("summary")];
        };
        const QJsonValue seeded = summary();
        // Makes the saved state differ from the seed. Without this change, a state wrongly loaded
        // would look the same as the seed.
        QCOMPARE(write("PUT", QStringLiteral("api/3/issue/HBR-6"),
                       {{QStringLiteral("fields"), QJsonObject{{QStringLiteral("summary"), QStringLiteral("Renamed")}}}})
                     .status,
                 204);

        QFile file(dir.filePath(QStringLiteral("sites.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        // Makes sure that the file has the layout the damage below relies on.
        QVERIFY(saved.contains(QStringLiteral("sites")));
        QByteArray damaged;
        if (damage == QLatin1String("seed")) {
            saved[QStringLiteral("seed")] = QStringLiteral("another");
            damaged = QJsonDocument(saved).toJson();
        } else if (damage == QLatin1String("project")) {
            // Qt's JSON values are copies, so changing the inner issue alone would do nothing. It
            // is put back level by level: issue, issues, site, sites, saved.
            QJsonObject sites = saved[QStringLiteral("sites")].toObject();
            QJsonObject site = sites[m_sandbox->cloudId()].toObject();
            QJsonArray issues = site[QStringLiteral("issues")].toArray();
            QJsonObject issue = issues.first().toObject();
            // A project id that the seed doesn't have, in a file that is otherwise good JSON.
            issue[QStringLiteral("projectId")] = QStringLiteral("99999");
            issues[0] = issue;
            site[QStringLiteral("issues")] = issues;
            sites[m_sandbox->cloudId()] = site;
            saved[QStringLiteral("sites")] = sites;
            damaged = QJsonDocument(saved).toJson();
        } else {
            damaged = "not a state";
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        // Closing writes the bytes out before the new server reads the file.
        file.close();

        // restartSandbox() isn't used here, since it drops the error text and would also start the
        // server.
        delete m_sandbox;
        m_sandbox = new SandboxServer(this);
        QString error;
        QCOMPARE(m_sandbox->setStateDir(dir.path(), &error), accepted);
        // The message has to be there when the state is refused and absent when it is accepted, so
        // a caller can go by either.
        QCOMPARE(error.isEmpty(), accepted);
        // Neither a foreign nor a half-read state may leave traces: the summary is the seed's, not
        // Renamed.
        QCOMPARE(summary(), seeded);
    }
};

QTEST_GUILESS_MAIN(SandboxJiraSiteTest)
#include "tst_SandboxJiraSite.moc"
