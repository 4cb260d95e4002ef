// IssueService against the sandbox: the exact requests of every change, the
// send-once rule, partial rank failures, the archive check, and JQL paging.

#include "ServiceHarness.h"

#include "api/JiraEndpoint.h"
#include "services/IssueService.h"

#include <QUuid>

#include <algorithm>

class tst_IssueService : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void writes_data();
    void writes();
    void writesAreSentOnce_data();
    void writesAreSentOnce();
    void writesAcceptAnyEmptyOrJsonSuccess();
    void rankPartialFailureIsAnError();
    void archive_data();
    void archive();
    void archiveIsRetried();

    void searchAllPaging();
    void searchAllEndsOnRepeatedToken();
    void searchAllFailsAsAWhole();
    void searchOnePage();
    void readsFromSite();

private:
    QCoro::Task<void> runWrite(const QString &op);

    std::unique_ptr<ServiceHarness> h;
    std::unique_ptr<IssueService> service;
};

void tst_IssueService::init()
{
    service.reset();
    h = std::make_unique<ServiceHarness>();
    QVERIFY(h->start());
    service = std::make_unique<IssueService>(h->client.get());
}

QCoro::Task<void> tst_IssueService::runWrite(const QString &op)
{
    QMap<QString, AnyCodableValue> fields;
    fields.insert("duedate", AnyCodableValue());
    fields.insert("summary", AnyCodableValue("New summary"));
    if (op == "transition")
        return service->performTransition("HBR-2", "31");
    if (op == "rank before")
        return service->rankIssue("HBR-2", "HBR-3", true);
    if (op == "rank after")
        return service->rankIssue("HBR-2", "HBR-3", false);
    if (op == "update")
        return service->updateIssue("HBR-2", fields);
    if (op == "delete")
        return service->deleteIssue("HBR-2");
    return service->archiveIssue("HBR-2");
}

void tst_IssueService::writes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body"); // empty: no body at all
    QTest::newRow("transition") << "transition" << QByteArray("POST") << "api/3/issue/HBR-2/transitions"
                                << QByteArray(R"({"transition":{"id":"31"}})");
    QTest::newRow("rank before") << "rank before" << QByteArray("PUT") << "agile/1.0/issue/rank"
                                 << QByteArray(R"({"issues":["HBR-2"],"rankBeforeIssue":"HBR-3"})");
    QTest::newRow("rank after") << "rank after" << QByteArray("PUT") << "agile/1.0/issue/rank"
                                << QByteArray(R"({"issues":["HBR-2"],"rankAfterIssue":"HBR-3"})");
    QTest::newRow("update with an explicit null") << "update" << QByteArray("PUT") << "api/3/issue/HBR-2"
                                                  << QByteArray(R"({"fields":{"duedate":null,"summary":"New summary"}})");
    QTest::newRow("delete") << "delete" << QByteArray("DELETE") << "api/3/issue/HBR-2" << QByteArray();
    QTest::newRow("archive") << "archive" << QByteArray("PUT") << "api/3/issue/archive"
                             << QByteArray(R"({"issueIdsOrKeys":["HBR-2"]})");
}

void tst_IssueService::writes()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    // Against the seeded site: the writes reach its state.
    await(runWrite(op));
    const auto sent = h->requests(method, path);
    QCOMPARE(sent.size(), 1);
    if (body.isEmpty()) {
        QVERIFY(sent.first().body.isEmpty());
        QVERIFY(sent.first().header("content-type").isEmpty());
    } else {
        QCOMPARE(QJsonDocument::fromJson(sent.first().body), QJsonDocument::fromJson(body));
        QCOMPARE(sent.first().header("content-type"), QByteArray("application/json"));
        const QJsonObject object = QJsonDocument::fromJson(sent.first().body).object();
        if (op == "rank before")
            QVERIFY(!object.contains("rankAfterIssue"));
        if (op == "rank after")
            QVERIFY(!object.contains("rankBeforeIssue"));
    }
    if (op == "rank before") {
        const QStringList ranked = h->sandbox.site(h->sandbox.cloudId())->rankedKeys("HBR");
        QCOMPARE(ranked.indexOf("HBR-2") + 1, ranked.indexOf("HBR-3"));
    }
    if (op == "delete")
        QVERIFY(h->sandbox.site(h->sandbox.cloudId())->issueJson("HBR-2").isEmpty());
}

void tst_IssueService::writesAreSentOnce_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("kind");
    const QList<std::tuple<QString, QByteArray, QString>> ops{
        {"transition", "POST", "api/3/issue/HBR-2/transitions"},
        {"rank before", "PUT", "agile/1.0/issue/rank"},
        {"update", "PUT", "api/3/issue/HBR-2"},
        {"delete", "DELETE", "api/3/issue/HBR-2"}};
    for (const auto &[op, method, path] : ops) {
        QTest::addRow("%s 503", qPrintable(op)) << op << method << path << 503 << int(APIError::Kind::ServerError);
        QTest::addRow("%s 429", qPrintable(op)) << op << method << path << 429 << int(APIError::Kind::RateLimited);
        QTest::addRow("%s 401", qPrintable(op)) << op << method << path << 401 << int(APIError::Kind::Unauthorized);
    }
}

void tst_IssueService::writesAreSentOnce()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(int, kind);
    for (int i = 0; i < 4; ++i)
        h->script(method, path, ServiceHarness::json("{}", status));
    try {
        await(runWrite(op));
        QFAIL("no error");
    } catch (const APIError &error) {
        QCOMPARE(int(error.kind()), kind);
    }
    // A 401 or a 429 was carried out nowhere: it goes once more (with the
    // token the provider gives after the refusal, or after the pause the
    // rate limit asks for), and no further.
    QCOMPARE(h->requests(method, path).size(), status == 401 || status == 429 ? 2 : 1);
    QCOMPARE(h->pauses, status == 429 ? QList<std::chrono::milliseconds>{std::chrono::milliseconds(2000)}
                                      : QList<std::chrono::milliseconds>{});
}

void tst_IssueService::writesAcceptAnyEmptyOrJsonSuccess()
{
    h->script("POST", "api/3/issue/HBR-2/transitions", ScriptedReply::empty(204));
    await(service->performTransition("HBR-2", "31"));
    h->script("PUT", "api/3/issue/HBR-2", ServiceHarness::json(R"({"anything":[1,2]})"));
    await(service->updateIssue("HBR-2", {}));
    h->script("DELETE", "api/3/issue/HBR-2", ServiceHarness::json("[]"));
    await(service->deleteIssue("HBR-2"));
    h->script("PUT", "agile/1.0/issue/rank", ServiceHarness::json("{}", 200));
    await(service->rankIssue("HBR-2", "HBR-3", false));
}

void tst_IssueService::rankPartialFailureIsAnError()
{
    // The seeded site answers 207 when an issue is ranked against itself.
    try {
        await(service->rankIssue("HBR-2", "HBR-2", true));
        QFAIL("a 207 reply was taken for success");
    } catch (const APIError &error) {
        QCOMPARE(error.kind(), APIError::Kind::HttpError);
        QCOMPARE(error.statusCode(), 207);
        QVERIFY(error.message().contains("HBR-2"));
    }
    QCOMPARE(h->requests("PUT", "agile/1.0/issue/rank").size(), 1);

    // A scripted 207 listing one failed entry among successful ones.
    h->script("PUT", "agile/1.0/issue/rank", ServiceHarness::json(R"({"entries":[
        {"issueId":10002,"issueKey":"HBR-2","status":200},
        {"issueId":10003,"issueKey":"HBR-3","status":400,"errors":["Rank field is locked."]}]})", 207));
    try {
        await(service->rankIssue("HBR-2", "HBR-4", false));
        QFAIL("a 207 reply was taken for success");
    } catch (const APIError &error) {
        QCOMPARE(error.statusCode(), 207);
        QVERIFY(error.message().contains("Rank field is locked."));
    }
    // A 207 without readable entries cannot be taken for success either.
    for (const QByteArray &body : {QByteArray(), QByteArray("{}"), QByteArray(R"({"entries":"x"})")}) {
        h->script("PUT", "agile/1.0/issue/rank", ServiceHarness::json(body, 207));
        try {
            await(service->rankIssue("HBR-2", "HBR-4", false));
            QFAIL(qPrintable("a 207 reply was taken for success: " + body));
        } catch (const APIError &error) {
            QCOMPARE(error.statusCode(), 207);
        }
    }
    // Entries that all succeeded are a success.
    h->script("PUT", "agile/1.0/issue/rank",
              ServiceHarness::json(R"({"entries":[{"issueId":10002,"issueKey":"HBR-2","status":200}]})", 207));
    await(service->rankIssue("HBR-2", "HBR-4", false));
}

void tst_IssueService::archive_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("reason"); // null: success
    QTest::newRow("one archived, errors ignored")
        << QByteArray(R"({"numberOfIssuesUpdated":1,"errors":{"x":{"message":"m"}}})") << QString();
    QTest::newRow("refused with a message")
        << QByteArray(R"({"numberOfIssuesUpdated":0,"errors":{"issueIsSubtask":{"message":"M","issueIdsOrKeys":["HBR-2"]}}})")
        << "M";
    QTest::newRow("empty object") << QByteArray("{}") << "the issue could not be archived";
    QTest::newRow("count null") << QByteArray(R"({"numberOfIssuesUpdated":null})") << "the issue could not be archived";
    QTest::newRow("errors array") << QByteArray(R"({"numberOfIssuesUpdated":0,"errors":[1]})")
                                  << "the issue could not be archived";
    QTest::newRow("no messages") << QByteArray(R"({"numberOfIssuesUpdated":-1,"errors":{"a":{}}})")
                                 << "the issue could not be archived";
    // Archived already, deleted or out of sight: the caller reads the issue.
    QTest::newRow("not found")
        << QByteArray(R"({"numberOfIssuesUpdated":0,"errors":{"issuesNotFound":{"count":1,"issueIdsOrKeys":["HBR-2"],"message":"Issue not found."}}})")
        << "not found";
}

void tst_IssueService::archive()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, reason);
    h->script("PUT", "api/3/issue/archive", ServiceHarness::json(reply));
    if (reason.isNull()) {
        await(service->archiveIssue("HBR-2"));
        return;
    }
    try {
        await(service->archiveIssue("HBR-2"));
        QFAIL("no error");
    } catch (const APIError &error) {
        if (reason == QLatin1String("not found")) {
            QCOMPARE(error.kind(), APIError::Kind::NotFound);
            QCOMPARE(error.resource(), QStringLiteral("HBR-2"));
            return;
        }
        QCOMPARE(error.kind(), APIError::Kind::InvalidRequest);
        QCOMPARE(error.reason(), reason);
        QCOMPARE(error.message(), QStringLiteral("Invalid request: ") + reason);
    }
}

void tst_IssueService::archiveIsRetried()
{
    // Resent only when the site cannot have acted on it: after 429 ...
    h->script("PUT", "api/3/issue/archive", ServiceHarness::json("{}", 429));
    await(service->archiveIssue("HBR-2")); // then the seeded site archives it
    QCOMPARE(h->requests("PUT", "api/3/issue/archive").size(), 2);
    QCOMPARE(h->pauses.size(), 1);

    // ... never after a server error, which may have come after the archive.
    h->script("PUT", "api/3/issue/archive", ServiceHarness::json("{}", 503));
    try {
        await(service->archiveIssue("HBR-3"));
        QFAIL("no error");
    } catch (const APIError &error) {
        QCOMPARE(error.kind(), APIError::Kind::ServerError);
    }
    QCOMPARE(h->requests("PUT", "api/3/issue/archive").size(), 3);
    QCOMPARE(h->pauses.size(), 1);
}

static ScriptedReply searchPage(int first, int count, const QString &token, std::optional<bool> isLast = std::nullopt)
{
    QJsonObject page{{"issues", ServiceHarness::issues(first, count)}};
    if (!token.isEmpty())
        page.insert("nextPageToken", token);
    if (isLast)
        page.insert("isLast", *isLast);
    return ScriptedReply::json(page);
}

void tst_IssueService::searchAllPaging()
{
    h->script("GET", "api/3/search/jql", searchPage(1, 2, "t1", true)); // "isLast" is not trusted
    h->script("GET", "api/3/search/jql", searchPage(3, 0, "t2"));       // neither is an empty page
    h->script("GET", "api/3/search/jql", searchPage(3, 1, ""));
    const auto issues = await(service->searchAllIssues("fixVersion = 10001", QStringList{"summary", "status"}));
    QCOMPARE(issues.size(), 3);
    QCOMPARE(issues.last().key(), QStringLiteral("K-3"));
    const auto sent = h->requests("GET", "api/3/search/jql");
    QCOMPARE(sent.size(), 3);
    QStringList tokens;
    for (const auto &r : sent) {
        QCOMPARE(r.query.queryItemValue("jql", QUrl::FullyDecoded), QStringLiteral("fixVersion = 10001"));
        QCOMPARE(r.query.queryItemValue("maxResults"), QStringLiteral("100"));
        QCOMPARE(r.query.queryItemValue("fields", QUrl::FullyDecoded), QStringLiteral("summary,status"));
        tokens << r.query.queryItemValue("nextPageToken");
    }
    QCOMPARE(tokens, (QStringList{"", "t1", "t2"}));
    QVERIFY(!sent.first().query.hasQueryItem("nextPageToken"));

    // Without a field list: the default one; a first page without a token is the only one.
    h->sandbox.clearRequestLog();
    h->script("GET", "api/3/search/jql", searchPage(1, 0, ""));
    QVERIFY(await(service->searchAllIssues("project = HBR", std::nullopt)).isEmpty());
    const auto single = h->requests("GET", "api/3/search/jql");
    QCOMPARE(single.size(), 1);
    QCOMPARE(single.first().query.queryItemValue("fields", QUrl::FullyDecoded),
             JiraEndpoint::defaultSearchFields().join(u','));
}

void tst_IssueService::searchAllEndsOnRepeatedToken()
{
    h->script("GET", "api/3/search/jql", searchPage(1, 1, "same"));
    h->script("GET", "api/3/search/jql", searchPage(2, 1, "same"));
    h->script("GET", "api/3/search/jql", searchPage(3, 1, "same"));
    const auto issues = await(service->searchAllIssues("project = HBR", std::nullopt));
    QCOMPARE(h->requests("GET", "api/3/search/jql").size(), 2);
    QCOMPARE(issues.size(), 2);
}

void tst_IssueService::searchAllFailsAsAWhole()
{
    h->script("GET", "api/3/search/jql", searchPage(1, 2, "a"));
    h->script("GET", "api/3/search/jql", searchPage(3, 2, "b"));
    h->script("GET", "api/3/search/jql", ServiceHarness::json(R"({"errorMessages":["bad"]})", 400));
    QVERIFY_THROWS_EXCEPTION(APIError, await(service->searchAllIssues("project = HBR", std::nullopt)));
    // A page without "issues" does not decode.
    h->script("GET", "api/3/search/jql", ServiceHarness::json(R"({"nextPageToken":"x"})"));
    try {
        await(service->searchAllIssues("project = HBR", std::nullopt));
        QFAIL("decoded");
    } catch (const APIError &error) {
        QCOMPARE(error.kind(), APIError::Kind::DecodingError);
    }
}

void tst_IssueService::searchOnePage()
{
    h->script("GET", "api/3/search/jql", searchPage(1, 3, "more"));
    QCOMPARE(await(service->searchIssues("project = HBR", 50)).size(), 3);
    const auto sent = h->requests("GET", "api/3/search/jql");
    QCOMPARE(sent.size(), 1);
    QVERIFY(!sent.first().query.hasQueryItem("nextPageToken"));
    QCOMPARE(sent.first().query.queryItemValue("maxResults"), QStringLiteral("50"));
}

void tst_IssueService::readsFromSite()
{
    const JiraIssue issue = await(service->fetchIssue("HBR-1"));
    QCOMPARE(issue.key(), QStringLiteral("HBR-1"));
    QCOMPARE(h->requests("GET", "api/3/issue/HBR-1").last().query.queryItemValue("expand"),
             QStringLiteral("renderedFields"));

    // A picture in a description: the document names it by a media-service
    // id, the rendered HTML by the attachment's content address.
    const JiraIssue withPicture = await(service->fetchIssue("HBR-4"));
    const auto attachments = withPicture.fields().attachment.value_or(QList<JiraAttachment>());
    const auto shot = std::find_if(attachments.begin(), attachments.end(),
                                   [](const JiraAttachment &a) { return a.filename == QLatin1String("screenshot-1.png"); });
    QVERIFY(shot != attachments.end());
    QVERIFY(withPicture.renderedDescription());
    QVERIFY2(withPicture.renderedDescription()->contains(QStringLiteral("<img src=\"/rest/api/3/attachment/content/")
                                                          + shot->id + u'"'),
             qPrintable(*withPicture.renderedDescription()));
    QString mediaId;
    for (const ADFNode &node : withPicture.fields().description.value().content) {
        if (node.kind() == ADFNode::Kind::MediaSingle)
            mediaId = node.content().value(0).id().value_or(QString());
    }
    QVERIFY(!QUuid::fromString(mediaId).isNull());
    const auto transitions = await(service->fetchTransitions("HBR-1"));
    QVERIFY(!transitions.isEmpty());

    h->script("GET", "api/3/issue/HBR-1/transitions", ServiceHarness::json(R"({"transitions":[
        {"id":"51","name":"Done","to":{"id":"10003","name":"Done"}},
        {"id":"11","name":"Backlog","to":{"id":"10004","name":"Backlog"}}]})"));
    const auto ordered = await(service->fetchTransitions("HBR-1"));
    QCOMPARE(ordered.size(), 2);
    QCOMPARE(ordered.first().id, QStringLiteral("51"));
    h->script("GET", "api/3/issue/HBR-1/transitions", ServiceHarness::json(R"({"transitions":[]})"));
    QVERIFY(await(service->fetchTransitions("HBR-1")).isEmpty());
    h->script("GET", "api/3/issue/HBR-1/transitions", ServiceHarness::json("{}"));
    QVERIFY_THROWS_EXCEPTION(APIError, await(service->fetchTransitions("HBR-1")));
}

QTEST_GUILESS_MAIN(tst_IssueService)
#include "tst_IssueService.moc"
