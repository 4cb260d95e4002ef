// The value types of the services: JQL building, create
// metadata pages, allowed values, archive replies, request bodies and the
// user as the views show one.

#include "services/AllowedValue.h"
#include "services/ArchiveIssuesResponse.h"
#include "services/CreateMetaResponse.h"
#include "services/Jql.h"
#include "services/RankIssuesRequest.h"
#include "services/TransitionRequest.h"
#include "services/UpdateIssueRequest.h"
#include "services/UserValue.h"

#include "model/JiraUser.h"
#include "model/UserFacingError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class tst_ServiceRecords : public QObject
{
    Q_OBJECT

private slots:
    void jqlProjectValue_data();
    void jqlProjectValue();
    void jqlIds();
    void jqlTextPhrase_data();
    void jqlTextPhrase();

    void allowedValueId_data();
    void allowedValueId();
    void createMetaPage();
    void createMetaPageFailsOnBadElement();

    void archiveReply_data();
    void archiveReply();
    void archiveReplyCountMustBeNumber();

    void requestBodies();

    void userValue_data();
    void userValue();
};

static QJsonObject parseObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

void tst_ServiceRecords::jqlProjectValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "ABC" << "ABC";
    QTest::newRow("digits and underscore") << "MY_TEAM2" << "MY_TEAM2";
    QTest::newRow("lower case") << "abc" << "\"abc\"";
    QTest::newRow("injection") << "ABC OR project = SECRET" << "\"ABC OR project = SECRET\"";
    QTest::newRow("quote and backslash") << "A\"B\\C" << "\"A\\\"B\\\\C\"";
    QTest::newRow("line break") << "A\nB" << "\"A\\nB\"";
    QTest::newRow("empty") << "" << "\"\"";
    QTest::newRow("leading digit") << "1AB" << "\"1AB\"";
}

void tst_ServiceRecords::jqlProjectValue()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(Jql::projectValue(key), expected);
}

void tst_ServiceRecords::jqlTextPhrase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Login fails" << R"("\"Login fails\"")";
    QTest::newRow("search operators stay words") << "a OR b*" << R"("\"a OR b*\"")";
    QTest::newRow("quote") << "say \"hi\"" << R"("\"say \\\"hi\\\"\"")";
    QTest::newRow("backslash") << "C:\\temp" << R"("\"C:\\\\temp\"")";
    QTest::newRow("line break") << "a\nb" << R"("\"a\nb\"")";
}

// The text is one phrase of the text search, inside one string of the query:
// neither its quotes nor its backslashes end either.
void tst_ServiceRecords::jqlTextPhrase()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Jql::textPhrase(text), expected);
}

void tst_ServiceRecords::jqlIds()
{
    QCOMPARE(Jql::statusIn({"1", "10002", "3"}), std::optional<QString>("status IN (1,10002,3)"));
    QCOMPARE(Jql::statusIn({}), std::nullopt);
    QVERIFY_THROWS_EXCEPTION(UserFacingError, Jql::statusIn({"1", "2) OR (project = X"}));
    QVERIFY_THROWS_EXCEPTION(UserFacingError, Jql::statusIn({""}));
    QCOMPARE(Jql::fixVersionEquals("10001"), QStringLiteral("fixVersion = 10001"));
    QVERIFY_THROWS_EXCEPTION(UserFacingError, Jql::fixVersionEquals("1 OR 1=1"));
    QVERIFY_THROWS_EXCEPTION(UserFacingError, Jql::fixVersionEquals("-1"));
    QVERIFY(!Jql::isNumericId(QStringLiteral("١٢"))); // Arabic-Indic digits are not ASCII
}

void tst_ServiceRecords::allowedValueId_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("id"); // null: must fail
    QTest::newRow("string") << QByteArray(R"({"id":"3"})") << "3";
    QTest::newRow("number") << QByteArray(R"({"id":3})") << "3";
    QTest::newRow("big number") << QByteArray(R"({"id":10001})") << "10001";
    QTest::newRow("negative") << QByteArray(R"({"id":-1})") << "-1";
    QTest::newRow("whole written as 3.0") << QByteArray(R"({"id":3.0})") << "3";
    QTest::newRow("bool") << QByteArray(R"({"id":true})") << QString();
    QTest::newRow("fraction") << QByteArray(R"({"id":1.5})") << QString();
    QTest::newRow("null") << QByteArray(R"({"id":null})") << QString();
    QTest::newRow("missing") << QByteArray(R"({"name":"x"})") << QString();
    QTest::newRow("object") << QByteArray(R"({"id":{}})") << QString();
}

void tst_ServiceRecords::allowedValueId()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, id);
    if (!id.isNull()) {
        QCOMPARE(decodeJson<AllowedValue>(json).id, id);
        return;
    }
    try {
        decodeJson<AllowedValue>(json);
        QFAIL("decoded");
    } catch (const DecodingError &error) {
        QCOMPARE(error.kind(), DecodingError::Kind::DataCorrupted);
        QCOMPARE(error.codingPath(), QStringLiteral("id"));
        QVERIFY(error.description().contains(QStringLiteral("ID must be string or number")));
    }
}

void tst_ServiceRecords::createMetaPage()
{
    const QByteArray json = R"({"startAt":0,"maxResults":100,"total":5,"fields":[
        {"required":true,"name":"Summary","fieldId":"summary","key":"summary","schema":{"type":"string","system":"summary"}},
        {"required":false,"name":"Only key","key":"customfield_1","defaultValue":null},
        {"required":false,"name":"Neither"},
        {"required":false,"name":"Priority v1","fieldId":"priority","allowedValues":[{"id":1,"name":"High"}]},
        {"required":true,"name":"Priority v2","fieldId":"priority","defaultValue":{"id":"3"},
         "allowedValues":[{"id":"1","name":"High"},{"id":3}]}
    ]})";
    const auto page = decodeJson<CreateMetaResponse>(json);
    QCOMPARE(page.receivedCount, 5);
    QCOMPARE(page.fields.size(), 3);
    QCOMPARE(page.total, std::optional<qint64>(5));
    QCOMPARE(page.startAt, std::optional<qint64>(0));
    QVERIFY(page.fields.contains("customfield_1"));
    QVERIFY(!page.fields.value("customfield_1").defaultValue);
    const CreateMetaField priority = page.fields.value("priority");
    QCOMPARE(priority.name, QStringLiteral("Priority v2"));
    QVERIFY(priority.required);
    QCOMPARE(priority.allowedValues->at(1).id, QStringLiteral("3"));
    QVERIFY(priority.defaultValue->isObject());
    QCOMPARE(page.fields.value("summary").schema->system, std::optional<QString>("summary"));

    // Two allowed values with one id but another field differ.
    const auto a = decodeJson<AllowedValue>(QByteArray(R"({"id":"1","name":"High"})"));
    const auto b = decodeJson<AllowedValue>(QByteArray(R"({"id":1,"name":"Highest"})"));
    QVERIFY(a != b);
    QCOMPARE(qHash(a), qHash(decodeJson<AllowedValue>(QByteArray(R"({"id":1,"name":"High"})"))));
}

void tst_ServiceRecords::createMetaPageFailsOnBadElement()
{
    // The element without a key would be dropped, but it must still decode.
    QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<CreateMetaResponse>(QByteArray(
        R"({"fields":[{"required":true,"fieldId":"summary","name":"S"},{"required":"yes","name":"x"}]})")));
    QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<CreateMetaResponse>(QByteArray(R"({"total":1})")));
    QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<CreateMetaResponse>(QByteArray(R"({"fields":{}})")));
    QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<CreateMetaResponse>(QByteArray(
        R"({"fields":[{"required":true,"fieldId":"f","name":"F","allowedValues":[{"id":1},{"id":true}]}]})")));
}

void tst_ServiceRecords::archiveReply_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("updated"); // -1: absent
    QTest::addColumn<QString>("message"); // null: none
    QTest::newRow("one archived") << QByteArray(R"({"numberOfIssuesUpdated":1,"errors":{"x":{"message":"m"}}})") << qint64(1) << "m";
    QTest::newRow("empty object") << QByteArray("{}") << qint64(-1) << QString();
    QTest::newRow("null count") << QByteArray(R"({"numberOfIssuesUpdated":null})") << qint64(-1) << QString();
    QTest::newRow("message") << QByteArray(R"({"numberOfIssuesUpdated":0,"errors":{"issueIsSubtask":{"message":"M","issueIdsOrKeys":["A-1"]}}})") << qint64(0) << "M";
    QTest::newRow("errors array") << QByteArray(R"({"numberOfIssuesUpdated":0,"errors":[{"message":"M"}]})") << qint64(0) << QString();
    QTest::newRow("message number") << QByteArray(R"({"numberOfIssuesUpdated":0,"errors":{"a":{"message":"M"},"b":{"message":5}}})") << qint64(0) << QString();
    QTest::newRow("no messages") << QByteArray(R"({"numberOfIssuesUpdated":0,"errors":{"a":{},"b":{"message":null}}})") << qint64(0) << QString();
    QTest::newRow("entry not object") << QByteArray(R"({"errors":{"a":"text"}})") << qint64(-1) << QString();
}

void tst_ServiceRecords::archiveReply()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, updated);
    QFETCH(QString, message);
    const auto reply = decodeJson<ArchiveIssuesResponse>(json);
    QCOMPARE(reply.numberOfIssuesUpdated, updated < 0 ? std::nullopt : std::optional<qint64>(updated));
    QCOMPARE(reply.firstErrorMessage(), message.isNull() ? std::nullopt : std::optional<QString>(message));
}

void tst_ServiceRecords::archiveReplyCountMustBeNumber()
{
    QVERIFY_THROWS_EXCEPTION(DecodingError,
                             decodeJson<ArchiveIssuesResponse>(QByteArray(R"({"numberOfIssuesUpdated":"1"})")));
}

void tst_ServiceRecords::requestBodies()
{
    QCOMPARE(parseObject(encodeJson(TransitionRequest{{"31"}})),
             parseObject(R"({"transition":{"id":"31"}})"));
    const QJsonObject rank = parseObject(encodeJson(RankIssuesRequest{{"A-1"}, "A-2", std::nullopt}));
    QCOMPARE(rank, parseObject(R"({"issues":["A-1"],"rankBeforeIssue":"A-2"})"));
    QVERIFY(!rank.contains("rankAfterIssue"));
    UpdateIssueRequest update;
    update.fields.insert("duedate", AnyCodableValue());
    update.fields.insert("labels", AnyCodableValue::array({"a", "b"}));
    QCOMPARE(parseObject(encodeJson(update)),
             parseObject(R"({"fields":{"duedate":null,"labels":["a","b"]}})"));
}

QTEST_GUILESS_MAIN(tst_ServiceRecords)
#include "tst_ServiceRecords.moc"

void tst_ServiceRecords::userValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withAvatars");
    QTest::addColumn<QString>("avatarUrl");
    QTest::addColumn<QString>("initials");
    // The largest picture present; the first letters of the first two words.
    QTest::newRow("three words") << "ann lee smith" << true << "https://a.example/32" << "AL";
    QTest::newRow("one word, no pictures") << "Bo" << false << "" << "B";
    QTest::newRow("blanks around") << "  Cy   Dee " << true << "https://a.example/32" << "CD";
    QTest::newRow("no name") << "" << true << "https://a.example/32" << "";
}

void tst_ServiceRecords::userValue()
{
    QFETCH(QString, name);
    QFETCH(bool, withAvatars);
    QFETCH(QString, avatarUrl);
    QFETCH(QString, initials);
    JiraUser user;
    user.accountId = QStringLiteral("acc-1");
    user.displayName = name;
    if (withAvatars) {
        JiraUser::AvatarUrls urls;
        urls._16x16 = QStringLiteral("https://a.example/16");
        urls._32x32 = QStringLiteral("https://a.example/32");
        user.avatarUrls = urls;
    }
    const UserValue value = UserValue::from(std::optional<JiraUser>(user));
    QCOMPARE(value.accountId, QStringLiteral("acc-1"));
    QCOMPARE(value.displayName, name);
    QCOMPARE(value.avatarUrl, avatarUrl);
    QCOMPARE(value.initials(), initials);
    QCOMPARE(UserValue::from(std::optional<JiraUser>()), UserValue());
}
