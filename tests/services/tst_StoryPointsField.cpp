// Where story points live on a site: the key found from field definitions and
// board configurations as Jira Cloud sends them, and the value read with it.

#include "services/StoryPointsField.h"

#include "model/JiraFieldsResponse.h"

#include <QFile>
#include <QtTest>

class tst_StoryPointsField : public QObject
{
    Q_OBJECT

private slots:
    void resolveKey_data();
    void resolveKey();
    void boardConfigurationSample();
    void storyPoints_data();
    void storyPoints();
};

// Field definitions as GET field answers them: a system number field (time
// estimate), the company-managed "Story Points" float, a team-managed
// "Story point estimate", and a float that is not an estimate.
static const char siteFields[] = R"([
  {"id":"timeoriginalestimate","key":"timeoriginalestimate","name":"Original estimate","custom":false,
   "orderable":true,"navigable":true,"searchable":true,"clauseNames":["originalEstimate"],
   "schema":{"type":"number","system":"timeoriginalestimate"}},
  {"id":"customfield_10020","key":"customfield_10020","name":"Sprint","custom":true,
   "schema":{"type":"array","items":"json","custom":"com.pyxis.greenhopper.jira:gh-sprint","customId":10020}},
  {"id":"customfield_10041","key":"customfield_10041","name":"Budget","custom":true,
   "schema":{"type":"number","custom":"com.atlassian.jira.plugin.system.customfieldtypes:float","customId":10041}},
  {"id":"customfield_10036","key":"customfield_10036","name":"Story Points","custom":true,
   "untranslatedName":"Story Points","clauseNames":["cf[10036]","Story Points"],
   "schema":{"type":"number","custom":"com.atlassian.jira.plugin.system.customfieldtypes:float","customId":10036}},
  {"id":"customfield_10016","key":"customfield_10016","name":"Story point estimate","custom":true,
   "schema":{"type":"number","custom":"com.pyxis.greenhopper.jira:jsw-story-points","customId":10016}},
  {"id":"customfield_10050","key":"customfield_10050","name":"Team notes","custom":true,
   "schema":{"type":"string","custom":"com.atlassian.jira.plugin.system.customfieldtypes:textfield","customId":10050}}
])";

static QList<JiraField> fields(const QByteArray &json)
{
    return decodeJson<JiraFieldsResponse>(json).fields;
}

// A board configuration reply with the given estimation member (JSON text, or
// empty for none).
static std::optional<AgileBoardConfiguration> board(const QByteArray &estimation)
{
    QByteArray json = R"({"id":4,"name":"KP board","type":"scrum",
        "columnConfig":{"columns":[{"name":"To Do","statuses":[{"id":"10000"}]}],"constraintType":"none"},
        "ranking":{"rankCustomFieldId":10019})";
    if (!estimation.isEmpty())
        json += R"(,"estimation":)" + estimation;
    json += "}";
    return decodeJson<AgileBoardConfiguration>(json);
}

void tst_StoryPointsField::resolveKey_data()
{
    QTest::addColumn<std::optional<AgileBoardConfiguration>>("boardConfig");
    QTest::addColumn<QByteArray>("fieldsJson");
    QTest::addColumn<QString>("expected"); // empty: none

    const QByteArray site = siteFields;
    const auto estimateBy = [](const char *id, const char *name) {
        return QByteArray(R"({"type":"field","field":{"fieldId":")") + id + R"(","displayName":")" + name + R"("}})";
    };
    QTest::newRow("board estimates by a numeric custom field")
        << board(estimateBy("customfield_10041", "Budget")) << site << "customfield_10041";
    QTest::newRow("board field not among the definitions")
        << board(estimateBy("customfield_10099", "Points")) << site << "customfield_10099";
    QTest::newRow("board estimates by time: the story-points field instead")
        << board(estimateBy("timeoriginalestimate", "Original Time Estimate")) << site << "customfield_10036";
    QTest::newRow("board estimates by a text field: the story-points field instead")
        << board(estimateBy("customfield_10050", "Team notes")) << site << "customfield_10036";
    QTest::newRow("board counts issues") << board(R"({"type":"issueCount"})") << site << "customfield_10036";
    QTest::newRow("board without estimation") << board({}) << site << "customfield_10036";
    QTest::newRow("no board") << std::optional<AgileBoardConfiguration>() << site << "customfield_10036";

    QTest::newRow("team-managed estimate only")
        << std::optional<AgileBoardConfiguration>()
        << QByteArray(R"([{"id":"customfield_10016","name":"Story point estimate","custom":true,
              "schema":{"type":"number","custom":"com.pyxis.greenhopper.jira:jsw-story-points","customId":10016}}])")
        << "customfield_10016";
    QTest::newRow("float named in other case")
        << std::optional<AgileBoardConfiguration>()
        << QByteArray(R"([{"id":"customfield_10077","name":"story point estimate","custom":true,
              "schema":{"type":"number","custom":"com.atlassian.jira.plugin.system.customfieldtypes:float"}}])")
        << "customfield_10077";
    QTest::newRow("named Story Points but text")
        << std::optional<AgileBoardConfiguration>()
        << QByteArray(R"([{"id":"customfield_10060","name":"Story Points","custom":true,
              "schema":{"type":"string","custom":"com.atlassian.jira.plugin.system.customfieldtypes:textfield"}}])")
        << QString();
    QTest::newRow("float of another name")
        << std::optional<AgileBoardConfiguration>()
        << QByteArray(R"([{"id":"customfield_10041","name":"Budget","custom":true,
              "schema":{"type":"number","custom":"com.atlassian.jira.plugin.system.customfieldtypes:float"}}])")
        << QString();
    QTest::newRow("no fields, no board") << std::optional<AgileBoardConfiguration>() << QByteArray("[]") << QString();
}

void tst_StoryPointsField::resolveKey()
{
    QFETCH(std::optional<AgileBoardConfiguration>, boardConfig);
    QFETCH(QByteArray, fieldsJson);
    QFETCH(QString, expected);

    const std::optional<QString> key = StoryPointsField::resolveKey(boardConfig, fields(fieldsJson));
    QCOMPARE(key.value_or(QString()), expected);
}

void tst_StoryPointsField::boardConfigurationSample()
{
    QFile file(QStringLiteral(TAVOLIN_SAMPLES_DIR "/board_configuration.json"));
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("The shared Jira samples are not present");
    const auto config = decodeJson<AgileBoardConfiguration>(file.readAll());
    QCOMPARE(StoryPointsField::resolveKey(config, {}).value_or(QString()), QStringLiteral("customfield_10036"));
    QCOMPARE(StoryPointsField::resolveKey(config, fields(siteFields)).value_or(QString()),
             QStringLiteral("customfield_10036"));
}

void tst_StoryPointsField::storyPoints_data()
{
    QTest::addColumn<QByteArray>("fieldsJson");
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<double>>("expected");

    QTest::newRow("whole number in the site's field")
        << QByteArray(R"({"summary":"a","customfield_10036":5,"customfield_10016":null})") << "customfield_10036"
        << std::optional<double>(5);
    QTest::newRow("fraction in the site's field")
        << QByteArray(R"({"summary":"a","customfield_10036":2.5})") << "customfield_10036"
        << std::optional<double>(2.5);
    QTest::newRow("field is null") << QByteArray(R"({"summary":"a","customfield_10036":null})")
                                   << "customfield_10036" << std::optional<double>();
    QTest::newRow("field is text") << QByteArray(R"({"summary":"a","customfield_10036":"5"})")
                                   << "customfield_10036" << std::optional<double>();
    QTest::newRow("no key") << QByteArray(R"({"summary":"a","customfield_10036":5})") << QString()
                            << std::optional<double>();
    QTest::newRow("storyPoints member wins")
        << QByteArray(R"({"summary":"a","storyPoints":8,"customfield_10036":5})") << "customfield_10036"
        << std::optional<double>(8);
}

void tst_StoryPointsField::storyPoints()
{
    QFETCH(QByteArray, fieldsJson);
    QFETCH(QString, key);
    QFETCH(std::optional<double>, expected);

    const auto issueFields = decodeJson<JiraIssueFields>(fieldsJson);
    const std::optional<QString> siteKey = key.isEmpty() ? std::nullopt : std::optional<QString>(key);
    QCOMPARE(StoryPointsField::storyPoints(issueFields, siteKey), expected);
}

QTEST_GUILESS_MAIN(tst_StoryPointsField)
#include "tst_StoryPointsField.moc"
