#include "settings/BoardSettingsRules.h"
#include "settings/CardFieldCatalog.h"

#include <QLocale>
#include <QTest>

namespace {

JiraField field(const QString &id, const QString &name, const QString &type = QStringLiteral("string"),
                std::optional<QString> items = std::nullopt, std::optional<QString> custom = std::nullopt)
{
    JiraField f;
    f.id = id;
    f.name = name;
    JiraField::FieldSchema schema;
    schema.type = type;
    schema.items = items;
    schema.custom = custom;
    f.schema = schema;
    return f;
}

QStringList ids(const QList<JiraField> &fields)
{
    QStringList result;
    for (const JiraField &f : fields)
        result.append(f.id);
    return result;
}

} // namespace

// The pure rules of the settings tabs.
class tst_SettingsRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void orderedColumns_data()
    {
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no saved order") << QStringList{} << QStringList{"A", "B", "C"} << QStringList{"A", "B", "C"};
        QTest::newRow("saved names of another board skipped")
            << QStringList{"C", "X", "A"} << QStringList{"A", "B", "C"} << QStringList{"C", "A", "B"};
        QTest::newRow("case matters") << QStringList{"c"} << QStringList{"A", "C"} << QStringList{"A", "C"};
        QTest::newRow("nothing loaded") << QStringList{"A"} << QStringList{} << QStringList{};
    }
    void orderedColumns()
    {
        QFETCH(QStringList, saved);
        QFETCH(QStringList, available);
        QFETCH(QStringList, expected);
        QCOMPARE(BoardSettingsRules::orderedColumns(saved, available), expected);
    }

    void moveColumns_data()
    {
        QTest::addColumn<QStringList>("ordered");
        QTest::addColumn<QList<int>>("sources");
        QTest::addColumn<int>("destination");
        QTest::addColumn<QStringList>("expected");
        const QStringList cab{"C", "A", "B"};
        QTest::newRow("last to top") << cab << QList<int>{2} << 0 << QStringList{"B", "C", "A"};
        QTest::newRow("first to end") << cab << QList<int>{0} << 3 << QStringList{"A", "B", "C"};
        QTest::newRow("first below second") << cab << QList<int>{0} << 2 << QStringList{"A", "C", "B"};
        QTest::newRow("onto itself") << cab << QList<int>{1} << 1 << cab;
        QTest::newRow("just after itself") << cab << QList<int>{1} << 2 << cab;
        QTest::newRow("two rows keep their order") << QStringList{"A", "B", "C", "D"} << QList<int>{0, 2} << 4
                                                   << QStringList{"B", "D", "A", "C"};
        QTest::newRow("out of range ignored") << cab << QList<int>{7} << 0 << cab;
    }
    void moveColumns()
    {
        QFETCH(QStringList, ordered);
        QFETCH(QList<int>, sources);
        QFETCH(int, destination);
        QFETCH(QStringList, expected);
        QCOMPARE(BoardSettingsRules::moveColumns(ordered, sources, destination), expected);
    }

    void listHeight_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("height");
        for (const auto &[rows, height] : std::vector<std::pair<int, int>>{
                 {1, 80}, {2, 80}, {3, 88}, {10, 256}, {24, 592}, {25, 600}, {100, 600}})
            QTest::addRow("%d rows", rows) << rows << height;
    }
    void listHeight()
    {
        QFETCH(int, rows);
        QFETCH(int, height);
        QCOMPARE(BoardSettingsRules::listHeight(rows), height);
    }

    void presetTint_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QStringList>("tinted");
        QTest::newRow("1.0") << 1.0 << QStringList{"Default"};
        QTest::newRow("1.195") << 1.195 << QStringList{"Large"};
        QTest::newRow("1.21") << 1.21 << QStringList{};
        QTest::newRow("0.85") << 0.85 << QStringList{"Small"};
    }
    void presetTint()
    {
        QFETCH(double, scale);
        QFETCH(QStringList, tinted);
        QStringList actual;
        for (const auto &preset : BoardSettingsRules::fontSizePresets()) {
            if (BoardSettingsRules::isPresetActive(scale, preset.scale))
                actual.append(preset.label);
        }
        QCOMPARE(actual, tinted);
    }

    void schemaSummary_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("summary");
        QTest::newRow("versions") << "array" << "version" << QString() << "Version list";
        QTest::newRow("date and time") << "datetime" << QString() << QString() << "Date and time";
        QTest::newRow("plain number") << "number" << QString() << QString() << "Number";
        QTest::newRow("number field") << "number" << QString()
                                      << "com.atlassian.jira.plugin.system.customfieldtypes:float" << "Number";
        QTest::newRow("multiple choice") << "array" << "option"
                                         << "com.atlassian.jira.plugin.system.customfieldtypes:multiselect"
                                         << "Multiple choice";
        QTest::newRow("paragraph without colon") << "string" << QString() << "textarea" << "Paragraph";
        QTest::newRow("sprint") << "array" << "json" << "com.pyxis.greenhopper.jira:gh-sprint" << "Sprint";
        QTest::newRow("users of an app's own type")
            << "array" << "user" << "com.example.app:people" << "User list";
        QTest::newRow("empty custom") << "string" << QString() << "" << "Text";
        QTest::newRow("only colons") << "string" << QString() << ":::" << "Text";
        QTest::newRow("a type without words") << "sd-customerrequesttype" << QString() << QString()
                                              << "sd-customerrequesttype";
        QTest::newRow("a list of such") << "array" << "sd-approvals" << QString() << "List of sd-approvals";
    }
    void schemaSummary()
    {
        QFETCH(QString, type);
        QFETCH(QString, items);
        QFETCH(QString, custom);
        QFETCH(QString, summary);
        JiraField::FieldSchema schema;
        schema.type = type;
        if (!items.isNull())
            schema.items = items;
        if (!custom.isNull())
            schema.custom = custom;
        QCOMPARE(CardFieldCatalog::schemaSummary(schema), summary);
    }

    void candidatesAreFilteredAndSortedStably()
    {
        const QList<JiraField> fields{
            field("customfield_3", "beta"),
            field("customfield_1", "Alpha"),
            field("summary", "Summary"),                                  // standard card element
            field("customfield_4", "Attachments", "array", "attachment"), // unsupported items
            field("customfield_2", "alpha"),
            field("customfield_5", "Epic Name"),
        };
        const QList<JiraField> candidates = CardFieldCatalog::candidates(fields);
        QCOMPARE(ids(candidates), (QStringList{"customfield_1", "customfield_2", "customfield_3", "customfield_5"}));
    }

    void searchAndChosen()
    {
        const QList<JiraField> available{field("c1", "Epic Name"), field("c2", "Sprint"),
                                         field("customfield_10016", "Story point estimate")};
        // Case-insensitive on the name only; the id is never searched.
        QCOMPARE(ids(CardFieldCatalog::searchResults(available, {}, "EPIC")), QStringList{"c1"});
        QCOMPARE(ids(CardFieldCatalog::searchResults(available, {}, "customfield_10016")), QStringList{});
        QCOMPARE(ids(CardFieldCatalog::searchResults(available, {"c2"}, "  ")),
                 (QStringList{"c1", "customfield_10016"}));
        // Card order, duplicates kept, ids without a field skipped.
        QCOMPARE(ids(CardFieldCatalog::chosenFields(available, {"c2", "gone", "c1", "c2"})),
                 (QStringList{"c2", "c1", "c2"}));
        QCOMPARE(CardFieldCatalog::withField({"a", "b", "a"}, "a", false), QStringList{"b"});
        QCOMPARE(CardFieldCatalog::withField({"a"}, "a", true), QStringList{"a"});
        QCOMPARE(CardFieldCatalog::withField({"a"}, "b", true), (QStringList{"a", "b"}));
    }
};

QTEST_GUILESS_MAIN(tst_SettingsRules)
#include "tst_SettingsRules.moc"
