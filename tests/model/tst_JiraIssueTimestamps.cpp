/*
 * Checks, row by row, which timestamp texts the two formatters held by JiraIssue accept and which
 * UTC instant they give. Qt Test calls parse_data() to fill the table and then parse() once per
 * row; the withFraction column picks the formatter, and an invalid expected date marks a text that
 * must be refused. A separate slot compares the formatters by address and by pattern text.
 */
#include <QtTest>

#include "model/IssueTimestampFormat.h"
#include "model/JiraIssue.h"

// The strict readers of Jira's timestamp texts: both patterns, exact lengths,
// four-digit zone offsets, and everything the lenient ISO reader would accept.
class tst_JiraIssueTimestamps : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void sharedFormattersAreDistinctObjects();
};

void tst_JiraIssueTimestamps::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withFraction");      // which reader is asked
    QTest::addColumn<QDateTime>("expected");     // invalid: no date

    // A default-constructed QDateTime is invalid, which is what parse() tests to tell refusal rows
    // from the others.
    const QDateTime none;
    auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    };

    QTest::newRow("fraction, +0100") << "2024-03-05T10:15:30.123+0100" << true << utc(2024, 3, 5, 9, 15, 30, 123);
    // Converting to UTC can change the date: 23:15:30 at -0530 is 5 h 30 min earlier than UTC, so
    // it becomes 04:45:30 on 6 March.
    QTest::newRow("fraction, -0530") << "2024-03-05T23:15:30.000-0530" << true << utc(2024, 3, 6, 4, 45, 30);
    QTest::newRow("fraction, +0000") << "2021-11-18T00:18:29.845+0000" << true << utc(2021, 11, 18, 0, 18, 29, 845);
    // Neither formatter falls back to the other's pattern; a caller that may meet both forms has
    // to ask both.
    QTest::newRow("fraction text to no-fraction reader") << "2024-03-05T10:15:30.123+0100" << false << none;
    QTest::newRow("no fraction, +0100") << "2024-03-05T10:15:30+0100" << false << utc(2024, 3, 5, 9, 15, 30);
    QTest::newRow("no-fraction text to fraction reader") << "2024-03-05T10:15:30+0100" << true << none;
    QTest::newRow("year boundary") << "2024-01-01T00:30:00+0100" << false << utc(2023, 12, 31, 23, 30, 0);
    QTest::newRow("leap day") << "2024-02-29T12:00:00.000+0000" << true << utc(2024, 2, 29, 12, 0, 0);

    QTest::newRow("colon offset") << "2024-03-05T10:15:30.123+01:00" << true << none;
    QTest::newRow("Z zone") << "2024-03-05T10:15:30.123Z" << true << none;
    QTest::newRow("no zone") << "2024-03-05T10:15:30.123" << true << none;
    QTest::newRow("two fraction digits") << "2024-03-05T10:15:30.12+0100" << true << none;
    QTest::newRow("four fraction digits") << "2024-03-05T10:15:30.1234+0100" << true << none;
    QTest::newRow("space for T") << "2024-03-05 10:15:30+0100" << false << none;
    QTest::newRow("lower-case t") << "2024-03-05t10:15:30+0100" << false << none;
    // The extra zero in the offset keeps the text at the usual 24 characters, so a length check
    // alone would let it through. The leading-blank row does the same by dropping the last offset
    // digit.
    QTest::newRow("one-digit month") << "2024-3-05T10:15:30+01000" << false << none;
    QTest::newRow("trailing blank") << "2024-03-05T10:15:30+0100 " << false << none;
    QTest::newRow("leading blank") << " 2024-03-05T10:15:30+010" << false << none;
    QTest::newRow("February 30") << "2024-02-30T10:15:30+0100" << false << none;
    QTest::newRow("month 13") << "2024-13-05T10:15:30+0100" << false << none;
    QTest::newRow("hour 24") << "2024-03-05T24:00:00+0100" << false << none;
    QTest::newRow("second 60") << "2024-03-05T10:15:60+0100" << false << none;
    QTest::newRow("offset minutes 60") << "2024-03-05T10:15:30+0160" << false << none;
    QTest::newRow("no sign") << "2024-03-05T10:15:30 0100" << false << none;
    // QDate has no year 0, so four digits in the right places are not enough.
    QTest::newRow("year 0000") << "0000-03-05T10:15:30+0100" << false << none;
    // These characters count as digits in Unicode, and each is one QChar, so the length is still
    // 24; just ASCII digits may pass.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0662\u0660\u0662\u0664-03-05T10:15:30+0100") << false << none;
    QTest::newRow("full-width plus") << QString::fromUtf8("2024-03-05T10:15:30\uFF0B0100") << false << none;
    QTest::newRow("empty") << "" << true << none;
    QTest::newRow("date only") << "2024-03-05" << false << none;
}

void tst_JiraIssueTimestamps::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, withFraction);
    QFETCH(QDateTime, expected);

    const IssueTimestampFormat &format = withFraction ? JiraIssue::timestampFormatter()
                                                      : JiraIssue::timestampFormatterNoFraction();
    const std::optional<QDateTime> parsed = format.parse(text);
    if (!expected.isValid()) {
        // The message reads the date when there is one, so a failing row shows what was wrongly
        // accepted.
        QVERIFY2(!parsed, qPrintable(parsed ? parsed->toString(Qt::ISODateWithMs) : QString()));
        return;
    }
    QVERIFY(parsed);
    QCOMPARE(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    // Equal milliseconds prove the same instant but not the same time spec; a local or offset date
    // would pass the line above.
    QCOMPARE(parsed->timeSpec(), Qt::UTC);
}

void tst_JiraIssueTimestamps::sharedFormattersAreDistinctObjects()
{
    // Taking addresses needs the accessors to return references to lasting objects; a formatter
    // returned by value would not compile here.
    QCOMPARE(&JiraIssue::timestampFormatter(), &JiraIssue::timestampFormatter());
    QVERIFY(&JiraIssue::timestampFormatter() != &JiraIssue::timestampFormatterNoFraction());
    QCOMPARE(JiraIssue::timestampFormatter().patternText(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSSZ"));
    QCOMPARE(JiraIssue::timestampFormatterNoFraction().patternText(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ssZ"));
}

QTEST_GUILESS_MAIN(tst_JiraIssueTimestamps)
#include "tst_JiraIssueTimestamps.moc"
