// Value types and algorithms of the board that need no services: filter
// state, move error texts, column order, lane rank plans, the restore after a
// failed rank, and the row diff that drives the column list models.
#include "board/BoardColumnOrder.h"
#include "board/BoardRankPlan.h"
#include "board/BoardRowDiff.h"
#include "board/FilterState.h"
#include "board/MoveIssueError.h"

#include <QtTest>

namespace {

// Tests the board's value types and list algorithms by calling them directly, with no services or
// event loop behind them. Most cases are tables: a slot ending in _data fills the rows, and the
// slot of the same name runs once per row and compares the result. The row diff needs more
// support, so short text specs are turned into Row lists, a recording sink turns the emitted
// operations into text, and both the final list and that text are checked. A seeded random run
// then covers mixtures the table does not list.
struct Row
{
    // Identity of the row: the diff matches old and new rows by this value alone, so it must be
    // unique within a list.
    QString key;
    // Stands for the row's content. Two rows with the same key but different versions are the same
    // row, changed.
    int version = 0;
};

// Applies the operations a sink sees to a copy of the old list, so a test can
// check that replaying them gives the new list, and counts them.
struct RecordingSink
{
    QList<Row> *rows = nullptr;
    // One entry per operation, in the order emitted. Ranges include both ends, so "-0..1" is the
    // removal of two rows.
    QStringList log;
    void beginRemove(int first, int last) { log << QStringLiteral("-%1..%2").arg(first).arg(last); }
    // The begin call already carries the range, so the end adds nothing to the log.
    void endRemove() {}
    void beginInsert(int first, int last) { log << QStringLiteral("+%1..%2").arg(first).arg(last); }
    void endInsert() {}
    void changed(int first, int last) { log << QStringLiteral("~%1..%2").arg(first).arg(last); }
};

QList<Row> rowsOf(const QString &spec)
{
    // "a b c2" -> keys a, b, c with version 0, 0, 2
    QList<Row> rows;
    // Skipping empty parts makes an empty spec give an empty list; otherwise it would give one row
    // with an empty key.
    for (const QString &token : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Row row;
        // Keys are exactly one character and the rest of the token is the version: "c2" gives key
        // c, version 2.
        row.key = token.left(1);
        row.version = token.size() > 1 ? token.mid(1).toInt() : 0;
        rows.append(row);
    }
    return rows;
}

// The reverse of rowsOf. Version 0 is left out, so "a b1" comes back as "a b1", and a comparison
// of two such texts covers order, keys and versions together.
QString keysOf(const QList<Row> &rows)
{
    QStringList keys;
    for (const Row &row : rows)
        keys << row.key + (row.version ? QString::number(row.version) : QString());
    return keys.join(QLatin1Char(' '));
}

} // namespace

// Qt Test finds the private slots by name through the meta-object, so a table slot must keep the
// exact name of its test plus _data.
class tst_BoardPrimitives : public QObject
{
    Q_OBJECT

private slots:
    void filterStateActiveAndEquality()
    {
        FilterState empty;
        QVERIFY(!empty.isActive());

        FilterState onlyHiddenStatus;
        onlyHiddenStatus.hiddenStatusIds = {QStringLiteral("3")};
        QVERIFY(onlyHiddenStatus.isActive());

        // A single space counts as search text: the active check does not trim.
        FilterState blank;
        blank.searchText = QStringLiteral(" ");
        QVERIFY(blank.isActive());

        FilterState unassigned;
        unassigned.includeUnassigned = true;
        QVERIFY(unassigned.isActive());

        // The two users go in in opposite order, and the states must still be equal because the
        // ids are held as sets.
        FilterState a;
        a.userAccountIds.insert(QStringLiteral("u1"));
        a.userAccountIds.insert(QStringLiteral("u2"));
        FilterState b;
        b.userAccountIds.insert(QStringLiteral("u2"));
        b.userAccountIds.insert(QStringLiteral("u1"));
        QVERIFY(a == b);
        // A hidden issue type takes part in equality too, so a difference in that field alone must
        // make the states unequal.
        b.hiddenIssueTypeIds.insert(QStringLiteral("10"));
        QVERIFY(a != b);
    }

    void moveIssueErrorTexts()
    {
        const auto noTransition = MoveIssueError::noValidTransition(QStringLiteral("ABC-1"), QStringLiteral("Done"));
        QCOMPARE(noTransition.kind(), MoveIssueError::Kind::NoValidTransition);
        QCOMPARE(noTransition.errorDescription(),
                 QStringLiteral("Cannot move ABC-1 to Done. No valid workflow transition available."));
        // what() carries the same text as UTF-8 bytes, so code that only knows std::exception logs
        // what the user would read.
        QCOMPARE(QString::fromUtf8(noTransition.what()), noTransition.errorDescription());

        // Both overloads put the cause's own text after a fixed prefix; here it comes from a
        // UserFacingError, below from a standard exception's what().
        const auto fromUserFacing = MoveIssueError::networkError(UserFacingError(QStringLiteral("Server error (503)")));
        QCOMPARE(fromUserFacing.kind(), MoveIssueError::Kind::NetworkError);
        QCOMPARE(fromUserFacing.errorDescription(), QStringLiteral("Failed to move issue: Server error (503)"));

        const auto fromStd = MoveIssueError::networkError(std::runtime_error("boom"));
        QCOMPARE(fromStd.errorDescription(), QStringLiteral("Failed to move issue: boom"));

        // Usable wherever a UserFacingError is caught.
        try {
            throw MoveIssueError::noValidTransition(QStringLiteral("X-1"), QStringLiteral("Y"));
        } catch (const UserFacingError &error) {
            // Caught by reference to the base type, the message must still be the move error's own
            // text.
            QVERIFY(error.message().startsWith(QStringLiteral("Cannot move X-1 to Y.")));
        }
    }

    void columnOrder_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("expected");
        const QStringList board{"To Do", "In Progress", "Review", "Done"};
        QTest::newRow("empty order keeps board order") << board << QStringList{} << board;
        QTest::newRow("reverse") << board << QStringList{"Done", "Review", "In Progress", "To Do"}
                                 << QStringList{"Done", "Review", "In Progress", "To Do"};
        // "Gone" matches no column and takes no place. Review is the only named column present, so
        // it leads and the other three keep their board order.
        QTest::newRow("unknown names ignored, unnamed follow in board order")
            << board << QStringList{"Gone", "Review"} << QStringList{"Review", "To Do", "In Progress", "Done"};
        // Done takes position 0 from its first mention. Were the last mention to count, it would
        // have position 2 and land behind To Do.
        QTest::newRow("name listed twice counts at first position")
            << board << QStringList{"Done", "To Do", "Done"} << QStringList{"Done", "To Do", "In Progress", "Review"};
        // Both A columns have the same rank, so the sort has to be stable to leave A#1 ahead of
        // A#2 while B moves behind them.
        QTest::newRow("two columns of one name keep board order")
            << QStringList{"A#1", "B", "A#2"} << QStringList{"A", "B"} << QStringList{"A#1", "A#2", "B"};
    }

    void columnOrder()
    {
        QFETCH(QStringList, columns);
        QFETCH(QStringList, order);
        QFETCH(QStringList, expected);
        // "A#1" is a column named "A" with a tag to tell duplicates apart.
        BoardColumnOrder::sort(columns, order, [](const QString &c) { return c.section(QLatin1Char('#'), 0, 0); });
        // The sort works in place on the local copy that QFETCH made, so the table's own row is
        // untouched.
        QCOMPARE(columns, expected);
    }

    void columnOrderPrecedes()
    {
        // With no order given neither column precedes the other. Such ties are what leave columns
        // in board order.
        QVERIFY(!BoardColumnOrder::precedes("A", "B", {}));
        QVERIFY(BoardColumnOrder::precedes("B", "A", {"B", "A"}));
        QVERIFY(!BoardColumnOrder::precedes("A", "B", {"B", "A"}));
        // A named column goes ahead of an unnamed one, while two unnamed ones, as in the next
        // check, tie.
        QVERIFY(BoardColumnOrder::precedes("A", "Z", {"A"}));
        QVERIFY(!BoardColumnOrder::precedes("Y", "Z", {"A"}));
    }

    void lanePlan_data()
    {
        QTest::addColumn<QStringList>("lane");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("anchor"); // empty: no change
        // Means nothing when the anchor is empty; those rows just fill it with true.
        QTest::addColumn<bool>("before");
        const QStringList lane{"A", "B", "C"};
        QTest::newRow("top of first") << lane << "A" << int(MoveDirection::Top) << "" << true;
        QTest::newRow("up of first") << lane << "A" << int(MoveDirection::Up) << "" << true;
        QTest::newRow("down of last") << lane << "C" << int(MoveDirection::Down) << "" << true;
        QTest::newRow("bottom of last") << lane << "C" << int(MoveDirection::Bottom) << "" << true;
        // Upward moves name the card to stand before: the first of the lane for Top, the direct
        // neighbour for Up. Downward moves name the card to stand after.
        QTest::newRow("top") << lane << "C" << int(MoveDirection::Top) << "A" << true;
        QTest::newRow("up") << lane << "C" << int(MoveDirection::Up) << "B" << true;
        QTest::newRow("down") << lane << "A" << int(MoveDirection::Down) << "B" << false;
        QTest::newRow("bottom") << lane << "A" << int(MoveDirection::Bottom) << "C" << false;
        // A key the lane does not hold gives no plan, just like a move that would change nothing.
        QTest::newRow("not in lane") << lane << "Z" << int(MoveDirection::Top) << "" << true;
        QTest::newRow("single card") << QStringList{"A"} << "A" << int(MoveDirection::Bottom) << "" << true;
    }

    void lanePlan()
    {
        QFETCH(QStringList, lane);
        QFETCH(QString, key);
        QFETCH(int, direction);
        QFETCH(QString, anchor);
        QFETCH(bool, before);
        // The direction travels through the table as an int and becomes the enum again here.
        const auto plan = BoardRank::planLaneMove(lane, key, MoveDirection(direction));
        if (anchor.isEmpty()) {
            QVERIFY(!plan);
        } else {
            // QVERIFY returns from the slot on failure, so the plan is not dereferenced when it is
            // empty.
            QVERIFY(plan);
            QCOMPARE(plan->anchorKey, anchor);
            QCOMPARE(plan->before, before);
        }
    }

    void placeNextToKeepsOtherCardsInPlace_data()
    {
        QTest::addColumn<QStringList>("column");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<bool>("before");
        QTest::addColumn<QStringList>("expected");
        // A hidden card H between A and B stays behind A when B moves up before A.
        QTest::newRow("up over hidden card") << QStringList{"A", "H", "B"} << "B" << "A" << true
                                             << QStringList{"B", "A", "H"};
        // Taking A out shifts C from index 2 to 1, so A goes in at 2. An index worked out before
        // the removal would put it behind D.
        QTest::newRow("after anchor further down") << QStringList{"A", "B", "C", "D"} << "A" << "C" << false
                                                   << QStringList{"B", "C", "A", "D"};
        QTest::newRow("before anchor further down") << QStringList{"A", "B", "C", "D"} << "A" << "D" << true
                                                    << QStringList{"B", "C", "A", "D"};
        // The insertion point is the end of the list: once A is out, C is at index 1 and A goes in
        // at 2, the list's size.
        QTest::newRow("after last") << QStringList{"A", "B", "C"} << "A" << "C" << false
                                    << QStringList{"B", "C", "A"};
        QTest::newRow("missing anchor leaves list") << QStringList{"A", "B"} << "A" << "Z" << true
                                                    << QStringList{"A", "B"};
    }

    void placeNextToKeepsOtherCardsInPlace()
    {
        QFETCH(QStringList, column);
        QFETCH(QString, key);
        QFETCH(QString, anchor);
        QFETCH(bool, before);
        QFETCH(QStringList, expected);
        const bool placed = BoardRank::placeNextTo(column, key, anchor, before, [](const QString &s) { return s; });
        // The call has already changed column, so with a correct result the first half is false
        // and the anchor decides. Z is the name the table uses for a missing anchor, where false
        // is expected; a new row with a missing anchor must use Z as well.
        QCOMPARE(placed, expected != column || anchor != QLatin1String("Z"));
        QCOMPARE(column, expected);
    }

    void restoreSavedOrder_data()
    {
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain restore") << QStringList{"A", "B", "C"} << QStringList{"C", "A", "B"}
                                       << QStringList{"A", "B", "C"};
        // D moved in while the request was pending: it is kept where it is.
        QTest::newRow("card moved in is kept") << QStringList{"A", "B", "C"} << QStringList{"C", "A", "B", "D"}
                                               << QStringList{"A", "B", "C", "D"};
        // B moved out while pending: it does not come back.
        QTest::newRow("card moved out stays out") << QStringList{"A", "B", "C"} << QStringList{"C", "A"}
                                                  << QStringList{"A", "C"};
        // X keeps index 0 because the saved order does not know it. The places held by C and A are
        // refilled in saved order, A then C, and B is skipped because it has left.
        QTest::newRow("both") << QStringList{"A", "B", "C"} << QStringList{"X", "C", "A"}
                              << QStringList{"X", "A", "C"};
        QTest::newRow("column emptied") << QStringList{"A", "B"} << QStringList{} << QStringList{};
    }

    void restoreSavedOrder()
    {
        QFETCH(QStringList, saved);
        QFETCH(QStringList, current);
        QFETCH(QStringList, expected);
        // The current list comes first and the saved one second; the result is returned as a new
        // list.
        QCOMPARE(BoardRank::restoreSavedOrder(current, saved, [](const QString &s) { return s; }), expected);
    }

    void rowDiff_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("ops");
        QTest::newRow("unchanged emits nothing") << "a b c" << "a b c" << QStringList{};
        QTest::newRow("both empty") << "" << "" << QStringList{};
        QTest::newRow("fill") << "" << "a b" << QStringList{"+0..1"};
        QTest::newRow("clear") << "a b" << "" << QStringList{"-0..1"};
        QTest::newRow("one changed") << "a b c" << "a b1 c" << QStringList{"~1..1"};
        // Neighbouring changed rows are reported as one range: c and d give "~2..3", while the
        // unchanged b keeps a apart from them.
        QTest::newRow("two runs changed") << "a b c d" << "a1 b c1 d1" << QStringList{"~0..0", "~2..3"};
        QTest::newRow("append") << "a b" << "a b c" << QStringList{"+2..2"};
        QTest::newRow("remove middle") << "a b c" << "a c" << QStringList{"-1..1"};
        // A card that travels the whole column is one removal and one insertion.
        QTest::newRow("first to last") << "a b c d e" << "b c d e a" << QStringList{"-0..0", "+4..4"};
        // Each index refers to the list as it stands at that moment: e leaves index 4, then enters
        // the shortened list at 0.
        QTest::newRow("last to first") << "a b c d e" << "e a b c d" << QStringList{"-4..4", "+0..0"};
        // The row goes back in with its new version, so no separate change is reported for it.
        QTest::newRow("move and change") << "a b c" << "b c a1" << QStringList{"-0..0", "+2..2"};
        QTest::newRow("replace all") << "a b" << "c d" << QStringList{"-0..1", "+0..1"};
    }

    void rowDiff()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, ops);
        QList<Row> rows = rowsOf(before);
        const QList<Row> next = rowsOf(after);
        RecordingSink sink;
        BoardRowDiff::apply(rows, next, [](const Row &r) { return r.key; },
                            [](const Row &a, const Row &b) { return a.version == b.version; }, sink);
        // The diff edits rows in place, and afterwards they must equal the target including
        // versions, so a changed row left with its old content fails here.
        QCOMPARE(keysOf(rows), keysOf(next));
        // The exact operations matter as well: removing everything and inserting it again would
        // pass the check above but not this one.
        QCOMPARE(sink.log, ops);
    }

    void rowDiffRandomisedReachesTarget()
    {
        // Any permutation with removals, insertions and edits ends at the target.
        QRandomGenerator rng(42);
        for (int round = 0; round < 300; ++round) {
            QList<Row> rows;
            QList<Row> next;
            // Gives 0 to 11 rows with keys from a to k, so empty old lists occur too.
            const int n = int(rng.bounded(12));
            for (int i = 0; i < n; ++i)
                rows.append({QString(QChar(u'a' + i)), 0});
            // Each letter from a to n is taken with even chance. Letters l to n are never in the
            // old list and are always insertions; a kept letter may get version 1, which makes it
            // an edit.
            for (int i = 0; i < 14; ++i) {
                if (rng.bounded(2))
                    next.append({QString(QChar(u'a' + i)), int(rng.bounded(2))});
            }
            // Seeded with the round number, so the order in one round does not depend on how many
            // numbers earlier rounds drew.
            std::shuffle(next.begin(), next.end(), std::mt19937(round));
            RecordingSink sink;
            BoardRowDiff::apply(rows, next, [](const Row &r) { return r.key; },
                                [](const Row &a, const Row &b) { return a.version == b.version; }, sink);
            QCOMPARE(keysOf(rows), keysOf(next));
        }
    }
};

// Runs on a core application without a GUI, which is enough for plain values. The moc include
// below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_BoardPrimitives)
#include "tst_BoardPrimitives.moc"
