#include "SandboxServer.h"
#include "SandboxTestClient.h"

#include "auth/CloudSite.h"
#include "auth/TokenResponse.h"
#include "model/ADFDocument.h"
#include "model/AgileBoardConfiguration.h"
#include "model/AgileBoardIssuesResponse.h"
#include "model/AgileBoardsResponse.h"
#include "model/JiraCommentsResponse.h"
#include "model/JiraFieldsResponse.h"
#include "model/JiraFixVersion.h"
#include "model/JiraIssue.h"
#include "model/JiraIssueTypeStatuses.h"
#include "model/JiraPriority.h"
#include "model/JiraProject.h"
#include "model/JiraProjectsResponse.h"
#include "model/JiraTransitionsResponse.h"
#include "model/JiraUser.h"
#include "model/JsonCodec.h"
#include "services/ArchiveIssuesResponse.h"
#include "services/CreateMetaResponse.h"
#include "services/JQLSearchResponse.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <functional>

// Every seeded read (and the replies of the writes the client decodes) must decode
// with the client's own strict records: the sandbox speaks the shapes the app reads.
class SandboxRepliesDecodeTest : public QObject
{
    Q_OBJECT

    struct Case
    {
        QByteArray method;
        QString path; // below the site's /rest/, or absolute when it starts with "/"
        QString query;
        QByteArray body;
        std::function<void(const QByteArray &)> decode;
    };

    template<class T>
    static std::function<void(const QByteArray &)> as()
    {
        return [](const QByteArray &bytes) { (void)decodeJson<T>(bytes); };
    }

    static const QList<Case> &cases()
    {
        static const QList<Case> table = {
            {"GET", QStringLiteral("api/3/myself"), {}, {}, as<JiraUser>()},
            {"GET", QStringLiteral("api/3/user/search"), QStringLiteral("query=a"), {}, as<QList<JiraUser>>()},
            {"GET", QStringLiteral("api/3/user/assignable/search"), QStringLiteral("project=ORB"), {}, as<QList<JiraUser>>()},
            {"GET", QStringLiteral("api/3/project"), {}, {}, as<JiraProjectsResponse>()},
            {"GET", QStringLiteral("api/3/project/HBR"), {}, {}, as<JiraProject>()},
            {"GET", QStringLiteral("api/3/project/ORB/statuses"), {}, {}, as<QList<JiraIssueTypeStatuses>>()},
            {"GET", QStringLiteral("api/3/project/HBR/versions"), {}, {}, as<QList<JiraFixVersion>>()},
            {"GET", QStringLiteral("api/3/priority"), {}, {}, as<QList<JiraPriority>>()},
            {"GET", QStringLiteral("api/3/field"), {}, {}, as<JiraFieldsResponse>()},
            {"GET", QStringLiteral("api/3/issue/HBR-7"), {}, {}, as<JiraIssue>()},
            {"GET", QStringLiteral("api/3/issue/ORB-22/transitions"), QStringLiteral("expand=transitions.fields"), {},
             as<JiraTransitionsResponse>()},
            {"GET", QStringLiteral("api/3/issue/HBR-4/comment"), QStringLiteral("startAt=0&maxResults=50&expand=renderedBody"), {},
             as<JiraCommentsResponse>()},
            {"GET", QStringLiteral("api/3/issue/createmeta/HBR/issuetypes/10003"), QStringLiteral("startAt=0&maxResults=100"), {},
             as<CreateMetaResponse>()},
            {"GET", QStringLiteral("api/3/search/jql"),
             QStringLiteral("jql=project%20%3D%20HBR%20OR%20project%20%3D%20ORB&maxResults=100&fields=*all"), {},
             as<JQLSearchResponse>()},
            {"GET", QStringLiteral("agile/1.0/board"), {}, {}, as<AgileBoardsResponse>()},
            {"GET", QStringLiteral("agile/1.0/board/1/configuration"), {}, {}, as<AgileBoardConfiguration>()},
            {"GET", QStringLiteral("agile/1.0/board/2/configuration"), {}, {}, as<AgileBoardConfiguration>()},
            {"GET", QStringLiteral("agile/1.0/board/1/issue"), QStringLiteral("startAt=0&maxResults=100"), {},
             as<AgileBoardIssuesResponse>()},
            {"GET", QStringLiteral("agile/1.0/board/2/issue"), QStringLiteral("startAt=0&maxResults=100"), {},
             as<AgileBoardIssuesResponse>()},
            {"PUT", QStringLiteral("api/3/issue/archive"), {}, QByteArrayLiteral("{\"issueIdsOrKeys\":[\"HBR-9\",\"HBR-999\"]}"),
             as<ArchiveIssuesResponse>()},
            {"GET", QStringLiteral("/oauth/token/accessible-resources"), {}, {}, as<QList<CloudSite>>()},
        };
        return table;
    }

private slots:
    void repliesDecode_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < cases().size(); ++i)
            QTest::newRow(qPrintable(QString::fromLatin1(cases().at(i).method) + QLatin1Char(' ') + cases().at(i).path)) << i;
    }

    void repliesDecode()
    {
        QFETCH(int, index);
        const Case &c = cases().at(index);
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QNetworkAccessManager network;
        QUrl url = sandbox.baseUrl();
        url.setPath(c.path.startsWith(QLatin1Char('/')) ? c.path
                                                         : QStringLiteral("/ex/jira/") + sandbox.cloudId() + QStringLiteral("/rest/") + c.path);
        if (!c.query.isEmpty())
            url.setQuery(c.query, QUrl::StrictMode);
        const SandboxResult result = SandboxTestClient(&network).send(c.method, url, sandbox.issueAccessToken().toLatin1(), c.body);
        QCOMPARE(result.status, 200);
        try {
            c.decode(result.body);
        } catch (const DecodingError &error) {
            QFAIL(qPrintable(QStringLiteral("%1 at %2").arg(QString::fromUtf8(error.what()), error.codingPath())));
        }
    }

    // Every document the sandbox serves (descriptions, comment bodies, rich
    // custom fields), written as the current editor writes them, is written
    // back by the client exactly as it came.
    void documentsWriteBackAsTheyCame()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QNetworkAccessManager network;
        QUrl url = sandbox.baseUrl();
        url.setPath(QStringLiteral("/ex/jira/") + sandbox.cloudId() + QStringLiteral("/rest/api/3/search/jql"));
        url.setQuery(QStringLiteral("jql=project%20%3D%20HBR%20OR%20project%20%3D%20ORB&maxResults=100&fields=*all"),
                     QUrl::StrictMode);
        const SandboxResult result = SandboxTestClient(&network).send("GET", url, sandbox.issueAccessToken().toLatin1());
        QCOMPARE(result.status, 200);

        QList<QJsonObject> documents;
        const std::function<void(const QJsonValue &)> collect = [&](const QJsonValue &value) {
            if (value.isArray()) {
                for (const QJsonValue &element : value.toArray())
                    collect(element);
            } else if (value.isObject()) {
                const QJsonObject object = value.toObject();
                if (object.value(QLatin1String("type")) == QLatin1String("doc") && object.contains(QLatin1String("version")))
                    documents.append(object);
                else
                    for (const QJsonValue &member : object)
                        collect(member);
            }
        };
        collect(QJsonDocument::fromJson(result.body).object());
        QVERIFY(documents.size() > 50);
        bool merged = false;
        for (const QJsonObject &json : std::as_const(documents)) {
            const QJsonValue written = encodeJsonValue(decodeJson<ADFDocument>(QJsonValue(json)));
            QVERIFY2(written == QJsonValue(json), QJsonDocument(json).toJson(QJsonDocument::Compact).constData());
            merged = merged || QJsonDocument(json).toJson().contains("\"colspan\": 2");
        }
        QVERIFY(merged);
    }

    void tokenReplyDecodes()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QNetworkAccessManager network;
        const QString verifier = QStringLiteral("M25iVXpKU3puUjFaYWg3T1NDTDQtcW1ROUY5YXlwalNoc0hhakxifmZHag");
        QUrl authorize = sandbox.baseUrl();
        authorize.setPath(QStringLiteral("/authorize"));
        authorize.setQuery(QStringLiteral("client_id=sandbox-client&redirect_uri=tavolin%3A%2F%2Fcallback&response_type=code"
                                          "&code_challenge_method=S256&code_challenge=")
                           + SandboxAuthServer::challengeFor(verifier));
        const SandboxResult redirect = SandboxTestClient(&network).send("GET", authorize);
        const QString code = QUrlQuery(QUrl::fromEncoded(redirect.headers.value("location"))).queryItemValue(QStringLiteral("code"));
        QUrl token = sandbox.baseUrl();
        token.setPath(QStringLiteral("/oauth/token"));
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                                          {QStringLiteral("client_id"), QStringLiteral("sandbox-client")},
                                                          {QStringLiteral("client_secret"), QStringLiteral("sandbox-secret")},
                                                          {QStringLiteral("code"), code},
                                                          {QStringLiteral("redirect_uri"), QStringLiteral("tavolin://callback")},
                                                          {QStringLiteral("code_verifier"), verifier}})
                                    .toJson(QJsonDocument::Compact);
        const SandboxResult reply = SandboxTestClient(&network).send("POST", token, {}, body);
        QCOMPARE(reply.status, 200);
        try {
            const TokenResponse tokens = decodeJson<TokenResponse>(reply.body);
            Q_UNUSED(tokens);
        } catch (const DecodingError &error) {
            QFAIL(qPrintable(QStringLiteral("%1 at %2").arg(QString::fromUtf8(error.what()), error.codingPath())));
        }
    }
};

QTEST_GUILESS_MAIN(SandboxRepliesDecodeTest)
#include "tst_SandboxRepliesDecode.moc"
