#include "api/JiraEndpoint.h"

#include <QTest>

Q_DECLARE_METATYPE(JiraEndpoint)

class tst_JiraEndpoint : public QObject
{
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void defaultSearchFields();
    void queryItems_data();
    void queryItems();
    void pathValuesAreOneSegment_data();
    void pathValuesAreOneSegment();
    void unusableSegmentsGiveNoUrl_data();
    void unusableSegmentsGiveNoUrl();
    void queryValuesAreFullyEncoded();
    void localGateway();
};

namespace {
const QString gatewayPrefix = QStringLiteral("https://api.atlassian.com/ex/jira/cloud-1/rest/");
const QString defaultFields = QStringLiteral(
    "summary%2Cstatus%2Cissuetype%2Cpriority%2Cassignee%2Creporter%2Ccreated%2Cupdated%2Cduedate%2Clabels%2C"
    "components%2CfixVersions%2Cresolution%2Cdescription%2Cparent%2Csubtasks%2Cissuelinks%2Ccomment%2Cattachment%2C"
    "project%2Ccreator%2Ctimetracking%2Csprint%2Cresolutiondate");
} // namespace

void tst_JiraEndpoint::table_data()
{
    QTest::addColumn<JiraEndpoint>("endpoint");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("apiBase");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query"); // encoded; empty means no "?" at all
    QTest::addColumn<QString>("description");

    using E = JiraEndpoint;
    auto row = [](const char *name, const JiraEndpoint &e, const char *method, const char *base, const char *path,
                  const QString &query, const char *description) {
        QTest::newRow(name) << e << QByteArray(method) << QString::fromLatin1(base) << QString::fromLatin1(path)
                            << query << QString::fromLatin1(description);
    };
    row("boardConfiguration", E::boardConfiguration(12), "GET", "agile/1.0", "board/12/configuration", {},
        "GET /rest/agile/1.0/board/12/configuration");
    row("boardIssues", E::boardIssues(7, 0, 50), "GET", "agile/1.0", "board/7/issue",
        QStringLiteral("startAt=0&maxResults=50"), "GET /rest/agile/1.0/board/7/issue");
    row("boardIssues negative id", E::boardIssues(-3, 100, 50, QStringLiteral("status IN (1,2)")), "GET",
        "agile/1.0", "board/-3/issue", QStringLiteral("startAt=100&maxResults=50&jql=status%20IN%20%281%2C2%29"),
        "GET /rest/agile/1.0/board/-3/issue");
    row("issue", E::issue(QStringLiteral("ABC-1")), "GET", "api/3", "issue/ABC-1",
        QStringLiteral("expand=renderedFields"), "GET /rest/api/3/issue/ABC-1");
    row("editIssue", E::editIssue(QStringLiteral("ABC-1")), "PUT", "api/3", "issue/ABC-1", {},
        "PUT /rest/api/3/issue/ABC-1");
    row("deleteIssue", E::deleteIssue(QStringLiteral("ABC-1")), "DELETE", "api/3", "issue/ABC-1", {},
        "DELETE /rest/api/3/issue/ABC-1");
    row("transitions", E::transitions(QStringLiteral("10001")), "GET", "api/3", "issue/10001/transitions", {},
        "GET /rest/api/3/issue/10001/transitions");
    row("doTransition", E::doTransition(QStringLiteral("ABC-1")), "POST", "api/3", "issue/ABC-1/transitions", {},
        "POST /rest/api/3/issue/ABC-1/transitions");
    row("comments", E::comments(QStringLiteral("ABC-1"), 0, 100), "GET", "api/3", "issue/ABC-1/comment",
        QStringLiteral("startAt=0&maxResults=100&expand=renderedBody"), "GET /rest/api/3/issue/ABC-1/comment");
    row("addComment", E::addComment(QStringLiteral("ABC-1")), "POST", "api/3", "issue/ABC-1/comment", {},
        "POST /rest/api/3/issue/ABC-1/comment");
    row("attachments", E::attachments(QStringLiteral("ABC-1")), "POST", "api/3", "issue/ABC-1/attachments", {},
        "POST /rest/api/3/issue/ABC-1/attachments");
    row("createMeta", E::createMeta(QStringLiteral("ABC"), QStringLiteral("10002"), 50, 25), "GET", "api/3",
        "issue/createmeta/ABC/issuetypes/10002", QStringLiteral("startAt=50&maxResults=25"),
        "GET /rest/api/3/issue/createmeta/ABC/issuetypes/10002");
    row("userSearch", E::userSearch(QStringLiteral("ann")), "GET", "api/3", "user/search",
        QStringLiteral("query=ann"), "GET /rest/api/3/user/search");
    row("assignableUsers", E::assignableUsers(QStringLiteral("ABC")), "GET", "api/3", "user/assignable/search",
        QStringLiteral("project=ABC"), "GET /rest/api/3/user/assignable/search");
    row("project", E::project(QStringLiteral("ABC")), "GET", "api/3", "project/ABC", {},
        "GET /rest/api/3/project/ABC");
    row("projectStatuses", E::projectStatuses(QStringLiteral("ABC")), "GET", "api/3", "project/ABC/statuses", {},
        "GET /rest/api/3/project/ABC/statuses");
    row("projectVersions", E::projectVersions(QStringLiteral("10000")), "GET", "api/3", "project/10000/versions",
        {}, "GET /rest/api/3/project/10000/versions");
    row("searchJQL default fields", E::searchJQL(QStringLiteral("project = ABC"), 100), "GET", "api/3",
        "search/jql", QStringLiteral("jql=project%20%3D%20ABC&maxResults=100&fields=") + defaultFields,
        "GET /rest/api/3/search/jql");
    row("searchJQL token and fields",
        E::searchJQL(QStringLiteral("key = A-1"), 5, QStringLiteral("tok/=="), QStringList{"summary", "status"}),
        "GET", "api/3", "search/jql",
        QStringLiteral("jql=key%20%3D%20A-1&maxResults=5&fields=summary%2Cstatus&nextPageToken=tok%2F%3D%3D"),
        "GET /rest/api/3/search/jql");
    row("boards", E::boards(50, 50), "GET", "agile/1.0", "board", QStringLiteral("startAt=50&maxResults=50"),
        "GET /rest/agile/1.0/board");
    row("rankIssues", E::rankIssues(), "PUT", "agile/1.0", "issue/rank", {}, "PUT /rest/agile/1.0/issue/rank");
    row("createIssue", E::createIssue(), "POST", "api/3", "issue", {}, "POST /rest/api/3/issue");
    row("archiveIssues", E::archiveIssues(), "PUT", "api/3", "issue/archive", {}, "PUT /rest/api/3/issue/archive");
    row("fields", E::fields(), "GET", "api/3", "field", {}, "GET /rest/api/3/field");
    row("projects", E::projects(), "GET", "api/3", "project", {}, "GET /rest/api/3/project");
    row("priorities", E::priorities(), "GET", "api/3", "priority", {}, "GET /rest/api/3/priority");
    row("myself", E::myself(), "GET", "api/3", "myself", {}, "GET /rest/api/3/myself");
}

void tst_JiraEndpoint::table()
{
    QFETCH(JiraEndpoint, endpoint);
    QFETCH(QByteArray, method);
    QFETCH(QString, apiBase);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QString, description);

    QCOMPARE(endpoint.httpMethod(), method);
    QCOMPARE(endpoint.apiBase(), apiBase);
    QCOMPARE(endpoint.path(), path);
    QCOMPARE(endpoint.description(), description);
    QCOMPARE(endpoint.queryItems().has_value(), !query.isEmpty());

    const std::optional<QUrl> url = endpoint.url(QStringLiteral("cloud-1"));
    QVERIFY(url);
    QString expected = gatewayPrefix + apiBase + QLatin1Char('/') + path;
    if (!query.isEmpty())
        expected += QLatin1Char('?') + query;
    QCOMPARE(url->toString(QUrl::FullyEncoded), expected);
    QCOMPARE(url->hasQuery(), !query.isEmpty());
}

void tst_JiraEndpoint::defaultSearchFields()
{
    const QStringList &ids = JiraEndpoint::defaultSearchFields();
    QCOMPARE(ids.size(), 24);
    QCOMPARE(ids.first(), QStringLiteral("summary"));
    QCOMPARE(ids.last(), QStringLiteral("resolutiondate"));
}

void tst_JiraEndpoint::queryItems_data()
{
    QTest::addColumn<JiraEndpoint>("endpoint");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("boardIssues without jql")
        << JiraEndpoint::boardIssues(1, 0, 50) << QStringList{"startAt", "maxResults"} << QStringList{"0", "50"};
    QTest::newRow("boardIssues with empty jql")
        << JiraEndpoint::boardIssues(1, 0, 50, QString()) << QStringList{"startAt", "maxResults", "jql"}
        << QStringList{"0", "50", ""};
    QTest::newRow("searchJQL empty field list")
        << JiraEndpoint::searchJQL(QStringLiteral("x"), 10, std::nullopt, QStringList{})
        << QStringList{"jql", "maxResults", "fields"} << QStringList{"x", "10", ""};
    QTest::newRow("assignableUsers names its key project")
        << JiraEndpoint::assignableUsers(QStringLiteral("ABC")) << QStringList{"project"} << QStringList{"ABC"};
}

void tst_JiraEndpoint::queryItems()
{
    QFETCH(JiraEndpoint, endpoint);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    const auto items = endpoint.queryItems();
    QVERIFY(items);
    QStringList gotNames, gotValues;
    for (const auto &[name, value] : *items) {
        gotNames << name;
        gotValues << value;
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotValues, values);
}

void tst_JiraEndpoint::pathValuesAreOneSegment_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("slash") << QStringLiteral("../../admin") << QStringLiteral("..%2F..%2Fadmin");
    QTest::newRow("query and fragment") << QStringLiteral("A-1?expand=x#y") << QStringLiteral("A-1%3Fexpand%3Dx%23y");
    QTest::newRow("percent") << QStringLiteral("A%2F1") << QStringLiteral("A%252F1");
    QTest::newRow("blank") << QStringLiteral("A 1") << QStringLiteral("A%201");
    QTest::newRow("non-ASCII") << QStringLiteral("Ä-1") << QStringLiteral("%C3%84-1");
}

void tst_JiraEndpoint::pathValuesAreOneSegment()
{
    QFETCH(QString, key);
    QFETCH(QString, encoded);
    const std::optional<QUrl> url = JiraEndpoint::transitions(key).url(QStringLiteral("cloud-1"));
    QVERIFY(url);
    QCOMPARE(url->toString(QUrl::FullyEncoded), gatewayPrefix + QStringLiteral("api/3/issue/") + encoded
                                                    + QStringLiteral("/transitions"));
    // The description shows the value as given.
    QCOMPARE(JiraEndpoint::transitions(key).description(), QStringLiteral("GET /rest/api/3/issue/") + key
                                                               + QStringLiteral("/transitions"));
}

void tst_JiraEndpoint::unusableSegmentsGiveNoUrl_data()
{
    QTest::addColumn<JiraEndpoint>("endpoint");
    QTest::addColumn<QString>("cloudId");
    const QString cloud = QStringLiteral("cloud-1");
    QTest::newRow("empty key") << JiraEndpoint::issue(QString()) << cloud;
    QTest::newRow("dot") << JiraEndpoint::issue(QStringLiteral(".")) << cloud;
    QTest::newRow("dot dot") << JiraEndpoint::deleteIssue(QStringLiteral("..")) << cloud;
    QTest::newRow("newline") << JiraEndpoint::project(QStringLiteral("AB\nC")) << cloud;
    QTest::newRow("NUL") << JiraEndpoint::project(QString(QChar(0))) << cloud;
    QTest::newRow("C1 control") << JiraEndpoint::project(QStringLiteral("A\u0085")) << cloud;
    QTest::newRow("second value") << JiraEndpoint::createMeta(QStringLiteral("ABC"), QStringLiteral(".."), 0, 1)
                                  << cloud;
    QTest::newRow("empty cloud id") << JiraEndpoint::myself() << QString();
    QTest::newRow("cloud id dot dot") << JiraEndpoint::myself() << QStringLiteral("..");
    QTest::newRow("cloud id tab") << JiraEndpoint::myself() << QStringLiteral("a\tb");
}

void tst_JiraEndpoint::unusableSegmentsGiveNoUrl()
{
    QFETCH(JiraEndpoint, endpoint);
    QFETCH(QString, cloudId);
    QVERIFY(!endpoint.url(cloudId));
}

void tst_JiraEndpoint::queryValuesAreFullyEncoded()
{
    const QString jql = QStringLiteral("labels = a+b & summary ~ \"x=y\" # 100%");
    const std::optional<QUrl> url = JiraEndpoint::boardIssues(3, 0, 50, jql).url(QStringLiteral("c"));
    QVERIFY(url);
    const QByteArray encoded = url->toEncoded();
    QVERIFY2(encoded.endsWith("&jql=labels%20%3D%20a%2Bb%20%26%20summary%20~%20%22x%3Dy%22%20%23%20100%25"),
             encoded.constData());
    // Read back, the server gets exactly the text (with "+", not a blank).
    const QString query = url->query(QUrl::FullyEncoded);
    const QString value = query.section(QStringLiteral("&jql="), 1);
    QCOMPARE(QUrl::fromPercentEncoding(value.toLatin1()), jql);
}

void tst_JiraEndpoint::localGateway()
{
    const std::optional<QUrl> url =
        JiraEndpoint::myself().url(QStringLiteral("site one"), QUrl(QStringLiteral("http://127.0.0.1:8123/")));
    QVERIFY(url);
    QCOMPARE(url->toString(QUrl::FullyEncoded),
             QStringLiteral("http://127.0.0.1:8123/ex/jira/site%20one/rest/api/3/myself"));
}

QTEST_GUILESS_MAIN(tst_JiraEndpoint)
#include "tst_JiraEndpoint.moc"
