#include "create/CreateFieldRules.h"
#include "create/CreateFormState.h"
#include "create/CreateTestSupport.h"

#include <QJsonDocument>
#include <QtTest>

using namespace CreateTest;

class tst_CreateFieldModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void controlForField_data()
    {
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("control");
        const QByteArray options = R"("allowedValues":[{"id":"1","value":"A"}])";
        QTest::newRow("id parent") << "parent" << QByteArray(R"({"name":"Parent","required":false,"schema":{"type":"string"}})") << "parent";
        QTest::newRow("system parent") << "customfield_1" << QByteArray(R"({"name":"P","required":false,"schema":{"type":"issuelink","system":"parent"}})") << "parent";
        QTest::newRow("epic link") << "customfield_10014" << QByteArray(R"({"name":"Epic Link","required":false,"schema":{"type":"any","custom":"com.pyxis.greenhopper.jira:gh-epic-link"}})") << "parent";
        QTest::newRow("no schema, options") << "x" << QByteArray(R"({"name":"X","required":false,)" + options + "}") << "singleSelect";
        QTest::newRow("no schema, empty options") << "x" << QByteArray(R"({"name":"X","required":false,"allowedValues":[]})") << "unsupported";
        QTest::newRow("no schema, no options") << "x" << QByteArray(R"({"name":"X","required":false})") << "unsupported";
        QTest::newRow("string with options") << "x" << QByteArray(R"({"name":"X","required":false,"schema":{"type":"string"},)" + options + "}") << "text";
        QTest::newRow("one-line text field") << "customfield_10037" << QByteArray(R"({"name":"Ref","required":false,"schema":{"type":"string","custom":"com.atlassian.jira.plugin.system.customfieldtypes:textfield","customId":10037}})") << "text";
        QTest::newRow("paragraph field") << "customfield_10035" << QByteArray(R"({"name":"Release notes","required":false,"schema":{"type":"string","custom":"com.atlassian.jira.plugin.system.customfieldtypes:textarea","customId":10035}})") << "textArea";
        QTest::newRow("environment") << "environment" << QByteArray(R"({"name":"Environment","required":false,"schema":{"type":"string","system":"environment"}})") << "textArea";
        QTest::newRow("number") << "x" << QByteArray(R"({"name":"X","required":false,"schema":{"type":"number"}})") << "number";
        QTest::newRow("date") << "x" << QByteArray(R"({"name":"X","required":false,"schema":{"type":"date"}})") << "date";
        QTest::newRow("datetime") << "x" << QByteArray(R"({"name":"X","required":false,"schema":{"type":"datetime"}})") << "date";
        QTest::newRow("user") << "x" << QByteArray(R"({"name":"X","required":false,"schema":{"type":"user"}})") << "user";
        QTest::newRow("array of string with options") << "x" << QByteArray(R"({"name":"X","required":false,"schema":{"type":"array","items":"string"},)" + options + "}") << "labelsLike";
        QTest::newRow("array of option") << "x" << QByteArray(R"({"name":"X","required":false,"schema":{"type":"array","items":"option"},)" + options + "}") << "multiSelect";
        QTest::newRow("array of option, no options") << "x" << QByteArray(R"({"name":"X","required":false,"schema":{"type":"array","items":"option"}})") << "unsupported";
        QTest::newRow("array without items") << "x" << QByteArray(R"({"name":"X","required":false,"schema":{"type":"array"},)" + options + "}") << "multiSelect";
        QTest::newRow("option") << "x" << QByteArray(R"({"name":"X","required":false,"schema":{"type":"option"},)" + options + "}") << "singleSelect";
        QTest::newRow("option, no options") << "x" << QByteArray(R"({"name":"X","required":false,"schema":{"type":"option"}})") << "unsupported";
        QTest::newRow("unknown type") << "x" << QByteArray(R"({"name":"X","required":false,"schema":{"type":"team"},)" + options + "}") << "singleSelect";
        QTest::newRow("case-sensitive") << "Parent" << QByteArray(R"({"name":"X","required":false,"schema":{"type":"String"}})") << "unsupported";
    }

    void controlForField()
    {
        QFETCH(QString, fieldId);
        QFETCH(QByteArray, field);
        QFETCH(QString, control);
        const auto decoded = decodeJson<CreateMetaField>(field);
        QCOMPARE(createFieldControlName(CreateFieldRules::controlForField(fieldId, decoded)), control);
    }

    void rowsOrderAndLeaveOutCoreFields()
    {
        const auto m = meta(R"([
            {"fieldId":"customfield_2","name":"Zeta","required":false,"schema":{"type":"string"}},
            {"fieldId":"summary","name":"Summary","required":true,"schema":{"type":"string"}},
            {"fieldId":"reporter","name":"Reporter","required":true,"schema":{"type":"user"}},
            {"fieldId":"customfield_1","name":"alpha","required":true,"schema":{"type":"number"}},
            {"fieldId":"customfield_10014","name":"Epic Link","required":false,"schema":{"type":"any","custom":"com.pyxis.greenhopper.jira:gh-epic-link"}},
            {"fieldId":"labels","name":"Labels","required":true,"schema":{"type":"array","items":"string"}},
            {"fieldId":"priority","name":"Priority","required":true,"schema":{"type":"priority"}},
            {"fieldId":"parent","name":"Parent","required":false,"schema":{"type":"issuelink"}},
            {"fieldId":"customfield_3","name":"Beta","required":false,"schema":{"type":"option"}}
        ])");
        const auto rows = CreateFieldRules::additionalFields(m);
        QStringList ids;
        for (const CreateFieldInfo &row : rows)
            ids.append(row.id);
        QCOMPARE(ids, (QStringList{"customfield_10014", "parent", "reporter", "customfield_1", "customfield_3", "customfield_2"}));
        QCOMPARE(rows.at(3), (CreateFieldInfo{"customfield_1", "alpha", true, CreateFieldControl::Number}));
        QCOMPARE(rows.at(4).control, CreateFieldControl::Unsupported);
        QCOMPARE(CreateFieldRules::epicLinkFieldId(m), std::optional<QString>("customfield_10014"));
        QCOMPARE(CreateFieldRules::epicLinkFieldId(std::nullopt), std::nullopt);
        QVERIFY(CreateFieldRules::additionalFields(std::nullopt).isEmpty());
        QVERIFY(CreateFieldRules::allowedValues(m, "nothing").isEmpty());
        QVERIFY(!CreateFieldRules::isRequired(m, "nothing"));
        QVERIFY(CreateFieldRules::isRequired(m, "labels"));
    }

    void hasValueOfExtraEntries_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("expected");
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("empty string") << QByteArray(R"("")") << false;
        QTest::newRow("space") << QByteArray(R"(" ")") << true;
        QTest::newRow("empty array") << QByteArray("[]") << false;
        QTest::newRow("array") << QByteArray(R"(["a"])") << true;
        QTest::newRow("false") << QByteArray("false") << true;
        QTest::newRow("zero") << QByteArray("0") << true;
        QTest::newRow("double") << QByteArray("0.5") << true;
        QTest::newRow("empty object") << QByteArray("{}") << true;
    }

    void hasValueOfExtraEntries()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, expected);
        CreateFormState form;
        form.additionalFieldValues.insert("customfield_1", json(entry));
        QCOMPARE(form.hasValue("customfield_1"), expected);
        QVERIFY(!form.hasValue("customfield_2"));
    }

    void hasValueOfFixedRows()
    {
        CreateFormState form;
        form.createMeta = meta(R"([{"fieldId":"customfield_10014","name":"Epic Link","required":false,
                                    "schema":{"type":"any","custom":"com.pyxis.greenhopper.jira:gh-epic-link"}}])");
        const QStringList ids{"description", "priority", "assignee", "labels", "fixVersions", "components",
                              "duedate", "parent", "customfield_10014"};
        for (const QString &id : ids)
            QVERIFY2(!form.hasValue(id), qPrintable(id));
        form.description = ADFDocument();
        QVERIFY(!form.hasValue("description"));
        form.description = ADFDocument::fromPlainText("x");
        form.selectedPriority = option("3");
        form.selectedAssignee = user("a1", "Ann");
        form.labels = {"x"};
        form.selectedFixVersions = {option("10")};
        form.selectedComponents = {option("11")};
        form.dueDate = QDate(2026, 1, 2);
        form.selectedParent = issue("HBR-1", "Epic");
        for (const QString &id : ids)
            QVERIFY2(form.hasValue(id), qPrintable(id));
        // Fixed rows do not look at additionalFieldValues.
        CreateFormState other;
        other.additionalFieldValues.insert("priority", json(R"({"id":"1"})"));
        QVERIFY(!other.hasValue("priority"));
    }

    void accessorsStoreOneShape()
    {
        CreateFormState form;
        form.createMeta = meta(R"([{"fieldId":"cf","name":"C","required":false,"schema":{"type":"option"},
                                    "allowedValues":[{"id":"1","value":"One"},{"id":2,"name":"Two"},{"id":"3"}]}])");
        const QString id = "cf";
        const auto stored = [&] { return compact(form.additionalFieldValues.value(id)); };

        form.setTextValue(" ", id);
        QCOMPARE(stored(), QByteArray(R"([" "])"));
        QVERIFY(form.hasValue(id));
        form.setTextValue("", id);
        QVERIFY(!form.additionalFieldValues.contains(id));

        form.setNumberValue(5, id);
        QVERIFY(form.additionalFieldValues.value(id).isDouble());
        QCOMPARE(form.numberValue(id), std::optional<double>(5));
        form.additionalFieldValues.insert(id, 5); // an integer default
        QCOMPARE(form.numberValue(id), std::optional<double>(5));
        QCOMPARE(form.textValue(id), QString()); // another shape reads as nothing
        form.setNumberValue(std::nullopt, id);
        QVERIFY(!form.additionalFieldValues.contains(id));

        form.setDateValue(QDate(2025, 12, 31), id);
        QCOMPARE(stored(), QByteArray(R"(["2025-12-31"])"));
        QCOMPARE(form.dateValue(id), std::optional<QDate>(QDate(2025, 12, 31)));
        form.additionalFieldValues.insert(id, "31.12.2025");
        QCOMPARE(form.dateValue(id), std::nullopt);

        const auto allowed = CreateFieldRules::allowedValues(form.createMeta, id);
        form.setSelectedOption(allowed.at(1), id);
        QCOMPARE(stored(), QByteArray(R"({"id":"2"})"));
        QCOMPARE(form.selectedOption(id), std::optional<AllowedValue>(allowed.at(1)));
        form.additionalFieldValues.insert(id, json(R"({"id":"99"})"));
        QCOMPARE(form.selectedOption(id), std::nullopt); // not offered: no selection, still stored
        QVERIFY(form.hasValue(id));

        form.setSelectedOptions({allowed.at(2), allowed.at(0)}, id);
        QCOMPARE(stored(), QByteArray(R"([{"id":"3"},{"id":"1"}])"));
        form.additionalFieldValues.insert(id, json(R"([{"id":"99"},"x",{"id":"1"}])"));
        QCOMPARE(form.selectedOptions(id), (QList<AllowedValue>{allowed.at(0)}));
        form.setSelectedOptions({}, id);
        QVERIFY(!form.additionalFieldValues.contains(id));

        form.setLabelValues({"b", "a"}, id);
        QCOMPARE(stored(), QByteArray(R"(["b","a"])"));
        form.additionalFieldValues.insert(id, json(R"(["x",1,"y"])"));
        QCOMPARE(form.labelValues(id), (QStringList{"x", "y"}));
        form.setLabelValues({}, id);
        QVERIFY(!form.additionalFieldValues.contains(id));

        form.setUserValue(user("acc-1", "Ann"), id);
        QCOMPARE(stored(), QByteArray(R"({"accountId":"acc-1"})"));
        QCOMPARE(form.userValue(id)->displayName, QString("Ann"));
        form.setUserValue(std::nullopt, id);
        QVERIFY(!form.additionalFieldValues.contains(id));
        QVERIFY(!form.userFieldSelections.contains(id));
    }

    // A paragraph field holds the document the site takes, a line a
    // paragraph, and reads back exactly the text typed.
    void paragraphTextRoundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("one line") << "Fixes a crash"
                                  << QByteArray(R"({"content":[{"content":[{"text":"Fixes a crash","type":"text"}],"type":"paragraph"}],"type":"doc","version":1})");
        QTest::newRow("two lines and an empty one")
            << "First\n\nThird"
            << QByteArray(R"({"content":[{"content":[{"text":"First","type":"text"}],"type":"paragraph"},{"type":"paragraph"},{"content":[{"text":"Third","type":"text"}],"type":"paragraph"}],"type":"doc","version":1})");
        QTest::newRow("a line break at the end")
            << "Done\n"
            << QByteArray(R"({"content":[{"content":[{"text":"Done","type":"text"}],"type":"paragraph"},{"type":"paragraph"}],"type":"doc","version":1})");
        QTest::newRow("spaces kept") << "  "
                                     << QByteArray(R"({"content":[{"content":[{"text":"  ","type":"text"}],"type":"paragraph"}],"type":"doc","version":1})");
    }
    void paragraphTextRoundTrips()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        CreateFormState form;
        form.setDocumentText(text, "customfield_10035");
        QCOMPARE(compact(form.additionalFieldValues.value("customfield_10035")), stored);
        QCOMPARE(form.documentText("customfield_10035"), text);
        QVERIFY(form.hasValue("customfield_10035"));
        form.setDocumentText("", "customfield_10035");
        QVERIFY(!form.additionalFieldValues.contains("customfield_10035"));
        QVERIFY(!form.hasValue("customfield_10035"));
    }

    // What a paragraph field came with (a default from the site, a form kept
    // from an earlier session) shows as its text.
    void paragraphDefaultsReadAsText()
    {
        CreateFormState form;
        form.additionalFieldValues.insert("f", json(R"({"version":1,"type":"doc","content":[
            {"type":"paragraph","content":[{"type":"text","text":"Known "},{"type":"text","text":"issue","marks":[{"type":"strong"}]}]},
            {"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"one"}]}]}]}]})"));
        QCOMPARE(form.documentText("f"), QString("Known issue\none"));
        form.additionalFieldValues.insert("f", "plain text");
        QCOMPARE(form.documentText("f"), QString("plain text"));
        form.additionalFieldValues.insert("f", json(R"({"type":"doc","content":"not a list"})"));
        QCOMPARE(form.documentText("f"), QString());
    }

    void jsonValueKeepsKinds()
    {
        const QJsonDocument document = QJsonDocument::fromJson(
            R"({"s":"t","i":3,"d":2.5,"b":true,"n":null,"a":[1,2.5,[]],"o":{"x":{}},"big":1e19})");
        const AnyCodableValue value = CreateFieldRules::jsonValue(document.object());
        QVERIFY(value.isObject());
        QCOMPARE(value["s"]->toString(), QString("t"));
        QVERIFY(value["i"]->isInt());
        QVERIFY(value["d"]->isDouble());
        QVERIFY(value["b"]->isBool());
        QVERIFY(value["n"]->isNull());
        QCOMPARE(*value["a"], AnyCodableValue::array({1, 2.5, AnyCodableValue(QList<AnyCodableValue>())}));
        QVERIFY(value["o"]->member("x")->isObject());
        QVERIFY(value["big"]->isDouble());
    }
};

QTEST_GUILESS_MAIN(tst_CreateFieldModel)
#include "tst_CreateFieldModel.moc"
