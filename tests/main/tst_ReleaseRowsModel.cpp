/*
 * Moves ReleaseRowsModel from one list of rows to another and checks that the difference is
 * announced in small steps, with a reset only where a key repeats. Each data row holds two compact
 * specs that are turned into rows. The model is filled with the first, persistent indexes and
 * signal spies are attached, and then the second is set. What they recorded is compared with an
 * answer worked out from the two lists alone.
 */
#include "main/ReleaseRowsModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

namespace {

using Row = ReleaseRowsModel::Row;

// "#G" a header of group G, "A" the issue A, "A*" the issue A with another summary.
QList<Row> rowsFromSpec(const QStringList &spec)
{
    QList<Row> rows;
    // Taken by value, because the markers are cut off the item before it becomes the key.
    for (QString item : spec) {
        Row row;
        row.header = item.startsWith(u'#');
        if (row.header)
            item.remove(0, 1);
        const bool changed = item.endsWith(u'*');
        if (changed)
            item.chop(1);
        row.key = item;
        // Only the name carries the change, so "B" and "B*" give rows with the same key but
        // different names.
        row.name = (changed ? QStringLiteral("Changed ") : QStringLiteral("Summary of ")) + item;
        rows.append(row);
    }
    return rows;
}

} // namespace

class ReleaseRowsModelTest : public QObject
{
    Q_OBJECT

private slots:
    void newRowsKeepTheRowsThatStay_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("reset");
        QTest::newRow("status groups become columns")
            << QStringList{"#s1", "A", "B", "#s3", "C"} << QStringList{"#c1", "A", "B", "#offboard", "C"} << false;
        QTest::newRow("groups swap") << QStringList{"#x", "A", "B", "#y", "C", "D", "E"}
                                     << QStringList{"#y", "C", "D", "E", "#x", "A", "B"} << false;
        QTest::newRow("reversed") << QStringList{"A", "B", "C", "D"} << QStringList{"D", "C", "B", "A"} << false;
        QTest::newRow("one changes, one leaves, one arrives")
            << QStringList{"#x", "A", "B", "C"} << QStringList{"#x", "D", "A", "B*"} << false;
        // A row is identified by its header flag and key together: both rows stay here and trade
        // places, although their keys are equal.
        QTest::newRow("a header and an issue share a key") << QStringList{"#A", "A"} << QStringList{"A", "#A"} << false;
        QTest::newRow("from none") << QStringList{} << QStringList{"#x", "A"} << false;
        QTest::newRow("to none") << QStringList{"#x", "A"} << QStringList{} << false;
        QTest::newRow("equal") << QStringList{"#x", "A"} << QStringList{"#x", "A"} << false;
        // With A listed twice, flag and key no longer point to a single row, so a reset is
        // expected.
        QTest::newRow("a key twice") << QStringList{"#x", "A"} << QStringList{"#x", "A", "A"} << true;
    }

    void newRowsKeepTheRowsThatStay()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, reset);
        const QList<Row> from = rowsFromSpec(before);
        const QList<Row> to = rowsFromSpec(after);

        ReleaseRowsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(from);
        QList<QPersistentModelIndex> held;
        for (int i = 0; i < model.rowCount(); ++i)
            held.append(QPersistentModelIndex(model.index(i)));
        // The spies start after the first fill, so they count only what the second setRows emits.
        QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        model.setRows(to);

        QCOMPARE(model.rows(), to);
        QCOMPARE(resets.size(), reset ? 1 : 0);
        if (reset)
            return;
        // A kept row's index follows it; a row that left has none; only rows
        // whose data differs are announced as changed.
        QSet<int> changedRows;
        // One signal can cover a range, so it is unrolled into single rows. The numbers are those
        // at emission and must match the final positions: B* ends at row 3, having started at 2,
        // so 3 must be announced.
        for (const QList<QVariant> &signal : std::as_const(changes))
            for (int row = signal.at(0).toModelIndex().row(); row <= signal.at(1).toModelIndex().row(); ++row)
                changedRows.insert(row);
        QSet<int> expectedChanges;
        for (qsizetype i = 0; i < from.size(); ++i) {
            const Row &old = from.at(i);
            const auto stays = std::find_if(to.cbegin(), to.cend(), [&old](const Row &row) {
                return row.header == old.header && row.key == old.key;
            });
            if (stays == to.cend()) {
                QVERIFY2(!held.at(i).isValid(), qPrintable(old.key));
                continue;
            }
            // When the groups swap, A goes from row 1 to row 5, behind #y, C, D, E and #x.
            QCOMPARE(held.at(i).row(), int(stays - to.cbegin()));
            if (*stays != old)
                expectedChanges.insert(held.at(i).row());
        }
        QCOMPARE(changedRows, expectedChanges);
    }
};

QTEST_GUILESS_MAIN(ReleaseRowsModelTest)
#include "tst_ReleaseRowsModel.moc"
