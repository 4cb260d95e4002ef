// ProjectService and UserService against the sandbox: name orders under a
// pinned locale, reply shapes, and errors passed through unchanged.

#include "ServiceHarness.h"

#include "services/ProjectService.h"
#include "services/UserService.h"

#include <QLocale>

class tst_ProjectUserServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void projectOrder_data();
    void projectOrder();
    void projectReplyShapes_data();
    void projectReplyShapes();
    void projectReadsFromSite();
    void projectErrorsPassThrough();

    void assignableUsersOrder();
    void searchKeepsReplyOrderAndSendsTextUnchanged();
    void currentUser();

private:
    static QByteArray projectArray(const QStringList &names);
    static QStringList names(const QList<JiraProject> &projects);

    std::unique_ptr<ServiceHarness> h;
    std::unique_ptr<ProjectService> projects;
    std::unique_ptr<UserService> users;
};

void tst_ProjectUserServices::initTestCase()
{
}

// A fresh site per test: scripted replies do not carry over.
void tst_ProjectUserServices::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    projects.reset();
    users.reset();
    h = std::make_unique<ServiceHarness>();
    QVERIFY(h->start());
    projects = std::make_unique<ProjectService>(h->client.get());
    users = std::make_unique<UserService>(h->client.get());
}

void tst_ProjectUserServices::cleanupTestCase()
{
    QLocale::setDefault(QLocale::c());
}

QByteArray tst_ProjectUserServices::projectArray(const QStringList &names)
{
    QJsonArray array;
    int id = 1;
    for (const QString &name : names) {
        array.append(QJsonObject{{"id", QString::number(id)},
                                 {"key", QStringLiteral("P%1").arg(id)},
                                 {"name", name}});
        ++id;
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QStringList tst_ProjectUserServices::names(const QList<JiraProject> &projects)
{
    QStringList out;
    for (const JiraProject &p : projects)
        out << p.name + u'#' + p.id;
    return out;
}

void tst_ProjectUserServices::projectOrder_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("reply");
    QTest::addColumn<QStringList>("expected"); // name#id (ids number the reply order)
    QTest::newRow("case ignored") << "en_US" << QStringList{"beta", "Alpha", "gamma"}
                                  << QStringList{"Alpha#2", "beta#1", "gamma#3"};
    QTest::newRow("equal names keep reply order") << "en_US" << QStringList{"ops", "Ops", "Dev"}
                                                  << QStringList{"Dev#3", "ops#1", "Ops#2"};
    QTest::newRow("equal names keep reply order, swapped") << "en_US" << QStringList{"Ops", "ops", "Dev"}
                                                           << QStringList{"Dev#3", "Ops#1", "ops#2"};
    QTest::newRow("digits one by one") << "en_US" << QStringList{"Project 2", "Project 10"}
                                       << QStringList{"Project 10#2", "Project 2#1"};
    QTest::newRow("German umlaut among the a") << "de_DE" << QStringList{"Zebra", "Äpfel", "Apfel", "Birne"}
                                               << QStringList{"Apfel#3", "Äpfel#2", "Birne#4", "Zebra#1"};
    QTest::newRow("Swedish Ä after Z") << "sv_SE" << QStringList{"Äpple", "Zebra", "Apa"}
                                       << QStringList{"Apa#3", "Zebra#2", "Äpple#1"};
}

void tst_ProjectUserServices::projectOrder()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, reply);
    QFETCH(QStringList, expected);
    QLocale::setDefault(QLocale(locale));
    h->script("GET", "api/3/project", ServiceHarness::json(projectArray(reply)));
    QCOMPARE(names(await(projects->fetchProjects())), expected);
    QCOMPARE(h->requests("GET", "api/3/project").size(), 1);
    QVERIFY(!h->requests("GET", "api/3/project").first().query.hasQueryItem("startAt"));
}

void tst_ProjectUserServices::projectReplyShapes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("count");
    QTest::newRow("object without values") << QByteArray(R"({"total":3})") << 0;
    QTest::newRow("values null") << QByteArray(R"({"values":null})") << 0;
    QTest::newRow("paged object, more on the server")
        << QByteArray(R"({"startAt":0,"maxResults":1,"total":50,"values":[{"id":"1","key":"A","name":"A"}]})") << 1;
    QTest::newRow("bare empty array") << QByteArray("[]") << 0;
}

void tst_ProjectUserServices::projectReplyShapes()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, count);
    h->script("GET", "api/3/project", ServiceHarness::json(reply));
    QCOMPARE(await(projects->fetchProjects()).size(), count);
    QCOMPARE(h->requests("GET", "api/3/project").size(), 1);
}

void tst_ProjectUserServices::projectReadsFromSite()
{
    const JiraProject project = await(projects->fetchProject("HBR"));
    QCOMPARE(project.key, QStringLiteral("HBR"));
    QVERIFY(project.issueTypes && !project.issueTypes->isEmpty());

    // Versions in reply order, archived and released ones included.
    h->script("GET", "api/3/project/HBR/versions", ServiceHarness::json(R"([
        {"id":"3","name":"3.0","archived":false,"released":false},
        {"id":"1","name":"1.0","archived":true,"released":true},
        {"id":"2","name":"2.0","archived":false,"released":true}])"));
    const auto versions = await(projects->fetchVersions("HBR"));
    QCOMPARE(versions.size(), 3);
    QCOMPARE(versions.at(0).id, QStringLiteral("3"));
    QCOMPARE(versions.at(1).archived, std::optional<bool>(true));

    const auto priorities = await(projects->fetchPriorities());
    QCOMPARE(priorities.size(), 5);
    QCOMPARE(priorities.first().name, QStringLiteral("Highest"));
}

void tst_ProjectUserServices::projectErrorsPassThrough()
{
    try {
        await(projects->fetchProject("NOPE"));
        QFAIL("no error");
    } catch (const APIError &error) {
        QCOMPARE(error.kind(), APIError::Kind::NotFound);
        QCOMPARE(error.resource(), QStringLiteral("NOPE"));
    }
    h->script("GET", "api/3/priority", ServiceHarness::json(R"({"errorMessages":["Nope"]})", 403));
    try {
        await(projects->fetchPriorities());
        QFAIL("no error");
    } catch (const APIError &error) {
        QCOMPARE(error.kind(), APIError::Kind::HttpError);
        QCOMPARE(error.statusCode(), 403);
    }
}

void tst_ProjectUserServices::assignableUsersOrder()
{
    h->script("GET", "api/3/user/assignable/search", ServiceHarness::json(R"([
        {"accountId":"3","displayName":"bob"},
        {"accountId":"2","displayName":"Alice"},
        {"accountId":"1","displayName":"alice"},
        {"accountId":"0","displayName":"Alice"}])"));
    const auto list = await(users->fetchAssignableUsers("HBR"));
    QStringList got;
    for (const JiraUser &u : list)
        got << u.displayName + u'#' + u.accountId;
    QCOMPARE(got, (QStringList{"Alice#2", "alice#1", "Alice#0", "bob#3"}));
    const auto sent = h->requests("GET", "api/3/user/assignable/search");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().query.queryItemValue("project"), QStringLiteral("HBR"));
}

void tst_ProjectUserServices::searchKeepsReplyOrderAndSendsTextUnchanged()
{
    h->script("GET", "api/3/user/search", ServiceHarness::json(R"([
        {"accountId":"3","displayName":"bob"},{"accountId":"2","displayName":"Alice"}])"));
    const auto list = await(users->searchUsers(" a+b "));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.first().displayName, QStringLiteral("bob"));
    const auto sent = h->requests("GET", "api/3/user/search");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().query.queryItemValue("query", QUrl::FullyDecoded), QStringLiteral(" a+b "));

    h->script("GET", "api/3/user/search", ServiceHarness::json("[]"));
    QVERIFY(await(users->searchUsers("")).isEmpty());
}

void tst_ProjectUserServices::currentUser()
{
    const JiraUser me = await(users->fetchCurrentUser());
    QCOMPARE(me.accountId, QStringLiteral("712020:5f1c9a2e-8b3d-4c7a-9e61-0d2b7f4a1c01"));
    QCOMPARE(h->requests("GET", "api/3/myself").size(), 1);
}

QTEST_GUILESS_MAIN(tst_ProjectUserServices)
#include "tst_ProjectUserServices.moc"
