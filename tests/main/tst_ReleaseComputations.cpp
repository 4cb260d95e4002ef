/*
 * Data-driven Qt tests for the release calculations: updating a release's issue list, grouping
 * issues by status or board column, counting progress, wording due dates, labelling versions and
 * filtering them. Qt Test runs a slot named after a test with the suffix _data first to build a
 * table, then calls the test once per row, where QFETCH reads the columns by name. Rows therefore
 * have to stream their values in the order and with the types given to addColumn. Grouping results
 * are flattened to one string, so a single comparison covers group order, names and membership.
 */
#include "main/MainTestFakes.h"
#include "core/TextCatalogue.h"
#include "main/ReleaseComputations.h"

#include <QTest>

using namespace ReleaseComputations;

namespace {

// "id name: KEY KEY | id name: KEY"
QString describe(const QList<ReleaseIssueGroup> &groups)
{
    // Group order and issue order both survive into the string, so a wrong sort fails the
    // comparison just as a missing issue does. No groups gives an empty string, which the "empty"
    // row expects.
    QStringList parts;
    for (const ReleaseIssueGroup &group : groups)
        parts.append(group.id + QLatin1Char(' ') + group.name + QStringLiteral(": ") + keysOf(group.issues).join(QLatin1Char(' ')));
    return parts.join(QStringLiteral(" | "));
}

BoardColumn column(const QString &name, const QStringList &statusIds)
{
    // The name fills the first two fields, which is why expected strings show it twice, as in
    // "column:To Do To Do".
    return {name, name, statusIds, {}, std::nullopt, std::nullopt};
}

JiraIssue withStatus(const QString &key, const QString &statusId, const QString &name, const QString &category)
{
    // The name is set afterwards through the status, which is dereferenced unchecked, so the issue
    // must have one. Issues without a status are built with makeIssue directly.
    JiraIssue issue = makeIssue(IssueSpec{key, statusId, QString(), category});
    issue.mutableFields().status->name = name;
    return issue;
}

} // namespace

class ReleaseComputationsTest : public QObject
{
    Q_OBJECT

private slots:
    void applyIssueUpdate_data()
    {
        // The optional separates "versions unknown" (no value) from "known to have none" (an empty
        // list), and the rows below expect different results for the two.
        QTest::addColumn<QString>("updatedKey");
        QTest::addColumn<std::optional<QStringList>>("fixVersions");
        QTest::addColumn<QStringList>("expectedKeys");
        QTest::addColumn<bool>("replaced"); // the entry now holds the updated copy

        using Versions = std::optional<QStringList>;
        // The release under test has id "100", passed in by the test body. Version "7" stands for
        // some other release.
        QTest::newRow("listed, still carries the version") << "B" << Versions(QStringList{"7", "100"})
                                                           << QStringList{"A", "B", "C"} << true;
        // Unknown versions are no proof that the issue left the release, so B stays in place and
        // takes the new contents.
        QTest::newRow("listed, fix versions unknown") << "B" << Versions() << QStringList{"A", "B", "C"} << true;
        QTest::newRow("listed, version taken away") << "B" << Versions(QStringList{"7"}) << QStringList{"A", "C"}
                                                    << false;
        QTest::newRow("listed, no versions left") << "B" << Versions(QStringList{}) << QStringList{"A", "C"} << false;
        QTest::newRow("new, carries the version") << "D" << Versions(QStringList{"100"})
                                                  << QStringList{"A", "B", "C", "D"} << true;
        // The mirror case: unknown versions are no proof of membership either, so an issue not yet
        // listed is not added.
        QTest::newRow("new, fix versions unknown") << "D" << Versions() << QStringList{"A", "B", "C"} << false;
        QTest::newRow("new, other version") << "D" << Versions(QStringList{"7"}) << QStringList{"A", "B", "C"}
                                            << false;
    }

    void applyIssueUpdate()
    {
        QFETCH(QString, updatedKey);
        QFETCH(std::optional<QStringList>, fixVersions);
        QFETCH(QStringList, expectedKeys);
        QFETCH(bool, replaced);

        const QList<JiraIssue> list{makeReleaseIssue("A", "1", "new"), makeReleaseIssue("B", "1", "new"),
                                    makeReleaseIssue("C", "1", "new")};
        JiraIssue updated = makeReleaseIssue(updatedKey, "3", "done", fixVersions);
        updated.mutableFields().summary = QStringLiteral("Edited");

        // The qualified name is required: inside this class the bare name would find the test slot
        // of the same name.
        const QList<JiraIssue> result = ReleaseComputations::applyIssueUpdate(updated, list, QStringLiteral("100"));
        QCOMPARE(keysOf(result), expectedKeys);
        const auto entry = std::find_if(result.cbegin(), result.cend(),
                                        [&](const JiraIssue &i) { return i.key() == updatedKey; });
        // A missing entry makes the left side false, so rows where the issue was removed or never
        // added expect false here. The edited summary tells the updated copy from the old one.
        QCOMPARE(entry != result.cend() && entry->fields().summary == QStringLiteral("Edited"), replaced);
    }

    void groupByStatus_data()
    {
        QTest::addColumn<QList<JiraIssue>>("issues");
        QTest::addColumn<QString>("groups");

        // The input runs in the reverse of the expected order, so groups left in input order would
        // fail.
        QTest::newRow("categories ordered to do, in progress, done")
            << QList<JiraIssue>{withStatus("A", "3", "Done", "done"), withStatus("B", "2", "In Progress", "indeterminate"),
                                withStatus("C", "1", "To Do", "new")}
            << "status:1 To Do: C | status:2 In Progress: B | status:3 Done: A";
        // Status 9 has an unrecognised category and ranks level with "new". B comes before C in
        // the input, so group 9 precedes group 1, and D joins B's group although C lies between
        // them.
        QTest::newRow("unknown category sorts with new, first seen first")
            << QList<JiraIssue>{withStatus("A", "2", "Doing", "indeterminate"), withStatus("B", "9", "Odd", "undefined"),
                                withStatus("C", "1", "To Do", "new"), withStatus("D", "9", "Odd", "undefined")}
            << "status:9 Odd: B D | status:1 To Do: C | status:2 Doing: A";
        // An issue without a status still gets a group, with the bare id "status:" and a fallback
        // name, and it ranks among the to-do groups.
        QTest::newRow("no status") << QList<JiraIssue>{makeIssue(IssueSpec{"A", QString()}),
                                                       withStatus("B", "1", "To Do", "new")}
                                   << "status: No status: A | status:1 To Do: B";
        QTest::newRow("empty") << QList<JiraIssue>{} << "";
    }

    void groupByStatus()
    {
        QFETCH(QList<JiraIssue>, issues);
        QFETCH(QString, groups);
        QCOMPARE(describe(ReleaseComputations::groupByStatus(issues)), groups);
    }

    void groupByColumn_data()
    {
        QTest::addColumn<QList<BoardColumn>>("columns");
        QTest::addColumn<QString>("groups");

        QTest::newRow("by column, then off the board")
            << QList<BoardColumn>{column("To Do", {"1"}), column("Doing", {"2"}), column("Done", {"3"})}
            << "column:To Do To Do: A D | column:Doing Doing: B | offboard Not on this board: C E";
        // Status 1 is in both columns, so A and D go to Doing. To Do is then left without issues
        // and yields no group. Within Doing the issues keep their input order, A B D, not the
        // order of the column's status ids.
        QTest::newRow("a status in two columns goes to the first")
            << QList<BoardColumn>{column("Doing", {"2", "1"}), column("To Do", {"1"}), column("Done", {"3", "9"})}
            << "column:Doing Doing: A B D | column:Done Done: C | offboard Not on this board: E";
        QTest::newRow("every issue on the board: no off-board group")
            << QList<BoardColumn>{column("All", {"1", "2", "9", ""}), column("Empty", {"5"})}
            << "column:All All: A B C D E";
        // Without columns the result is that of grouping by status: the to-do groups 1, 9 and no
        // status in order of first appearance, then 2, which is in progress.
        QTest::newRow("no columns: by status")
            << QList<BoardColumn>{}
            << "status:1 Status 1: A D | status:9 Status 9: C | status: No status: E | status:2 Status 2: B";
    }

    void groupByColumn()
    {
        QFETCH(QList<BoardColumn>, columns);
        QFETCH(QString, groups);
        // The same five issues serve each row: A and D share status 1, and E has no status.
        const QList<JiraIssue> issues{makeIssue(IssueSpec{"A", "1", QString(), "new"}),
                                      makeIssue(IssueSpec{"B", "2", QString(), "indeterminate"}),
                                      makeIssue(IssueSpec{"C", "9", QString(), "new"}),
                                      makeIssue(IssueSpec{"D", "1", QString(), "new"}),
                                      makeIssue(IssueSpec{"E", QString()})};
        QCOMPARE(describe(ReleaseComputations::groupByColumn(issues, columns)), groups);
    }

    void progress_data()
    {
        QTest::addColumn<QList<JiraIssue>>("issues");
        QTest::addColumn<int>("toDo");
        QTest::addColumn<int>("inProgress");
        QTest::addColumn<int>("done");

        // C is new, D has an unrecognised category and E has no status, so these three count as to
        // do, beside one in progress and one done.
        QTest::newRow("every kind of status")
            << QList<JiraIssue>{makeIssue(IssueSpec{"A", "1", QString(), "done"}),
                                makeIssue(IssueSpec{"B", "2", QString(), "indeterminate"}),
                                makeIssue(IssueSpec{"C", "3", QString(), "new"}),
                                makeIssue(IssueSpec{"D", "4", QString(), "undefined"}), makeIssue(IssueSpec{"E", QString()})}
            << 3 << 1 << 1;
        // "Done" with a capital is not the key "done", so the issue falls back to to do.
        QTest::newRow("category keys compared exactly")
            << QList<JiraIssue>{makeIssue(IssueSpec{"A", "1", QString(), "Done"})} << 1 << 0 << 0;
        QTest::newRow("none") << QList<JiraIssue>{} << 0 << 0 << 0;
    }

    void progress()
    {
        QFETCH(QList<JiraIssue>, issues);
        QFETCH(int, toDo);
        QFETCH(int, inProgress);
        QFETCH(int, done);
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into further macro arguments.
        QCOMPARE(ReleaseComputations::progress(issues), (ReleaseProgress{toDo, inProgress, done}));
    }

    void dueDescription_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<std::optional<QString>>("releaseDate");
        QTest::addColumn<QString>("text"); // "" for none
        QTest::addColumn<bool>("overdue");

        const QTimeZone zone("Europe/Berlin");
        const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0), zone);
        using Date = std::optional<QString>;
        // The optional has to be spelled out, because a bare string literal would be stored as a
        // QString and not match the column type.
        QTest::newRow("3 days ago") << noon << Date("2026-03-07") << "overdue by 3 days" << true;
        QTest::newRow("yesterday") << noon << Date("2026-03-09") << "overdue by 1 day" << true;
        QTest::newRow("today") << noon << Date("2026-03-10") << "due today" << false;
        QTest::newRow("tomorrow") << noon << Date("2026-03-11") << "due tomorrow" << false;
        QTest::newRow("in 2 days") << noon << Date("2026-03-12") << "due in 2 days" << false;
        QTest::newRow("in 7 days") << noon << Date("2026-03-17") << "due in 7 days" << false;
        // Seven days ahead is the last distance given as a count; from eight on the text shows the
        // date in the locale's format.
        QTest::newRow("in 8 days") << noon << Date("2026-03-18") << "due Mar 18" << false;
        // Calendar days count, not elapsed hours: one minute before midnight, the next day is
        // still "tomorrow".
        QTest::newRow("23:59 the day before") << QDateTime(QDate(2026, 3, 9), QTime(23, 59), zone)
                                              << Date("2026-03-10") << "due tomorrow" << false;
        QTest::newRow("just after midnight") << QDateTime(QDate(2026, 3, 10), QTime(0, 1), zone)
                                             << Date("2026-03-10") << "due today" << false;
        // The day is the one in the given zone, not in UTC.
        QTest::newRow("zone decides the day") << QDateTime(QDate(2026, 3, 9), QTime(23, 30), QTimeZone::utc())
                                              << Date("2026-03-10") << "due today" << false;
        // A date that does not exist or is not written as yyyy-MM-dd with two-digit parts gives no
        // description at all, the same as no date.
        QTest::newRow("February 30th") << noon << Date("2026-02-30") << "" << false;
        QTest::newRow("not a date") << noon << Date("soon") << "" << false;
        QTest::newRow("one-digit month") << noon << Date("2026-3-10") << "" << false;
        QTest::newRow("no date") << noon << Date() << "" << false;
    }

    void dueDescription()
    {
        QFETCH(QDateTime, now);
        QFETCH(std::optional<QString>, releaseDate);
        QFETCH(QString, text);
        QFETCH(bool, overdue);

        // The English catalogue gives "day" its singular and plural, as in the app.
        const TextCatalogue catalogue;
        QVERIFY(catalogue.isInstalled());
        const auto due = ReleaseComputations::dueDescription(releaseDate, now, QTimeZone("Europe/Berlin"),
                                                             QLocale(QLocale::English, QLocale::UnitedStates));
        // Empty text in a row means no result is expected; the row's overdue value is then not
        // compared.
        QCOMPARE(due.has_value(), !text.isEmpty());
        if (due) {
            QCOMPARE(due->text, text);
            QCOMPARE(due->overdue, overdue);
        }
    }

    void versionLabel_data()
    {
        QTest::addColumn<std::optional<QString>>("releaseDate");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("label");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // The escape is a middle dot between name and date. The locale decides the order of day
        // and month, as the next row shows.
        QTest::newRow("dated") << std::optional<QString>("2026-03-14") << us << QStringLiteral("v2.0 \u00B7 Mar 14");
        QTest::newRow("day first locale") << std::optional<QString>("2026-03-14")
                                          << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                          << QStringLiteral("v2.0 \u00B7 14 Mar");
        QTest::newRow("no date") << std::optional<QString>() << us << QStringLiteral("v2.0");
        // Month 13 cannot be parsed, so the label falls back to the bare name, as it does without
        // a date.
        QTest::newRow("unparsable date") << std::optional<QString>("2026-13-01") << us << QStringLiteral("v2.0");
    }

    void versionLabel()
    {
        QFETCH(std::optional<QString>, releaseDate);
        QFETCH(QLocale, locale);
        QFETCH(QString, label);
        QCOMPARE(ReleaseComputations::versionLabel(makeVersion("1", "v2.0", {}, {}, releaseDate), locale), label);
    }

    void activeVersionsKeepsOnlyUnreleasedUnarchived()
    {
        // Versions 1 and 3 each have a different flag set, and either one is enough to drop them.
        // Version 2 leaves the flags out and 4 passes false; both stay, in input order.
        const QList<JiraFixVersion> versions{makeVersion("1", "a", true), makeVersion("2", "b"),
                                             makeVersion("3", "c", false, true), makeVersion("4", "d", false, false)};
        QStringList ids;
        for (const JiraFixVersion &v : ReleaseComputations::activeVersions(versions))
            ids.append(v.id);
        QCOMPARE(ids, (QStringList{"2", "4"}));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(ReleaseComputationsTest)
#include "tst_ReleaseComputations.moc"
