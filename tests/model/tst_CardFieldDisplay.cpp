/*
 * Checks how a JSON field value, its field id and its schema type become the text, flag or user
 * shown on a card, and which Jira fields are offered for cards at all. display_data() crosses one
 * table of values with every entry of environments(), and display() sets the zone and locale of
 * its row before it converts the value. Both settings are process-wide, so cleanup() resets the
 * locales after each row and cleanupTestCase() puts the original TZ back at the end. The other
 * tests call the static helpers of CardFieldDisplay directly.
 */
#include <QtTest>

#include "model/CardFieldDisplay.h"

#include <clocale>
#include <ctime>

// The card field catalogue: durations, numbers, dates, arrays and objects, in
// more than one time zone and under a locale that writes a decimal comma.
class tst_CardFieldDisplay : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test knows initTestCase, cleanup and cleanupTestCase by name: the first runs before all
    // tests, the second after every test row, the last at the end. Renamed, they would run as
    // ordinary tests and the process settings would leak between rows.
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void formatDuration_data();
    void formatDuration();
    void display_data();
    void display();
    void timeTrackingSummary_data();
    void timeTrackingSummary();
    void catalogueSets();
    void offeredFields_data();
    void offeredFields();

private:
    // Means something only when m_hadTz is true.
    QByteArray m_originalTz;
    // Tells an unset TZ from one set to an empty string, since qgetenv() returns an empty array
    // for both.
    bool m_hadTz = false;
};

namespace {

// Environments every display row runs under: POSIX zone strings need no zone
// database. A "+" in the tag marks the zone nine hours ahead of UTC.
struct Environment
{
    // Goes in front of the row name, so a failure shows the environment it happened in.
    const char *tag;
    // In POSIX strings the number is what must be added to local time to reach UTC, so the sign
    // looks reversed: JST-9 is nine hours ahead and HST10 ten hours behind. display_data()
    // compares these exact strings to choose the expected day.
    const char *tz;
    QLocale locale;
};

// The list is built on the first call and then shared. German appears with two zones, so a date
// row meets a shifted day and a translated month name together.
const QList<Environment> &environments()
{
    static const QList<Environment> list = {
        {"UTC", "UTC0", QLocale::c()},
        {"UTC+9", "JST-9", QLocale::c()},
        {"UTC-10", "HST10", QLocale::c()},
        {"UTC, German", "UTC0", QLocale(QLocale::German, QLocale::Germany)},
        {"UTC+9, German", "JST-9", QLocale(QLocale::German, QLocale::Germany)},
    };
    return list;
}

// Setting the variable alone may leave the C library on the zone it read earlier; tzset() makes it
// read TZ again. The change lasts for the whole process until the next call or cleanupTestCase().
void applyTimeZone(const QByteArray &tz)
{
    qputenv("TZ", tz);
    tzset();
}

// Reads up to the first NUL byte, which suits the literals and the constData() pointers passed in.
// Text that does not decode throws, so it fails the test rather than counting as "nothing to
// show".
AnyCodableValue value(const char *json)
{
    return decodeJson<AnyCodableValue>(QByteArray(json));
}

// The enumerators repeat the numbers of Kind so they fit the int column and compare with
// int(display->kind()). None stands for from() returning no display.
enum Expect { None = -1, Text = int(CardFieldDisplay::Kind::Text), Flag = int(CardFieldDisplay::Kind::Flag),
              User = int(CardFieldDisplay::Kind::User) };

} // namespace

void tst_CardFieldDisplay::initTestCase()
{
    m_hadTz = qEnvironmentVariableIsSet("TZ");
    m_originalTz = qgetenv("TZ");
}

// Runs after failed rows too, so a German row cannot leave its decimal comma to the next one. It
// leaves TZ alone: the zone of the last display row stays until cleanupTestCase().
void tst_CardFieldDisplay::cleanup()
{
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C.UTF-8");
}

void tst_CardFieldDisplay::cleanupTestCase()
{
    // An unset variable has to be removed again, because an empty TZ is not the same as none.
    if (m_hadTz)
        qputenv("TZ", m_originalTz);
    else
        qunsetenv("TZ");
    tzset();
}

// A day counts 8 hours and a week 5 days, so 28800 seconds are 1d and 144000 are 1w. Units that
// come to zero are left out, as in "1d 30m", and leftover seconds are dropped.
void tst_CardFieldDisplay::formatDuration_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("-5") << qint64(-5) << "0m";
    QTest::newRow("0") << qint64(0) << "0m";
    // From 1 to 59 seconds every unit is zero and the result is empty, whereas zero and negative
    // input gives "0m".
    QTest::newRow("1") << qint64(1) << "";
    QTest::newRow("59") << qint64(59) << "";
    QTest::newRow("60") << qint64(60) << "1m";
    QTest::newRow("90") << qint64(90) << "1m";
    QTest::newRow("3600") << qint64(3600) << "1h";
    QTest::newRow("5400") << qint64(5400) << "1h 30m";
    QTest::newRow("28800") << qint64(28800) << "1d";
    QTest::newRow("30600") << qint64(30600) << "1d 30m";
    // One second short of a week: 4 days take 115200, leaving 28799, which is 7h 59m and 59
    // dropped seconds.
    QTest::newRow("143999") << qint64(143999) << "4d 7h 59m";
    QTest::newRow("144000") << qint64(144000) << "1w";
    QTest::newRow("180000") << qint64(180000) << "1w 1d 2h";
    // 6 weeks take 864000 and leave 136000; 4 days leave 20800, 5 hours leave 2800, and 46 minutes
    // leave 40 seconds to drop.
    QTest::newRow("1000000") << qint64(1000000) << "6w 4d 5h 46m";
    // The extremes show that the arithmetic must not overflow: the largest value still splits into
    // weeks, and the smallest takes the path for negative input, where negating it would overflow.
    QTest::newRow("int64 max") << std::numeric_limits<qint64>::max() << "64051194700380w 1d 7h 30m";
    QTest::newRow("int64 min") << std::numeric_limits<qint64>::min() << "0m";
}

void tst_CardFieldDisplay::formatDuration()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(CardFieldDisplay::formatDuration(seconds), expected);
}

void tst_CardFieldDisplay::display_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("fieldId");
    QTest::addColumn<QVariant>("schemaType"); // invalid: absent
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");        // Text: the text; User: the name
    QTest::addColumn<QDate>("date");          // when valid: the text is this day as "MMM d"
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QVariant>("avatar");     // User: invalid when absent

    // An invalid QVariant, used for both a missing schema type and a missing avatar.
    const QVariant none;
    const QString s; // no text
    const QDate noDate;
    // One value with its expectations for all environments. Only the day depends on the zone, so
    // it has three columns; a row whose dates are invalid is checked against text instead.
    struct Row
    {
        const char *name;
        const char *json;
        QString fieldId;
        QVariant schema;
        int kind;
        QString text;
        QDate date;   // the day in UTC, UTC+9 and UTC-10 (same when all three are equal)
        QDate dateAhead;
        QDate dateBehind;
        bool flag;
        QVariant avatar;
    };
    // For a datetime the day is the local one: 23:30 UTC on 5 March is 08:30 on 6 March at UTC+9
    // but 13:30 on 5 March at UTC-10. 01:00 at +0200 is 23:00 UTC on 4 March, hence 4, 5 and 4.
    // Arrays show two names and count the rest: in "array mix" A, B and C are usable, the empty
    // string, 5 and null are not, which gives "A, B +1". An empty Text differs from None: 30
    // seconds under a duration id yields a display with empty text.
    const QList<Row> rows = {
        {"bool false", "false", "customfield_1", none, Flag, s, {}, {}, {}, false, none},
        {"bool true under a duration id", "true", "timespent", none, Flag, s, {}, {}, {}, true, none},
        {"int duration", "7200", "timespent", none, Text, "2h", {}, {}, {}, false, none},
        {"int duration, capital id", "7200", "TIMESPENT", none, Text, "2h", {}, {}, {}, false, none},
        {"int custom", "7200", "customfield_1", none, Text, "7200", {}, {}, {}, false, none},
        {"negative int", "-42", "customfield_1", none, Text, "-42", {}, {}, {}, false, none},
        {"int under a minute", "30", "aggregatetimeestimate", none, Text, "", {}, {}, {}, false, none},
        {"double duration truncates", "3600.9", "timeestimate", none, Text, "1h", {}, {}, {}, false, none},
        {"double one decimal", "2.71", "customfield_1", none, Text, "2.7", {}, {}, {}, false, none},
        {"double rounds", "2.76", "customfield_1", none, Text, "2.8", {}, {}, {}, false, none},
        {"small negative double", "-0.04", "customfield_1", none, Text, "-0.0", {}, {}, {}, false, none},
        {"huge whole double", "1e19", "customfield_1", none, Text, "1e+19", {}, {}, {}, false, none},
        {"huge double duration clamps", "1e300", "timespent", none, Text, "64051194700380w 1d 7h 30m", {}, {}, {}, false, none},
        {"huge negative double duration", "-1e300", "timespent", none, Text, "0m", {}, {}, {}, false, none},
        {"null", "null", "customfield_1", none, None, s, {}, {}, {}, false, none},
        {"date", R"("2024-03-05")", "duedate", QVariant("date"), Text, s, QDate(2024, 3, 5), QDate(2024, 3, 5), QDate(2024, 3, 5), false, none},
        {"date under string schema", R"("2024-03-05")", "customfield_1", QVariant("string"), Text, "2024-03-05", {}, {}, {}, false, none},
        {"date without schema", R"("2024-03-05")", "customfield_1", none, Text, "2024-03-05", {}, {}, {}, false, none},
        {"not a date", R"("soon")", "customfield_1", QVariant("date"), Text, "soon", {}, {}, {}, false, none},
        {"impossible date", R"("2024-02-30")", "customfield_1", QVariant("date"), Text, "2024-02-30", {}, {}, {}, false, none},
        {"datetime with millis", R"("2024-03-05T23:30:00.000+0000")", "customfield_1", QVariant("datetime"), Text, s, QDate(2024, 3, 5), QDate(2024, 3, 6), QDate(2024, 3, 5), false, none},
        {"datetime without millis", R"("2024-03-05T23:30:00+0000")", "customfield_1", QVariant("datetime"), Text, s, QDate(2024, 3, 5), QDate(2024, 3, 6), QDate(2024, 3, 5), false, none},
        {"datetime with offset", R"("2024-03-05T01:00:00.000+0200")", "customfield_1", QVariant("datetime"), Text, s, QDate(2024, 3, 4), QDate(2024, 3, 5), QDate(2024, 3, 4), false, none},
        {"datetime with colon offset stays", R"("2024-03-05T01:00:00.000+02:00")", "customfield_1", QVariant("datetime"), Text, "2024-03-05T01:00:00.000+02:00", {}, {}, {}, false, none},
        {"datetime read as date stays", R"("2024-03-05T01:00:00.000+0200")", "customfield_1", QVariant("date"), Text, "2024-03-05T01:00:00.000+0200", {}, {}, {}, false, none},
        {"blank string", R"("  \n\t ")", "customfield_1", none, None, s, {}, {}, {}, false, none},
        {"empty string", R"("")", "customfield_1", none, None, s, {}, {}, {}, false, none},
        {"string with blanks around", R"(" x ")", "customfield_1", none, Text, " x ", {}, {}, {}, false, none},
        {"array mix", R"([{"value":"A"},{"name":"B"},"C","",5,null])", "customfield_1", none, Text, "A, B +1", {}, {}, {}, false, none},
        {"array of four", R"(["A","B","C","D"])", "customfield_1", none, Text, "A, B +2", {}, {}, {}, false, none},
        {"array of one", R"(["C"])", "customfield_1", none, Text, "C", {}, {}, {}, false, none},
        {"array of two", R"([{"displayName":"Ann"},{"key":"K"}])", "customfield_1", none, Text, "Ann, K", {}, {}, {}, false, none},
        {"array key order", R"([{"key":"k","displayName":"d","name":"n"}])", "customfield_1", none, Text, "n", {}, {}, {}, false, none},
        {"empty array", "[]", "customfield_1", none, None, s, {}, {}, {}, false, none},
        {"array of numbers", "[1,2]", "customfield_1", none, None, s, {}, {}, {}, false, none},
        {"array of id-only objects", R"([{"id":"1"},{"id":"2"}])", "customfield_1", none, None, s, {}, {}, {}, false, none},
        {"array with one empty value", R"([{"value":""}])", "customfield_1", none, Text, "", {}, {}, {}, false, none},
        {"time tracking object", R"({"originalEstimate":"2d","remainingEstimate":"1d","timeSpent":"1d"})", "timetracking", QVariant("timetracking"), Text, "2d est \u00B7 1d left \u00B7 1d spent", {}, {}, {}, false, none},
        {"summary wins over a user", R"({"timeSpent":"3h","displayName":"Ann"})", "customfield_1", none, Text, "3h spent", {}, {}, {}, false, none},
        {"user with avatar", R"({"accountId":"1","displayName":"Ann","avatarUrls":{"48x48":"https://a/48","16x16":"https://a/16"}})", "customfield_1", QVariant("user"), User, "Ann", {}, {}, {}, false, QVariant("https://a/48")},
        {"user without avatars", R"({"displayName":"Ann"})", "customfield_1", none, User, "Ann", {}, {}, {}, false, none},
        {"user with numeric avatar", R"({"displayName":"Ann","avatarUrls":{"48x48":48}})", "customfield_1", none, User, "Ann", {}, {}, {}, false, none},
        {"user with avatarUrls a list", R"({"displayName":"Ann","avatarUrls":["x"]})", "customfield_1", none, User, "Ann", {}, {}, {}, false, none},
        {"option object", R"({"self":"https://x","value":"Backend","id":"1"})", "customfield_1", QVariant("option"), Text, "Backend", {}, {}, {}, false, none},
        {"numeric value passed over", R"({"value":5,"name":"S"})", "customfield_1", none, Text, "S", {}, {}, {}, false, none},
        {"key only", R"({"key":"K-1"})", "customfield_1", none, Text, "K-1", {}, {}, {}, false, none},
        {"id-only object", R"({"id":"1"})", "customfield_1", none, None, s, {}, {}, {}, false, none},
        {"timeSpent as number is no summary", R"({"timeSpent":3600})", "customfield_1", none, None, s, {}, {}, {}, false, none},
        {"paragraph field document", R"({"version":1,"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Faster "},{"type":"text","text":"start","marks":[{"type":"strong"}]}]},{"type":"paragraph","content":[{"type":"text","text":"No crash"}]}]})", "customfield_10035", QVariant("string"), Text, "Faster start No crash", {}, {}, {}, false, none},
        {"empty document", R"({"version":1,"type":"doc","content":[{"type":"paragraph"}]})", "environment", QVariant("string"), None, s, {}, {}, {}, false, none},
        {"document that does not read", R"({"version":1,"type":"doc","content":[{"type":"heading","attrs":{"level":"2"}}]})", "environment", QVariant("string"), None, s, {}, {}, {}, false, none},
    };

    for (const Environment &env : environments()) {
        for (const Row &row : rows) {
            // Matches on the zone string, so both JST-9 environments take the later day. An
            // environment with a new zone falls back to the UTC day unless it gets its own branch
            // here.
            const bool ahead = QByteArray(env.tz) == "JST-9";
            const bool behind = QByteArray(env.tz) == "HST10";
            const QDate day = ahead ? row.dateAhead : behind ? row.dateBehind : row.date;
            // The tag keeps row names distinct, since each value is added once per environment.
            QTest::addRow("%s: %s", env.tag, row.name)
                << QByteArray(env.tz) << env.locale << QByteArray(row.json) << row.fieldId << row.schema << row.kind
                << row.text << day << row.flag << row.avatar;
        }
    }
}

// The row's kind decides which expectation columns count: flag for Flag, date or text for Text,
// text and avatar for User. The others hold fillers.
void tst_CardFieldDisplay::display()
{
    QFETCH(QByteArray, tz);
    QFETCH(QLocale, locale);
    QFETCH(QByteArray, json);
    QFETCH(QString, fieldId);
    QFETCH(QVariant, schemaType);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(bool, flag);
    QFETCH(QVariant, avatar);

    // Zone and locale must be in place before from() runs, as they affect the text it produces.
    applyTimeZone(tz);
    QLocale::setDefault(locale);
    // If the system lacks this locale, setlocale() changes nothing and the row still tests the
    // German QLocale default.
    if (locale.language() == QLocale::German) {
        // Where the system has a decimal-comma C locale, use it too: printf-style
        // formatting would then write "2,7".
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }

    // Keeps "no schema" apart from an empty type name: only a valid QVariant becomes a string.
    const std::optional<QString> schema = schemaType.isValid() ? std::optional<QString>(schemaType.toString())
                                                                : std::nullopt;
    const std::optional<CardFieldDisplay> display = CardFieldDisplay::from(value(json.constData()), fieldId, schema);
    // Returns early because there is no display to inspect. The message is guarded as well, since
    // it may be evaluated when the check passes and text() needs a value.
    if (kind == None) {
        QVERIFY2(!display, display ? qPrintable(display->text()) : "");
        return;
    }
    // A failed check leaves the function, so the lines below dereference display only when it
    // holds a value.
    QVERIFY(display);
    QCOMPARE(int(display->kind()), kind);
    switch (display->kind()) {
    case CardFieldDisplay::Kind::Flag:
        QCOMPARE(display->flagValue(), flag);
        break;
    case CardFieldDisplay::Kind::Text:
        // A valid date stands for text that depends on the locale, so the expectation is computed
        // here and not stored in the row.
        if (date.isValid()) {
            // The day in the user's zone, written in the user's language.
            QCOMPARE(display->text(), locale.toString(date, QStringLiteral("MMM d")));
            // Under the C locale the result is also compared with a fixed "Mar", so the check does
            // not rest on QLocale alone.
            if (locale == QLocale::c())
                QCOMPARE(display->text(), QStringLiteral("%1 %2").arg(QStringLiteral("Mar"), QString::number(date.day())));
        } else {
            // The expected text is the same in every environment, so 2.71 must give "2.7" with a
            // point under German as well.
            QCOMPARE(display->text(), text);
        }
        break;
    case CardFieldDisplay::Kind::User:
        QCOMPARE(display->name(), text);
        // Presence is checked first, so the dereference after it is reached only when there is a
        // URL. A numeric avatar or a list in its place must count as absent.
        QCOMPARE(display->avatarURL().has_value(), avatar.isValid());
        if (avatar.isValid())
            QCOMPARE(*display->avatarURL(), avatar.toString());
        break;
    }
}

// Parts come in a fixed order, original, remaining, spent, joined by a middle dot. A remaining
// estimate equal to the original is left out, so 2d and 2d give just "2d est".
void tst_CardFieldDisplay::timeTrackingSummary_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QVariant>("expected"); // invalid: nothing
    QTest::newRow("equal estimates") << QByteArray(R"({"originalEstimate":"2d","remainingEstimate":"2d"})") << QVariant("2d est");
    QTest::newRow("all three") << QByteArray(R"({"originalEstimate":"2d","remainingEstimate":"1d","timeSpent":"1d"})")
                               << QVariant(QString::fromUtf8("2d est \u00B7 1d left \u00B7 1d spent"));
    QTest::newRow("remaining only") << QByteArray(R"({"remainingEstimate":"3h"})") << QVariant("3h left");
    QTest::newRow("spent only") << QByteArray(R"({"timeSpent":"1w 2d"})") << QVariant("1w 2d spent");
    // Only string values count: neither the numeric timeSpent nor the separate seconds member
    // produces a part, so there is no summary.
    QTest::newRow("numbers only") << QByteArray(R"({"timeSpent":3600,"originalEstimateSeconds":7200})") << QVariant();
    QTest::newRow("empty") << QByteArray("{}") << QVariant();
}

void tst_CardFieldDisplay::timeTrackingSummary()
{
    QFETCH(QByteArray, json);
    QFETCH(QVariant, expected);
    // Passes the bare member map, without the field id and schema that from() takes.
    const std::optional<QString> summary = CardFieldDisplay::timeTrackingSummary(value(json.constData()).toObject());
    QCOMPARE(summary.has_value(), expected.isValid());
    if (summary)
        QCOMPARE(*summary, expected.toString());
}

// The fixed sizes make any added or removed id fail here, so a change to a set has to be made in
// this test too.
void tst_CardFieldDisplay::catalogueSets()
{
    QCOMPARE(CardFieldDisplay::excludedFieldIds().size(), 7);
    // Summary and status, plus the six Jira ids that the card's own elements name.
    QCOMPARE(CardFieldDisplay::standardFieldIds().size(), 8);
    QCOMPARE(CardFieldDisplay::supportedSchemaTypes().size(), 17);
    QCOMPARE(CardFieldDisplay::unsupportedSchemaTypes().size(), 13);
    QCOMPARE(CardFieldDisplay::durationFieldIds().size(), 6);

    QVERIFY(CardFieldDisplay::excludedFieldIds().contains("description"));
    QVERIFY(CardFieldDisplay::standardFieldIds().contains("labels"));
    QVERIFY(CardFieldDisplay::standardFieldIds().contains("fixVersions"));
    // Lookup in this set is case-sensitive, unlike the duration ids, where display() expects
    // TIMESPENT to work like timespent.
    QVERIFY(!CardFieldDisplay::standardFieldIds().contains("fixversions"));
    // The singular and plural names differ by one letter and belong to opposite sets.
    QVERIFY(CardFieldDisplay::supportedSchemaTypes().contains("issuelink"));
    QVERIFY(!CardFieldDisplay::supportedSchemaTypes().contains("issuelinks"));
    QVERIFY(CardFieldDisplay::unsupportedSchemaTypes().contains("issuelinks"));
    QVERIFY(!CardFieldDisplay::unsupportedSchemaTypes().contains("issuelink"));

    // Separate reader objects from the issue's own, created once.
    QCOMPARE(&CardFieldDisplay::timestampFormatter(), &CardFieldDisplay::timestampFormatter());
    QCOMPARE(CardFieldDisplay::dateOnlyFormatter().patternText(), QStringLiteral("yyyy-MM-dd"));

    // Equality of displays.
    QVERIFY(CardFieldDisplay::user("A") == CardFieldDisplay::user("A"));
    // The avatar takes part in equality, and in the next check so does the kind: text and user
    // with the same string are different.
    QVERIFY(!(CardFieldDisplay::user("A") == CardFieldDisplay::user("A", QStringLiteral("u"))));
    QVERIFY(!(CardFieldDisplay::text("A") == CardFieldDisplay::user("A")));
    QVERIFY(!(CardFieldDisplay::flag(true) == CardFieldDisplay::flag(false)));
}

// A field is refused when its id is standard or excluded, when it has no schema, or when its type
// is not supported. Arrays are judged by their item type, so arrays of attachments or statuses are
// refused, while an array that names no item type is accepted.
void tst_CardFieldDisplay::offeredFields_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("offered");
    QTest::newRow("labels") << QByteArray(R"({"id":"labels","name":"Labels","custom":false,"schema":{"type":"array","items":"string"}})") << false;
    QTest::newRow("description") << QByteArray(R"({"id":"description","name":"D","custom":false,"schema":{"type":"string"}})") << false;
    QTest::newRow("array of attachments") << QByteArray(R"({"id":"attachment2","name":"A","custom":false,"schema":{"type":"array","items":"attachment"}})") << false;
    QTest::newRow("array without items") << QByteArray(R"({"id":"customfield_1","name":"A","custom":true,"schema":{"type":"array"}})") << true;
    QTest::newRow("no schema") << QByteArray(R"({"id":"customfield_2","name":"N","custom":true})") << false;
    QTest::newRow("option") << QByteArray(R"({"id":"customfield_3","name":"O","custom":true,"schema":{"type":"option","customId":3}})") << true;
    QTest::newRow("issuelink supported") << QByteArray(R"({"id":"customfield_4","name":"L","custom":true,"schema":{"type":"issuelink"}})") << true;
    QTest::newRow("issuelinks unsupported") << QByteArray(R"({"id":"customfield_5","name":"L","custom":true,"schema":{"type":"issuelinks"}})") << false;
    QTest::newRow("unknown type") << QByteArray(R"({"id":"customfield_6","name":"X","custom":true,"schema":{"type":"sd-feedback"}})") << false;
    QTest::newRow("array of status") << QByteArray(R"({"id":"customfield_7","name":"S","custom":true,"schema":{"type":"array","items":"status"}})") << false;
    // Ids are matched with their case, so this one is not taken for the standard field labels and
    // its string type decides.
    QTest::newRow("Labels in capitals is not standard") << QByteArray(R"({"id":"Labels","name":"L","custom":true,"schema":{"type":"string"}})") << true;
}

void tst_CardFieldDisplay::offeredFields()
{
    QFETCH(QByteArray, field);
    QFETCH(bool, offered);
    QCOMPARE(CardFieldDisplay::isOfferedAsCardField(decodeJson<JiraField>(field)), offered);
}

// Starts the tests without a GUI application. The moc output is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_CardFieldDisplay)
#include "tst_CardFieldDisplay.moc"
