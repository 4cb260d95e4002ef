// The per-issue rule of the board (filter, search, done-column expiry with a
// pinned clock) and the lane grouping (epic, assignee, parent, lane order, the
// catch-all lane), on prepared issue facts.
#include "board/BoardIssueFacts.h"
#include "board/BoardLaneGrouping.h"
#include "board/BoardVisibility.h"
#include "model/IssueTimestampFormat.h"

#include <QtTest>

namespace {

// Minimal issue for the tests: both search forms go through BoardIssueFacts::searchForm, so search
// cases compare folded text and not the raw strings. The other facts stay at their defaults, and a
// test sets the ones it needs.
BoardIssueFacts issue(const QString &key, const QString &summary = QString())
{
    BoardIssueFacts facts;
    facts.key = key;
    facts.searchKey = BoardIssueFacts::searchForm(key);
    facts.searchSummary = BoardIssueFacts::searchForm(summary);
    return facts;
}

// std::nullopt stands for an issue without an assignee, which the tests keep apart from an issue
// with an account id.
BoardIssueFacts assigned(const QString &key, const std::optional<QString> &accountId)
{
    BoardIssueFacts facts = issue(key);
    facts.assigneeAccountId = accountId;
    return facts;
}

// Marks the issue as done and sets expiryDateMs only when a timestamp is given and parses.
// Otherwise the date stays unset, and the expiry test expects such an issue to stay visible
// however long the board has been running.
BoardIssueFacts done(const QString &key, const std::optional<QString> &timestamp)
{
    BoardIssueFacts facts = issue(key);
    facts.statusCategoryDone = true;
    if (timestamp) {
        // Jira's two timestamp forms, as the view model reads them.
        for (auto pattern : {IssueTimestampFormat::Pattern::DateTimeWithFraction,
                             IssueTimestampFormat::Pattern::DateTimeNoFraction}) {
            // The first pattern that parses wins. The result is stored as milliseconds since the
            // epoch, so the offset is already worked in: 13:30+0200 and 11:30+0000 give the same
            // number.
            if (const auto moment = IssueTimestampFormat(pattern).parse(*timestamp)) {
                facts.expiryDateMs = moment->toMSecsSinceEpoch();
                break;
            }
        }
    }
    return facts;
}

// Puts the same value into epic, assignee and parent. One issue list can then be grouped in those
// three modes, and the expected lanes differ only in the name of the catch-all lane.
BoardIssueFacts grouped(const QString &key, const std::optional<BoardGroupValue> &value)
{
    BoardIssueFacts facts = issue(key);
    facts.epic = value;
    facts.assignee = value;
    facts.parent = value;
    return facts;
}

// Flattens lanes into strings so that one QCOMPARE checks id, name, colour, members and order
// together. The issues must be the same list, in the same order, as the one that was grouped,
// because lane members are positions in it. The bracketed colour is left out when the lane has
// none.
QStringList laneSummary(const QList<BoardLane> &lanes, const QList<BoardIssueFacts> &issues)
{
    // "id:name[color]=KEY,KEY"
    QStringList out;
    for (const BoardLane &lane : lanes) {
        QStringList keys;
        // A member is an index, not a key: with issues A to E, members 1 and 4 print as "B,E".
        for (qsizetype m : lane.members)
            keys << issues.at(m).key;
        out << lane.id + QLatin1Char(':') + lane.name
                + (lane.color ? QLatin1Char('[') + *lane.color + QLatin1Char(']') : QString())
                + QLatin1Char('=') + keys.join(QLatin1Char(','));
    }
    return out;
}

// The result borrows the addresses of the list's own elements. The list must outlive the pointers
// and must not be changed meanwhile. Positions match, so an index into the pointers is also valid
// for the issues.
QList<const BoardIssueFacts *> pointers(const QList<BoardIssueFacts> &issues)
{
    QList<const BoardIssueFacts *> result;
    for (const auto &i : issues)
        result.append(&i);
    return result;
}

} // namespace

// Qt Test runs a slot with a matching "_data" slot once per row, and QFETCH reads the row's
// columns by name. Column names and types in both slots must therefore agree.
class tst_BoardVisibilityAndLanes : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the time zone and the default locale are fixed before a
    // date or a collator is made.
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void search_data()
    {
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("matches");
        QTest::newRow("key, any case") << "abc" << "ABC-12" << "" << true;
        QTest::newRow("summary, any case") << "abc" << "X-1" << "xAbCx" << true;
        // The search text is not trimmed. If it were, "abc" would be found in "ABC-12" and this
        // row would fail.
        QTest::newRow("leading blank is kept") << " abc" << "ABC-12" << "" << false;
        // A single blank is a real search text and not an empty filter: it finds "two words" but
        // not "word".
        QTest::newRow("blank matches a blank") << " " << "X-1" << "two words" << true;
        QTest::newRow("blank without blank") << " " << "X-1" << "word" << false;
        QTest::newRow("no match") << "zzz" << "ABC-1" << "summary" << false;
        // Precomposed and decomposed forms match each other.
        QTest::newRow("canonical equivalence") << QString::fromUtf8("caf\u00e9") << "X-1"
                                               << QString::fromUtf8("Cafe\u0301 menu") << true;
        QTest::newRow("capitals beyond ASCII") << QString::fromUtf8("\u00e4rger") << "X-1"
                                               << QString::fromUtf8("\u00c4RGER mit Umlauten") << true;
        // Folding removes case, not accents: "cafe" must not find "CAFÉ", although the decomposed
        // row above does match its precomposed form.
        QTest::newRow("ASCII text, accented summary") << "cafe" << "X-1" << QString::fromUtf8("CAF\u00c9") << false;
    }

    void search()
    {
        QFETCH(QString, searchText);
        QFETCH(QString, key);
        QFETCH(QString, summary);
        QFETCH(bool, matches);
        FilterState filter;
        filter.searchText = searchText;
        // Zero days switch expiry off, so the current time has no influence here. Visibility then
        // depends on the filter alone, which is why both checks below expect the same result.
        const BoardVisibility rule(filter, 0, QDateTime::currentDateTimeUtc());
        QCOMPARE(rule.matchesFilter(issue(key, summary)), matches);
        QCOMPARE(rule.isVisible(issue(key, summary)), matches);
    }

    void assigneeAndType_data()
    {
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<bool>("unassigned");
        QTest::addColumn<QString>("expected"); // visible keys among A(a), B(b), C(c), U(none)
        QTest::newRow("unassigned only") << QStringList{} << true << "U";
        QTest::newRow("users a and b") << QStringList{"a", "b"} << false << "A B";
        // The chosen users and the unassigned switch add up: {"c"} with the switch on keeps C and
        // also U.
        QTest::newRow("union") << QStringList{"c"} << true << "C U";
        // No users and the switch off means there is no assignee rule at all, so all four issues
        // stay. It does not mean "assigned to nobody".
        QTest::newRow("no assignee rule") << QStringList{} << false << "A B C U";
    }

    void assigneeAndType()
    {
        QFETCH(QStringList, users);
        QFETCH(bool, unassigned);
        QFETCH(QString, expected);
        const QList<BoardIssueFacts> issues{assigned("A", "a"), assigned("B", "b"), assigned("C", "c"),
                                            assigned("U", std::nullopt)};
        FilterState filter;
        filter.userAccountIds = QSet<QString>(users.begin(), users.end());
        filter.includeUnassigned = unassigned;
        const BoardVisibility rule(filter, 0, QDateTime::currentDateTimeUtc());
        // Visible keys are collected in list order, so the joined string can be compared directly
        // with a row such as "A B".
        QStringList visible;
        for (const auto &i : issues) {
            if (rule.isVisible(i))
                visible << i.key;
        }
        QCOMPARE(visible.join(QLatin1Char(' ')), expected);
    }

    void hiddenTypesAndStatuses()
    {
        BoardIssueFacts story = issue("S-1");
        story.issueTypeId = QStringLiteral("10");
        BoardIssueFacts bug = issue("B-1");
        bug.issueTypeId = QStringLiteral("20");
        // This issue has no type id set, so hiding type "10" must not take it away.
        const BoardIssueFacts untyped = issue("N-1");

        FilterState filter;
        filter.hiddenIssueTypeIds = {QStringLiteral("10")};
        const BoardVisibility rule(filter, 0, QDateTime::currentDateTimeUtc());
        QVERIFY(!rule.isVisible(story));
        QVERIFY(rule.isVisible(bug));
        QVERIFY(rule.isVisible(untyped));

        // Hidden statuses act on whole columns only: every issue still matches.
        FilterState statuses;
        statuses.hiddenStatusIds = {QStringLiteral("3")};
        // The filter counts as active although it rejects neither issue here. The story of type
        // "10" matches too, since this second filter hides no types.
        const BoardVisibility statusRule(statuses, 0, QDateTime::currentDateTimeUtc());
        QVERIFY(statusRule.filterActive());
        QVERIFY(statusRule.matchesFilter(story));
        QVERIFY(statusRule.matchesFilter(untyped));
    }

    // With 7 days the cutoff is 2024-06-08T12:00:00Z, and a done issue expires only when its date
    // lies strictly before it.
    void expiry_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<bool>("isDone");
        QTest::addColumn<QString>("timestamp"); // empty: no parsable date
        QTest::addColumn<bool>("expired");
        // The clock is pinned at 2024-06-15T12:00:00Z.
        QTest::newRow("eight days back") << qint64(7) << true << "2024-06-07T12:00:00.000+0000" << true;
        QTest::newRow("six days back") << qint64(7) << true << "2024-06-09T12:00:00.000+0000" << false;
        // Equal to the cutoff is not yet expired. The next row is one millisecond earlier and is.
        QTest::newRow("exactly at the cutoff") << qint64(7) << true << "2024-06-08T12:00:00+0000" << false;
        QTest::newRow("just before the cutoff") << qint64(7) << true << "2024-06-08T11:59:59.999+0000" << true;
        // 13:30 at +0200 is 11:30 UTC, half an hour before the cutoff. Read without its offset it
        // would fall after the cutoff and the issue would stay.
        QTest::newRow("offset honoured") << qint64(7) << true << "2024-06-08T13:30:00.000+0200" << true;
        QTest::newRow("expiry off") << qint64(0) << true << "2020-01-01T00:00:00.000+0000" << false;
        // Values below one day turn expiry off, so even a date from 2020 stays visible.
        QTest::newRow("negative expiry") << qint64(-3) << true << "2020-01-01T00:00:00.000+0000" << false;
        QTest::newRow("not done") << qint64(7) << false << "2020-01-01T00:00:00.000+0000" << false;
        QTest::newRow("no date") << qint64(7) << true << "" << false;
        // Unlike the empty row above, this text reaches the parser in done(), fails both patterns
        // and leaves the date unset.
        QTest::newRow("date without time does not parse") << qint64(7) << true << "2020-01-01" << false;
    }

    void expiry()
    {
        QFETCH(qint64, days);
        QFETCH(bool, isDone);
        QFETCH(QString, timestamp);
        QFETCH(bool, expired);
        const QDateTime now(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);
        BoardIssueFacts facts = done("D-1", timestamp.isEmpty() ? std::nullopt : std::optional(timestamp));
        // Must come after done(), which sets the flag to true. The "not done" row relies on this
        // overwrite.
        facts.statusCategoryDone = isDone;
        const BoardVisibility rule(FilterState(), days, now);
        QCOMPARE(rule.isExpired(facts), expired);
        QCOMPARE(rule.isVisible(facts), !expired);
        // The default filter hides nothing, so the answer depends on the days alone: true for 7,
        // false for 0 and -3, whether or not this issue has expired.
        QCOMPARE(rule.hidesAnything(), days >= 1);
    }

    // The mode travels as an int and is cast back to BoardLaneMode in lanes().
    void lanes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("expected");
        const QString noneName = QString();
        QTest::newRow("flat") << int(BoardLaneMode::Flat) << QStringList{"__flat__:=A,B,C,D,E"};
        // Lanes are ordered by name without regard to case. By id E-1 would come first, and by
        // plain character codes "Beta" would precede "alpha". The catch-all lane comes last, while
        // members keep the order of the issues.
        QTest::newRow("epic") << int(BoardLaneMode::Epic)
                              << QStringList{"E-2:alpha[color_3]=B,E", "E-1:Beta=A,D", "__unassigned__:No Epic=C"};
        QTest::newRow("assignee") << int(BoardLaneMode::Assignee)
                                  << QStringList{"E-2:alpha[color_3]=B,E", "E-1:Beta=A,D",
                                                 "__unassigned__:Unassigned=C"};
        QTest::newRow("parent") << int(BoardLaneMode::Parent)
                                << QStringList{"E-2:alpha[color_3]=B,E", "E-1:Beta=A,D",
                                               "__unassigned__:No Parent=C"};
    }

    void lanes()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, expected);
        // The first issue of a value names its lane; later names are ignored.
        const QList<BoardIssueFacts> issues{
            grouped("A", BoardGroupValue{"E-1", "Beta", std::nullopt}),
            grouped("B", BoardGroupValue{"E-2", "alpha", QStringLiteral("color_3")}),
            grouped("C", std::nullopt),
            grouped("D", BoardGroupValue{"E-1", "Other name", std::nullopt}),
            grouped("E", BoardGroupValue{"E-2", "alpha", QStringLiteral("color_3")}),
        };
        // D names epic E-1 "Other name" but still joins the lane that A opened as "Beta", because
        // lanes are keyed by id.
        const auto lanes = BoardLaneGrouping::group(pointers(issues), BoardLaneMode(mode),
                                                    BoardLaneGrouping::laneNameCollator());
        QCOMPARE(laneSummary(lanes, issues), expected);
    }

    void laneEdges()
    {
        const QCollator collator = BoardLaneGrouping::laneNameCollator();
        // Empty column: one empty flat lane, no lane when grouped.
        QCOMPARE(laneSummary(BoardLaneGrouping::group({}, BoardLaneMode::Flat, collator), {}),
                 QStringList{"__flat__:="});
        // Without issues there is not even a catch-all lane; that lane needs at least one member.
        QVERIFY(BoardLaneGrouping::group({}, BoardLaneMode::Epic, collator).isEmpty());
        // Only issues without value: the catch-all lane alone.
        const QList<BoardIssueFacts> none{grouped("A", std::nullopt), grouped("B", std::nullopt)};
        QCOMPARE(laneSummary(BoardLaneGrouping::group(pointers(none), BoardLaneMode::Epic, collator), none),
                 QStringList{"__unassigned__:No Epic=A,B"});
        // Equal names (case aside) are ordered by lane id, whatever came first.
        const QList<BoardIssueFacts> same{grouped("A", BoardGroupValue{"K-9", "Team", std::nullopt}),
                                          grouped("B", BoardGroupValue{"K-1", "team", std::nullopt})};
        // "Team" and "team" compare as equal, so the id decides and K-1 comes before K-9 although
        // A was listed first. The two stay separate lanes, and their names keep their own
        // spelling.
        QCOMPARE(laneSummary(BoardLaneGrouping::group(pointers(same), BoardLaneMode::Assignee, collator), same),
                 (QStringList{"K-1:team=B", "K-9:Team=A"}));
    }
};

QTEST_GUILESS_MAIN(tst_BoardVisibilityAndLanes)
#include "tst_BoardVisibilityAndLanes.moc"
