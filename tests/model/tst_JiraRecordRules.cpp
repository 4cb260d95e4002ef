// Behaviour of individual records beyond the shared coding rules: avatar
// sets, issue-type hashing, comment bodies, the two project-list shapes, the
// bare field list, board configuration equality, swimlane strategies and the
// epic id.
#include "model/AgileBoardConfiguration.h"
#include "model/EpicLink.h"
#include "model/IssueLink.h"
#include "model/IssueResolution.h"
#include "model/JiraComment.h"
#include "model/JiraFieldsResponse.h"
#include "model/JiraIssueType.h"
#include "model/JiraProjectsResponse.h"
#include "model/JiraTransitionsResponse.h"
#include "model/JiraUser.h"
#include "model/Swimlane.h"
#include "model/SwimlaneStrategy.h"
#include "model/TimeTracking.h"
#include "model/WorklogContainer.h"

#include <QJsonDocument>
#include <QSet>
#include <QtTest>

namespace {
// Builds one project object around the key: "A" gives id "1A", key "A" and name "P A", with a
// single Task issue type. The returned pointer refers to a static buffer that the next call
// overwrites, so it must be copied before project() is called again.
const char *project(const char *key)
{
    static QByteArray storage;
    storage = QByteArray(R"({"id":"1)") + key + R"(","key":")" + key + R"(","name":"P )" + key
              + R"(","issueTypes":[{"id":"3","name":"Task","subtask":false}]})";
    return storage.constData();
}
// Copies the text out of the shared buffer at once, which lets one expression join the results for
// "A" and "B".
QByteArray projectJson(const char *key)
{
    return QByteArray(project(key));
}
} // namespace

// Qt Test runs the private slots as tests, but a slot ending in _data fills the row table for the
// slot it is named after, which then runs once per row. Several tables rely on QString telling
// null from empty: QString() means absent or not expected, while a "" literal becomes an empty,
// non-null string that is an expected value in its own right.
class tst_JiraRecordRules : public QObject
{
    Q_OBJECT

private slots:
    // An empty avatarUrls object and a missing one are different states: the first gives a set
    // without any URL, the second no set at all, and users that differ just in this are unequal.
    void avatarSets()
    {
        const JiraUser empty = decodeJson<JiraUser>(QByteArray(R"({"accountId":"a","displayName":"A","avatarUrls":{}})"));
        QVERIFY(empty.avatarUrls.has_value());
        QVERIFY(!empty.largestAvatarUrl());
        const JiraUser none = decodeJson<JiraUser>(QByteArray(R"({"accountId":"a","displayName":"A"})"));
        QVERIFY(!none.avatarUrls);
        QVERIFY(empty != none);
        // Keys spelled like the member names, or in another case, are not recognised.
        const JiraUser odd = decodeJson<JiraUser>(
            QByteArray(R"({"accountId":"a","displayName":"A","avatarUrls":{"_16x16":"x","48X48":"y"}})"));
        // Passes when the set is present and all its sizes are absent, so the unknown keys were
        // ignored without failing the decode.
        QCOMPARE(odd.avatarUrls, JiraUser::AvatarUrls());
        JiraUser::AvatarUrls urls;
        urls._16x16 = QStringLiteral("s");
        urls._32x32 = QStringLiteral("m");
        // Sizes that are not set are left out instead of being written as null, and the keys lose
        // the underscore that the C++ member names need.
        QCOMPARE(encodeJson(urls), QByteArray(R"({"16x16":"s","32x32":"m"})"));
    }

    void largestAvatar_data()
    {
        QTest::addColumn<QByteArray>("avatars");
        QTest::addColumn<QString>("expected"); // null: absent
        QTest::newRow("all four") << QByteArray(R"({"16x16":"a","24x24":"b","32x32":"c","48x48":"d"})") << "d";
        QTest::newRow("16 and 32") << QByteArray(R"({"16x16":"a","32x32":"c"})") << "c";
        QTest::newRow("only 16") << QByteArray(R"({"16x16":"a"})") << "a";
        // Size is decided by presence, not by content: an empty 48x48 text still wins over a
        // filled 32x32. A JSON null, as in the next row, counts as absent and lets the next
        // smaller size through.
        QTest::newRow("empty 48 counts") << QByteArray(R"({"48x48":"","32x32":"c"})") << "";
        QTest::newRow("null 48 skipped") << QByteArray(R"({"48x48":null,"24x24":"b"})") << "b";
        QTest::newRow("none") << QByteArray("{}") << QString();
    }

    void largestAvatar()
    {
        QFETCH(QByteArray, avatars);
        QFETCH(QString, expected);
        const JiraUser user =
            decodeJson<JiraUser>(QByteArray(R"({"accountId":"a","displayName":"A","avatarUrls":)") + avatars + "}");
        const auto url = user.largestAvatarUrl();
        // Presence is compared first, so the row expecting "" needs a URL that is there and empty,
        // not a missing one.
        QCOMPARE(url.has_value(), !expected.isNull());
        if (url)
            QCOMPARE(*url, expected);
    }

    // A level has to be a JSON number with a whole value. 1.0 is read as 1, whereas 1.5 is refused
    // and not cut down to 1, and a quoted number is not converted. The value column is not looked
    // at in rows that must fail.
    void issueTypeIntegers_data()
    {
        QTest::addColumn<QByteArray>("level");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<qint64>("value");
        QTest::newRow("0 is present") << QByteArray("0") << true << qint64(0);
        QTest::newRow("1.0") << QByteArray("1.0") << true << qint64(1);
        QTest::newRow("-1") << QByteArray("-1") << true << qint64(-1);
        QTest::newRow("1.5") << QByteArray("1.5") << false << qint64(0);
        QTest::newRow("string") << QByteArray("\"1\"") << false << qint64(0);
    }

    void issueTypeIntegers()
    {
        QFETCH(QByteArray, level);
        QFETCH(bool, decodes);
        QFETCH(qint64, value);
        const QByteArray json = R"({"id":"1","name":"Epic","subtask":false,"hierarchyLevel":)" + level + "}";
        if (!decodes) {
            QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<JiraIssueType>(json));
            return;
        }
        const JiraIssueType t = decodeJson<JiraIssueType>(json);
        // Comparing with a filled optional makes an absent level fail too, so a level of 0 cannot
        // be mistaken for no level.
        QCOMPARE(t.hierarchyLevel, std::optional<qint64>(value));
    }

    // QSet finds entries by hash before it compares them, so issue types that compare equal must
    // also hash equal. The slot checks this for separately stored texts and for two Unicode
    // spellings of one text.
    void issueTypeHashing()
    {
        const QByteArray base = R"({"id":"1","name":"Story","subtask":false,"avatarId":10315,"description":"A story"})";
        const JiraIssueType a = decodeJson<JiraIssueType>(base);
        JiraIssueType b = a;
        // Assigning the name again gives b its own string storage, so equal hashes must come from
        // the text itself.
        b.name = QStringLiteral("Story");
        QCOMPARE(qHash(a, 3), qHash(b, 3));
        JiraIssueType nfc = a, nfd = a;
        // The same word in two forms: é as the single U+00E9, and as e followed by the combining
        // accent U+0301. They compare equal, so a hash over the raw code units would break the
        // set.
        nfc.description = QString::fromUtf16(u"R\u00e9cit");
        nfd.description = QString::fromUtf16(u"Re\u0301cit");
        QCOMPARE(nfc, nfd);
        QCOMPARE(qHash(nfc), qHash(nfd));
        JiraIssueType emptyDescription = a;
        // A null QString inside the optional still counts as a present description, unlike the
        // reset() below, so the two records differ.
        emptyDescription.description = QString();
        JiraIssueType noDescription = a;
        noDescription.description.reset();
        QVERIFY(emptyDescription != noDescription);
        QSet<JiraIssueType> set{a, b, nfc, nfd, emptyDescription, noDescription};
        // Six entries collapse to four: a with b, nfc with nfd, the empty description and the
        // missing description.
        QCOMPARE(set.size(), 4);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<JiraIssueType>(QByteArray(R"({"id":"1","name":"S"})")));
    }

    // A comment body ends in one of four states: a document, plain text, something unreadable with
    // whatever text could be found, or absent. The three result columns describe these, and in
    // each row at most one of them is set.
    void commentBodies_data()
    {
        QTest::addColumn<QByteArray>("body"); // empty: no "body" member
        QTest::addColumn<bool>("document");
        QTest::addColumn<QString>("plain"); // null: absent
        QTest::addColumn<QString>("unreadable"); // there but not readable: the text found; null: absent
        QTest::newRow("document") << QByteArray(R"({"type":"doc","version":1,"content":[{"type":"paragraph","content":[{"type":"text","text":"Hi"}]}]})")
                                  << true << QString() << QString();
        QTest::newRow("string") << QByteArray(R"("plain words")") << false << "plain words" << QString();
        QTest::newRow("empty string") << QByteArray(R"("")") << false << "" << QString();
        QTest::newRow("missing") << QByteArray() << false << QString() << QString();
        QTest::newRow("null") << QByteArray("null") << false << QString() << QString();
        // The body was there but held no text, so the result is an empty string and not an absent
        // one. This keeps it apart from the missing and null rows, where nothing was sent.
        QTest::newRow("number") << QByteArray("42") << false << QString() << "";
        QTest::newRow("array") << QByteArray("[1]") << false << QString() << "";
        // One text node without its text makes the whole document unreadable, and here nothing is
        // left to recover.
        QTest::newRow("text node without text")
            << QByteArray(R"({"type":"doc","version":1,"content":[{"type":"paragraph","content":[{"type":"text"}]}]})")
            << false << QString() << "";
        // The heading level is the string "2" and not a number, so the document is refused, yet
        // its text survives with a line break between the blocks: "Findings", then "Root cause".
        QTest::newRow("malformed heading, text kept")
            << QByteArray(R"({"type":"doc","version":1,"content":[{"type":"heading","attrs":{"level":"2"},"content":[{"type":"text","text":"Findings"}]},)"
                          R"({"type":"paragraph","content":[{"type":"text","text":"Root cause"}]}]})")
            << false << QString() << "Findings\nRoot cause";
        QTest::newRow("not a document") << QByteArray(R"({"hello":"world"})") << false << QString() << "";
    }

    void commentBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, document);
        QFETCH(QString, plain);
        QFETCH(QString, unreadable);
        QByteArray json = R"({"id":"10000","created":"2024-02-26T01:45:03.821+0000","renderedBody":"<p>x</p>")";
        // An empty byte array leaves the member out. The empty-string row is not caught by this,
        // because its JSON is two quote characters.
        if (!body.isEmpty())
            json += R"(,"body":)" + body;
        json += "}";
        const JiraComment c = decodeJson<JiraComment>(json);
        QCOMPARE(c.id, QStringLiteral("10000"));
        QCOMPARE(c.created, QStringLiteral("2024-02-26T01:45:03.821+0000")); // the rest is kept
        // A body that cannot be read as a document does not throw; the state is spread over the
        // three optionals checked from here on.
        QCOMPARE(c.body.has_value(), document);
        QCOMPARE(c.bodyPlain.has_value(), !plain.isNull());
        if (c.bodyPlain)
            QCOMPARE(*c.bodyPlain, plain);
        QCOMPARE(c.unreadableBody.has_value(), !unreadable.isNull());
        if (c.unreadableBody)
            QCOMPARE(*c.unreadableBody, unreadable);
        // Only a document is written back as "body".
        const QJsonObject written = encodeJsonValue(c).toObject();
        // Plain and unreadable bodies are lost on writing, so the round trip below can be asked of
        // documents alone.
        QCOMPARE(written.contains("body"), document);
        if (document)
            QCOMPARE(decodeJson<JiraComment>(encodeJson(c)), c);
        // Inside a page of comments too.
        const auto page = decodeJson<QList<JiraComment>>("[" + json + "]");
        // In a list, an unreadable body must not fail the decode either; otherwise one odd comment
        // would cost the reader the entire page.
        QCOMPARE(page.at(0), c);
    }

    // Shows where the leniency towards bodies ends: a missing id or a half-filled visibility still
    // fails the record. The rest checks that the body fields take part in equality.
    void commentFailures()
    {
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<JiraComment>(QByteArray(R"({"body":"x"})")));
        try {
            decodeJson<JiraComment>(QByteArray(R"({"id":"1","visibility":{"type":"role"}})"));
            QFAIL("visibility without value must fail");
        } catch (const DecodingError &e) {
            // The path runs from the record down to the missing member, joined with dots, so an
            // error tells which nested part was wrong.
            QCOMPARE(e.codingPath(), QStringLiteral("visibility.value"));
        }
        JiraComment a = decodeJson<JiraComment>(QByteArray(R"({"id":"1","body":"x","renderedBody":"<p>x</p>"})"));
        JiraComment b = a;
        b.renderedBody = QStringLiteral("<p>y</p>");
        QVERIFY(a != b);
        JiraComment plain = a;
        plain.bodyPlain = QStringLiteral("other");
        QVERIFY(plain != a);
        JiraComment unreadable = b;
        // b was read from a plain body and so has no unreadable text; setting an empty one must
        // already make a difference.
        unreadable.unreadableBody = QStringLiteral("");
        QVERIFY(unreadable != b);
    }

    // The project list may arrive as a bare array or as a paged object, and both decode to one
    // type. In the error column null means the row decodes, while "" means it fails at the top
    // level, where the coding path is empty.
    void projectListShapes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // coding path of the expected failure; null: decodes
        QTest::addColumn<QString>("counters"); // startAt/maxResults/total, "-" when absent
        QTest::addColumn<int>("values"); // -1: absent
        QTest::newRow("empty array") << QByteArray("[]") << QString() << "-/-/-" << 0;
        QTest::newRow("array of two") << ("[" + projectJson("A") + "," + projectJson("B") + "]") << QString() << "-/-/-" << 2;
        QTest::newRow("paged object") << (R"({"self":"x","nextPage":"y","startAt":0,"maxResults":50,"total":2,"isLast":true,"values":[)"
                                          + projectJson("A") + "," + projectJson("B") + "]}")
                                      << QString() << "0/50/2" << 2;
        // An object without values, or with a null there, decodes to an absent list, shown as -1;
        // an empty array gives a present list of size 0.
        QTest::newRow("empty object") << QByteArray("{}") << QString() << "-/-/-" << -1;
        QTest::newRow("values null") << QByteArray(R"({"values":null})") << QString() << "-/-/-" << -1;
        QTest::newRow("project without key in object")
            << QByteArray(R"({"values":[{"id":"1","name":"N"}]})") << "values[0].key" << "" << 0;
        // The path follows the shape that was sent: it starts at [0] for a bare array and at
        // values[0] for the object form.
        QTest::newRow("project without key in array") << QByteArray(R"([{"id":"1","name":"N"}])") << "[0].key" << "" << 0;
        QTest::newRow("total as string") << QByteArray(R"({"total":"2","values":[]})") << "total" << "" << 0;
        QTest::newRow("bad issue type in array")
            << QByteArray(R"([{"id":"1","key":"K","name":"N","issueTypes":[{"id":"3","name":"Task"}]}])")
            << "[0].issueTypes[0].subtask" << "" << 0;
        QTest::newRow("simplified as number") << QByteArray(R"([{"id":"1","key":"K","name":"N","simplified":1}])")
                                              << "[0].simplified" << "" << 0;
        QTest::newRow("top-level string") << QByteArray(R"("projects")") << "" << "" << 0;
        QTest::newRow("top-level number") << QByteArray("3") << "" << "" << 0;
        QTest::newRow("top-level null") << QByteArray("null") << "" << "" << 0;
    }

    void projectListShapes()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QFETCH(QString, counters);
        QFETCH(int, values);
        // This must be isNull() and not isEmpty(), because an empty path is the expected failure
        // of the top-level rows.
        if (!error.isNull()) {
            try {
                decodeJson<JiraProjectsResponse>(json);
                QFAIL("decoding should fail");
            } catch (const DecodingError &e) {
                QCOMPARE(e.codingPath(), error);
            }
            return;
        }
        const JiraProjectsResponse r = decodeJson<JiraProjectsResponse>(json);
        const auto show = [](const std::optional<qint64> &n) { return n ? QString::number(*n) : QStringLiteral("-"); };
        // Joins the three counters into one text, such as 0/50/2 for the paged row and -/-/- where
        // none were sent, so a present 0 stays distinct from an absent counter.
        QCOMPARE(show(r.startAt) + '/' + show(r.maxResults) + '/' + show(r.total), counters);
        QCOMPARE(r.values ? int(r.values->size()) : -1, values);
        // Always written as an object; reading that back gives the same projects.
        const QJsonValue written = encodeJsonValue(r);
        QVERIFY(written.isObject());
        const JiraProjectsResponse again = decodeJson<JiraProjectsResponse>(written);
        QVERIFY(jsonEquals(again.values, r.values));
        // A bare array carries no counters, so the object written for it has the values key and
        // nothing else.
        if (json.startsWith('['))
            QCOMPARE(written.toObject().keys(), QStringList{"values"});
    }

    // Equality is strict: the order of the issue types counts, and absent differs from present but
    // empty, for the list as well as for the category's last member.
    void projectEquality()
    {
        const JiraProject a = decodeJson<JiraProject>(QByteArray(
            R"({"id":"1","key":"K","name":"N","issueTypes":[{"id":"3","name":"Task","subtask":false},{"id":"1","name":"Bug","subtask":false}]})"));
        JiraProject reordered = a;
        reordered.issueTypes = QList<JiraIssueType>{a.issueTypes->at(1), a.issueTypes->at(0)};
        QVERIFY(a != reordered);
        JiraProject noTypes = a, emptyTypes = a;
        noTypes.issueTypes.reset();
        emptyTypes.issueTypes = QList<JiraIssueType>();
        QVERIFY(noTypes != emptyTypes);
        JiraProject::ProjectCategory c1{QStringLiteral("1"), QStringLiteral("C"), std::nullopt};
        // Differs from c1 just in the third member, where a null QString makes the optional
        // present.
        JiraProject::ProjectCategory c2{QStringLiteral("1"), QStringLiteral("C"), QString()};
        QVERIFY(c1 != c2);
    }

    void fieldListIsABareArray()
    {
        const QByteArray two = R"([{"id":"summary","name":"Summary","custom":false,"schema":{"type":"string","system":"summary"}},
                                   {"id":"customfield_10016","name":"Story points","custom":true,"schema":null}])";
        const JiraFieldsResponse r = decodeJson<JiraFieldsResponse>(two);
        QCOMPARE(r.fields.size(), 2);
        QCOMPARE(r.fields[0].id, QStringLiteral("summary"));
        // A null schema is read as absent and does not fail the field.
        QVERIFY(!r.fields[1].schema);
        const QJsonValue written = encodeJsonValue(r);
        QVERIFY(written.isArray());
        QCOMPARE(written.toArray().size(), 2);
        QVERIFY(jsonEquals(decodeJson<JiraFieldsResponse>(encodeJson(r)).fields, r.fields));
        QCOMPARE(encodeJson(JiraFieldsResponse{}), QByteArray("[]"));
        QCOMPARE(decodeJson<JiraFieldsResponse>(QByteArray("[]")).fields.size(), 0);
        // Unlike the project list, the field list has a single accepted shape, so an object
        // wrapping the array is refused.
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<JiraFieldsResponse>(QByteArray(R"({"fields":[]})")));
    }

    // The transitions list is required: it may be empty, but null fails, where the project list
    // would accept a null.
    void transitions()
    {
        QCOMPARE(decodeJson<JiraTransitionsResponse>(QByteArray(R"({"transitions":[]})")).transitions.size(), 0);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<JiraTransitionsResponse>(QByteArray(R"({"transitions":null})")));
        const QByteArray to = R"("to":{"id":"3","name":"In Progress"})";
        const JiraTransition bare = decodeJson<JiraTransition>(R"({"id":"21","name":"Start",)" + to + "}");
        // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in the
        // order of the input. Members missing from the input, such as fields and hasScreen, are
        // not written.
        QCOMPARE(encodeJsonValue(bare).toObject().keys(), (QStringList{"id", "name", "to"}));
        // The screen-field map compares whatever the member order.
        const JiraTransition x = decodeJson<JiraTransition>(
            R"({"id":"21","name":"Start",)" + to + R"(,"fields":{"a":{"required":true},"b":{"required":false,"allowedValues":[1,"x",null]}}})");
        const JiraTransition y = decodeJson<JiraTransition>(
            R"({"fields":{"b":{"allowedValues":[1,"x",null],"required":false},"a":{"required":true}},"name":"Start","id":"21",)" + to + "}");
        QCOMPARE(x, y);
        const auto allowed = *x.fields->value("b").allowedValues;
        // The allowed values keep their JSON types and order: a number, a text and a null side by
        // side, with the null kept as an element.
        QCOMPARE(allowed, (QList<AnyCodableValue>{1, "x", nullptr}));
        // The text "true" is not converted to a boolean.
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<JiraTransition>(R"({"id":"21","name":"S","hasScreen":"true",)" + to + "}"));
    }

    // Starts from one decoded configuration and changes a single part at a time. Resetting b to a
    // before the later changes matters, since a difference left from an earlier step would make
    // the next check pass for the wrong reason.
    void boardConfigurationEquality()
    {
        const QByteArray base = R"({"id":7,"columnConfig":{"columns":[{"name":"To Do","statuses":[{"id":"1"},{"id":"2"}]},{"name":"Done","statuses":[{"id":"3"}]}]},
            "estimation":{"type":"field","field":{"fieldId":"customfield_10016","displayName":"Story Points"}}})";
        const AgileBoardConfiguration a = decodeJson<AgileBoardConfiguration>(base);
        QCOMPARE(a, decodeJson<AgileBoardConfiguration>(encodeJson(a)));
        AgileBoardConfiguration b = a;
        // Swaps statuses 1 and 2 within the first column; the set stays the same, so this shows
        // that their order counts.
        std::swap(b.columnConfig.columns[0].statuses[0], b.columnConfig.columns[0].statuses[1]);
        QVERIFY(a != b);
        b = a;
        b.estimation->field->displayName = QStringLiteral("Story point estimate");
        QVERIFY(a != b);
        b = a;
        // The added part has nothing filled in, yet being present is enough to differ from a
        // configuration without it.
        b.ranking = AgileBoardConfiguration::RankingConfig{};
        QVERIFY(a != b);
        b = a;
        b.subQuery = AgileBoardConfiguration::SubQuery{};
        QVERIFY(a != b);
        // b still holds the blank sub-query from the lines above; it is written as an empty object
        // and not dropped, so its presence survives.
        QCOMPARE(encodeJsonValue(b).toObject().value("subQuery"), QJsonValue(QJsonObject()));
        // Absent members are not written.
        AgileBoardConfiguration minimal = a;
        minimal.estimation.reset();
        QCOMPARE(encodeJsonValue(minimal).toObject().keys(), (QStringList{"columnConfig", "id"}));
        QCOMPARE(encodeJsonValue(minimal.columnConfig.columns[1]).toObject().keys(), (QStringList{"name", "statuses"}));
        // A status id must be text here; a number such as 10002 is refused, in contrast to an
        // epic's id, which may be either.
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<AgileBoardConfiguration>(QByteArray(R"({"id":7,"columnConfig":{"columns":[{"name":"D","statuses":[{"id":10002}]}]}})")));
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<AgileBoardConfiguration>(QByteArray(R"({"id":7,"columnConfig":{"columns":[{"name":"D","statuses":[],"max":"5"}]}})")));
        QCOMPARE(decodeJson<AgileBoardConfiguration>(QByteArray(R"({"id":7,"columnConfig":{"columns":[]}})")).columnConfig.columns.size(), 0);
    }

    // Raw names must match exactly. A different first letter or a blank at the end gives no
    // strategy, so nothing is trimmed or folded to one case.
    void swimlaneStrategies_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("strategy"); // -1: none
        QTest::newRow("none") << "none" << int(SwimlaneStrategy::None);
        QTest::newRow("epic") << "epic" << int(SwimlaneStrategy::Epic);
        QTest::newRow("assignee") << "assignee" << int(SwimlaneStrategy::Assignee);
        QTest::newRow("parentChild") << "parentChild" << int(SwimlaneStrategy::ParentChild);
        QTest::newRow("story") << "story" << int(SwimlaneStrategy::Story);
        QTest::newRow("custom") << "custom" << int(SwimlaneStrategy::Custom);
        QTest::newRow("letter case") << "ParentChild" << -1;
        QTest::newRow("blank after") << "epic " << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void swimlaneStrategies()
    {
        QFETCH(QString, raw);
        QFETCH(int, strategy);
        const auto s = swimlaneStrategyFromRawValue(raw);
        QCOMPARE(s ? int(*s) : -1, strategy);
        // Quoting by hand is enough as long as the rows contain no quote, backslash or control
        // character; a row with one would need escaping.
        const QByteArray json = "\"" + raw.toUtf8() + "\"";
        if (!s) {
            // Decoding an unknown name throws, whereas the lookup above returns an empty optional
            // for the same text.
            QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<SwimlaneStrategy>(json));
            return;
        }
        QCOMPARE(swimlaneStrategyRawValue(*s), raw);
        QCOMPARE(encodeJson(*s), json);
        QCOMPARE(decodeJson<SwimlaneStrategy>(json), *s);
        // Ties the hash of a strategy to the hash of its raw text under the default seed, so
        // hashing the enum's number instead would fail here.
        QCOMPARE(qHash(*s), qHash(raw));
    }

    // A lane's issues and colour both take part in equality. The lists compared have one issue
    // each and differ in its key, so comparing sizes would not be enough.
    void swimlaneEquality()
    {
        JiraIssue one;
        one.setKey(QStringLiteral("EX-1"));
        JiraIssue two;
        two.setKey(QStringLiteral("EX-2"));
        const Swimlane lane{QStringLiteral("EX-7"), QStringLiteral("Importer"), {one}, QStringLiteral("color_4")};
        Swimlane other = lane;
        QCOMPARE(other, lane);
        other.issues = {two};
        QVERIFY(other != lane);
        other = lane;
        other.color.reset();
        QVERIFY(other != lane);
    }

    // The agile API sends an epic's id as a number; other replies as text.
    void epicIdAsNumberOrText_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QString>("expected"); // null: fails
        QTest::newRow("number") << QByteArray("10030") << "10030";
        QTest::newRow("string") << QByteArray("\"10030\"") << "10030";
        // The id is built from the numeric value and not from the characters sent, so 1e4 becomes
        // 10000 without an exponent.
        QTest::newRow("number written 1e4") << QByteArray("1e4") << "10000";
        QTest::newRow("fraction") << QByteArray("10.5") << QString();
        QTest::newRow("bool") << QByteArray("true") << QString();
        QTest::newRow("object") << QByteArray("{}") << QString();
        // The dash stands for a record that decodes without an id, because a null QString already
        // means that decoding must fail.
        QTest::newRow("null is absent") << QByteArray("null") << "-";
    }

    void epicIdAsNumberOrText()
    {
        QFETCH(QByteArray, id);
        QFETCH(QString, expected);
        const QByteArray json = R"({"id":)" + id + R"(,"key":"EX-7","name":"Importer","color":{"key":"color_4"},"done":false})";
        if (expected.isNull()) {
            try {
                decodeJson<EpicLink>(json);
                QFAIL("decoding should fail");
            } catch (const DecodingError &e) {
                QCOMPARE(e.codingPath(), QStringLiteral("id"));
            }
            return;
        }
        const EpicLink epic = decodeJson<EpicLink>(json);
        QCOMPARE(epic.id ? *epic.id : QStringLiteral("-"), expected);
        QCOMPARE(epic.color->key, QStringLiteral("color_4"));
        QCOMPARE(decodeJson<EpicLink>(encodeJson(epic)), epic);
        // The id is written as text even when it came as a number: 10030 goes out as "10030". The
        // round trip above still holds because both forms decode to the same string.
        if (epic.id)
            QCOMPARE(encodeJsonValue(epic).toObject().value("id"), QJsonValue(expected));
    }

    // Goes through the smaller records found in issue fields: what may be missing, what is left
    // out on writing and what is required.
    void issueFieldRecords()
    {
        const TimeTracking empty = decodeJson<TimeTracking>(QByteArray("{}"));
        QCOMPARE(encodeJson(empty), QByteArray("{}"));
        const IssueResolution r = decodeJson<IssueResolution>(QByteArray(R"({"id":"1","name":"Done","description":null})"));
        // The null description was read as absent, so it does not come back as null.
        QCOMPARE(encodeJson(r), QByteArray(R"({"id":"1","name":"Done"})"));
        const QByteArray type = R"("type":{"id":"1","name":"Blocks","inward":"is blocked by","outward":"blocks"})";
        const IssueLink onlyOut = decodeJson<IssueLink>(R"({"id":"9",)" + type + R"(,"outwardIssue":{"id":"2","key":"EX-2"}})");
        QVERIFY(!onlyOut.inwardIssue && onlyOut.outwardIssue);
        // A link with neither side still decodes; code that uses a link has to check both issues
        // before reading them.
        const IssueLink neither = decodeJson<IssueLink>(R"({"id":"9",)" + type + "}");
        QVERIFY(!neither.inwardIssue && !neither.outwardIssue);
        // The link type is stricter than the link itself: without its inward text the whole link
        // fails.
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<IssueLink>(QByteArray(R"({"id":"9","type":{"id":"1","name":"B","outward":"o"}})")));
        // Worklogs that differ only in their comment documents differ.
        const WorklogContainer a = decodeJson<WorklogContainer>(QByteArray(
            R"({"worklogs":[{"id":"1","comment":{"type":"doc","version":1,"content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}}]})"));
        WorklogContainer b = decodeJson<WorklogContainer>(QByteArray(
            R"({"worklogs":[{"id":"1","comment":{"type":"doc","version":1,"content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}}]})"));
        // The comment texts "a" and "b" are the sole difference, so equality has to reach down
        // into the document's text nodes.
        QVERIFY(a != b);
        // A worklog comment that is not a valid document fails the record.
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<WorklogContainer>(QByteArray(R"({"worklogs":[{"id":"1","comment":"text"}]})")));
    }
};

QTEST_GUILESS_MAIN(tst_JiraRecordRules)
#include "tst_JiraRecordRules.moc"
