// FieldService against the sandbox: the field cache, create metadata paging
// and merging, and caches tied to one site and one session.

#include "ServiceHarness.h"

#include "services/FieldService.h"

#include <QTimer>

class tst_FieldService : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fieldsCached();
    void createMetaPaging_data();
    void createMetaPaging();
    void createMetaMergesAndCaches();
    void createMetaFailingPageCachesNothing();
    void cachesBelongToOneSiteAndSession();
    void fetchInFlightDuringSignOutIsNotCached();

private:
    // A create-metadata route serving `total` fields, at most `cap` a page;
    // `reportTotal` false leaves "total" out.
    void serveCreateMeta(int total, int cap, bool reportTotal);

    std::unique_ptr<ServiceHarness> h;
    std::unique_ptr<FieldService> service;
};

void tst_FieldService::init()
{
    service.reset();
    h = std::make_unique<ServiceHarness>();
    QVERIFY(h->start());
    service = std::make_unique<FieldService>(h->client.get());
}

static QJsonObject metaField(int n)
{
    QJsonObject field{{"required", n % 2 == 0}, {"name", QStringLiteral("Field %1").arg(n)},
                      {"schema", QJsonObject{{"type", "option"}}}};
    // Keys as "fieldId", or only "key"; allowed value ids as strings or numbers.
    if (n % 3 == 0)
        field.insert("key", QStringLiteral("customfield_%1").arg(n));
    else
        field.insert("fieldId", QStringLiteral("customfield_%1").arg(n));
    field.insert("allowedValues", QJsonArray{QJsonObject{{"id", n}, {"value", "a"}},
                                             QJsonObject{{"id", QString::number(n + 100000)}, {"value", "b"}}});
    return field;
}

void tst_FieldService::serveCreateMeta(int total, int cap, bool reportTotal)
{
    h->sandbox.addRoute("GET", "/ex/jira/{cloudId}/rest/api/3/issue/createmeta/{project}/issuetypes/{type}",
                        [=](const SandboxRequest &r) {
                            const int startAt = r.query.queryItemValue("startAt").toInt();
                            const int maxResults = r.query.queryItemValue("maxResults").toInt();
                            const int n = std::max(0, std::min({cap, maxResults, total - startAt}));
                            QJsonArray fields;
                            for (int i = 0; i < n; ++i)
                                fields.append(metaField(startAt + i));
                            QJsonObject page{{"startAt", startAt}, {"maxResults", std::min(cap, maxResults)},
                                             {"fields", fields}};
                            if (reportTotal)
                                page.insert("total", total);
                            return ScriptedReply::json(page);
                        });
}

void tst_FieldService::fieldsCached()
{
    const auto first = await(service->fetchFields(false));
    QCOMPARE(first.size(), 47);
    QCOMPARE(first.first().id, QStringLiteral("summary"));
    QCOMPARE(await(service->fetchFields(false)), first);
    QCOMPARE(await(service->fetchFields(false)), first); // the cache is not used up by serving it
    QCOMPARE(h->requests("GET", "api/3/field").size(), 1);

    // A forced refresh replaces the cache; a failed one keeps the old list.
    h->script("GET", "api/3/field", ServiceHarness::json(R"([{"id":"x","name":"X","custom":true}])"));
    QCOMPARE(await(service->fetchFields(true)).size(), 1);
    h->script("GET", "api/3/field", ServiceHarness::json("{}", 400));
    QVERIFY_THROWS_EXCEPTION(APIError, await(service->fetchFields(true)));
    QCOMPARE(await(service->fetchFields(false)).size(), 1);

    // An empty list is cached too.
    h->script("GET", "api/3/field", ServiceHarness::json("[]"));
    QVERIFY(await(service->fetchFields(true)).isEmpty());
    QVERIFY(await(service->fetchFields(false)).isEmpty());
    QCOMPARE(h->requests("GET", "api/3/field").size(), 4);
}

void tst_FieldService::createMetaPaging_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("cap");
    QTest::addColumn<bool>("reportTotal");
    QTest::addColumn<QList<int>>("starts");
    QTest::addColumn<int>("fields");
    QTest::newRow("250 over 3 pages") << 250 << 100 << true << QList<int>{0, 100, 200} << 250;
    QTest::newRow("nothing") << 0 << 100 << true << QList<int>{0} << 0;
    QTest::newRow("server caps pages at 50") << 120 << 50 << true << QList<int>{0, 50, 100} << 120;
    QTest::newRow("no total, short last page") << 230 << 100 << false << QList<int>{0, 100, 200} << 230;
    QTest::newRow("no total, exact multiple") << 200 << 100 << false << QList<int>{0, 100, 200} << 200;
    QList<int> hundred;
    for (int i = 0; i < 100; ++i)
        hundred << i * 100;
    QTest::newRow("endless server") << 1000000 << 100 << true << hundred << 10000;
}

void tst_FieldService::createMetaPaging()
{
    QFETCH(int, total);
    QFETCH(int, cap);
    QFETCH(bool, reportTotal);
    QFETCH(QList<int>, starts);
    QFETCH(int, fields);
    serveCreateMeta(total, cap, reportTotal);
    const CreateMetaResponse meta = await(service->fetchCreateMeta("ABC", "10001"));
    QCOMPARE(meta.fields.size(), fields);
    QCOMPARE(meta.total, std::optional<qint64>(fields));
    QVERIFY(!meta.maxResults && !meta.startAt);
    QList<int> sent;
    for (const auto &r : h->requests("GET", "api/3/issue/createmeta/ABC/issuetypes/10001")) {
        sent << r.query.queryItemValue("startAt").toInt();
        QCOMPARE(r.query.queryItemValue("maxResults"), QStringLiteral("100"));
    }
    QCOMPARE(sent, starts);
}

void tst_FieldService::createMetaMergesAndCaches()
{
    serveCreateMeta(250, 100, true);
    const CreateMetaResponse meta = await(service->fetchCreateMeta("ABC", "10001"));
    QCOMPARE(meta.fields.size(), 250);
    QCOMPARE(meta.fields.value("customfield_3").name, QStringLiteral("Field 3")); // stored under "key"
    QCOMPARE(meta.fields.value("customfield_7").allowedValues->at(0).id, QStringLiteral("7"));
    QCOMPARE(meta.fields.value("customfield_7").allowedValues->at(1).id, QStringLiteral("100007"));

    // Cached: the second call sends nothing and gives the same record.
    h->sandbox.clearRequestLog();
    QCOMPARE(await(service->fetchCreateMeta("ABC", "10001")), meta);
    QCOMPARE(await(service->fetchCreateMeta("ABC", "10001")).fields.size(), 250);
    QVERIFY(h->requestsUnder("api/3/issue/createmeta").isEmpty());

    // Another issue type is another entry; a field repeated on page 2 ends up once, as page 2 has it.
    h->script("GET", "api/3/issue/createmeta/ABC/issuetypes/10002", ServiceHarness::json(R"({"total":3,"fields":[
        {"required":false,"name":"One","fieldId":"f1"},{"required":false,"name":"Two","fieldId":"f2"}]})"));
    h->script("GET", "api/3/issue/createmeta/ABC/issuetypes/10002", ServiceHarness::json(R"({"total":3,"fields":[
        {"required":true,"name":"Two again","fieldId":"f2"}]})"));
    const auto other = await(service->fetchCreateMeta("ABC", "10002"));
    QCOMPARE(other.fields.size(), 2);
    QCOMPARE(other.total, std::optional<qint64>(2));
    QCOMPARE(other.fields.value("f2").name, QStringLiteral("Two again"));
}

void tst_FieldService::createMetaFailingPageCachesNothing()
{
    const QString path = "api/3/issue/createmeta/ABC/issuetypes/10001";
    h->script("GET", path, ServiceHarness::json(R"({"total":150,"fields":[{"required":false,"name":"A","fieldId":"a"}]})"));
    // Page 2: an allowed value whose id is neither text nor a whole number.
    h->script("GET", path, ServiceHarness::json(R"({"total":150,"fields":[
        {"required":false,"name":"B","fieldId":"b","allowedValues":[{"id":1.5}]}]})"));
    try {
        await(service->fetchCreateMeta("ABC", "10001"));
        QFAIL("no error");
    } catch (const APIError &error) {
        QCOMPARE(error.kind(), APIError::Kind::DecodingError);
    }
    // Nothing was cached: the next call starts again at 0.
    h->sandbox.clearRequestLog();
    h->script("GET", path, ServiceHarness::json(R"({"total":1,"fields":[{"required":false,"name":"A","fieldId":"a"}]})"));
    QCOMPARE(await(service->fetchCreateMeta("ABC", "10001")).fields.size(), 1);
    const auto sent = h->requests("GET", path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().query.queryItemValue("startAt"), QStringLiteral("0"));
}

void tst_FieldService::cachesBelongToOneSiteAndSession()
{
    serveCreateMeta(10, 100, true);
    await(service->fetchFields(false));
    await(service->fetchCreateMeta("ABC", "10001"));

    // Sign-out: everything is read again.
    service->clearSession();
    h->sandbox.clearRequestLog();
    await(service->fetchFields(false));
    await(service->fetchCreateMeta("ABC", "10001"));
    QCOMPARE(h->requests("GET", "api/3/field").size(), 1);
    QCOMPARE(h->requestsUnder("api/3/issue/createmeta").size(), 1);

    // The client now talks to the other site: its caches are not served there.
    const QString otherSite = h->sandbox.cloudIds().value(1);
    QVERIFY(!otherSite.isEmpty());
    h->client->configure(otherSite, &h->tokens);
    h->sandbox.clearRequestLog();
    await(service->fetchFields(false));
    const auto log = h->sandbox.requestLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().path, QStringLiteral("/ex/jira/") + otherSite + QStringLiteral("/rest/api/3/field"));
}

void tst_FieldService::fetchInFlightDuringSignOutIsNotCached()
{
    ScriptedReply slow = ServiceHarness::json(R"([{"id":"old","name":"Old","custom":false}])");
    slow.delayMs = 300;
    h->script("GET", "api/3/field", slow);
    QTimer::singleShot(50, service.get(), [this] { service->clearSession(); });
    QCOMPARE(await(service->fetchFields(false)).size(), 1); // the caller still gets its answer
    h->sandbox.clearRequestLog();
    const auto fresh = await(service->fetchFields(false));
    QCOMPARE(h->requests("GET", "api/3/field").size(), 1);
    QCOMPARE(fresh.size(), 47);
}

QTEST_GUILESS_MAIN(tst_FieldService)
#include "tst_FieldService.moc"
