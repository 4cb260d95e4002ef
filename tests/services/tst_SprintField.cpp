// Where an issue's sprint comes from: the agile API's "sprint" member, or the
// site's sprint custom field as the platform API sends it (a list of sprint
// records, closed ones included).

#include "services/SprintField.h"

#include "model/JiraFieldsResponse.h"

#include <QFile>
#include <QtTest>

class tst_SprintField : public QObject
{
    Q_OBJECT

private slots:
    void resolveKey();
    void openSprint_data();
    void openSprint();
    void sprintSampleReads();
};

// Field definitions as GET field answers them on a site with sprints.
static const char sprintSiteFields[] = R"([
  {"id":"customfield_10016","key":"customfield_10016","name":"Story point estimate","custom":true,
   "schema":{"type":"number","custom":"com.pyxis.greenhopper.jira:jsw-story-points","customId":10016}},
  {"id":"customfield_10020","key":"customfield_10020","name":"Sprint","custom":true,
   "untranslatedName":"Sprint","clauseNames":["cf[10020]","Sprint"],
   "schema":{"type":"array","items":"json","custom":"com.pyxis.greenhopper.jira:gh-sprint","customId":10020}}
])";

void tst_SprintField::resolveKey()
{
    const QList<JiraField> fields = decodeJson<JiraFieldsResponse>(QByteArray(sprintSiteFields)).fields;
    QCOMPARE(SprintField::resolveKey(fields), std::optional<QString>(QStringLiteral("customfield_10020")));
    QCOMPARE(SprintField::resolveKey(fields.mid(0, 1)), std::nullopt);
    QCOMPARE(SprintField::resolveKey({}), std::nullopt);
}

// Sprint records as the platform API writes them in the sprint field.
static const char closedSprint[] = R"({"id":37,"name":"KP Sprint 1","state":"closed","boardId":4,"goal":"",
    "startDate":"2021-04-30T04:29:38.642Z","endDate":"2021-05-14T04:29:00.000Z","completeDate":"2021-05-14T05:01:12.345Z"})";
static const char activeSprint[] = R"({"id":38,"name":"KP Sprint 2","state":"active","boardId":4,"goal":"Ship it",
    "startDate":"2021-05-14T05:00:00.000Z","endDate":"2021-05-28T05:00:00.000Z"})";
static const char futureSprint[] = R"({"id":39,"name":"KP Sprint 3","state":"future","boardId":4,"goal":""})";

void tst_SprintField::openSprint_data()
{
    QTest::addColumn<QByteArray>("fieldsJson");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name"); // empty: no sprint

    const QByteArray head = R"({"summary":"a","customfield_10020":[)";
    QTest::newRow("active after closed") << head + closedSprint + "," + activeSprint + "]}" << "customfield_10020"
                                         << "KP Sprint 2";
    QTest::newRow("active after future") << head + futureSprint + "," + activeSprint + "]}" << "customfield_10020"
                                         << "KP Sprint 2";
    QTest::newRow("future only") << head + closedSprint + "," + futureSprint + "]}" << "customfield_10020"
                                 << "KP Sprint 3";
    QTest::newRow("closed only") << head + closedSprint + "]}" << "customfield_10020" << "";
    QTest::newRow("empty list") << head + "]}" << "customfield_10020" << "";
    QTest::newRow("null field") << QByteArray(R"({"summary":"a","customfield_10020":null})") << "customfield_10020"
                                << "";
    QTest::newRow("not a sprint passed over")
        << head + R"("Sprint 9",{"id":"x"},)" + activeSprint + "]}" << "customfield_10020" << "KP Sprint 2";
    QTest::newRow("key unknown") << head + activeSprint + "]}" << "" << "";
    QTest::newRow("agile member wins")
        << QByteArray(R"({"summary":"a","sprint":{"id":40,"self":"https://x/rest/agile/1.0/sprint/40","state":"active",
            "name":"From the board","originBoardId":4},"customfield_10020":[)") + activeSprint + "]}"
        << "customfield_10020" << "From the board";
}

void tst_SprintField::openSprint()
{
    QFETCH(QByteArray, fieldsJson);
    QFETCH(QString, key);
    QFETCH(QString, name);
    const auto fields = decodeJson<JiraIssueFields>(fieldsJson);
    const std::optional<JiraSprint> sprint =
        SprintField::openSprint(fields, key.isEmpty() ? std::nullopt : std::optional<QString>(key));
    QCOMPARE(sprint ? sprint->name : QString(), name);
}

// The captured sprint record (the same record that sits in issues' sprint
// fields) reads as an element of the field.
void tst_SprintField::sprintSampleReads()
{
    QFile file(QStringLiteral(TAVOLIN_SAMPLES_DIR "/sprint.json"));
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("The shared Jira samples are not present");
    const QByteArray json = R"({"summary":"a","customfield_10020":[)" + file.readAll() + "]}";
    const std::optional<JiraSprint> sprint =
        SprintField::openSprint(decodeJson<JiraIssueFields>(json), QStringLiteral("customfield_10020"));
    QVERIFY(sprint);
    QCOMPARE(sprint->name, QStringLiteral("KP Sprint 1"));
    QCOMPARE(sprint->id, 1);
}

QTEST_GUILESS_MAIN(tst_SprintField)
#include "tst_SprintField.moc"
