// The board's drawing rules as tables: limit state, lane and epic colours,
// due-date text and colour against a fixed today, type and priority symbols,
// initials, usable picture addresses, the upper-half drop rule, story points,
// browse addresses, and the card prepared from an issue.
#include "BoardTestFakes.h"

#include "board/BoardCard.h"
#include "board/BoardCardContext.h"
#include "board/BoardPresentation.h"
#include "board/IssueTransferItem.h"
#include "model/JiraIssueFields.h"

#include <QtTest>

using P = BoardPresentation;
// QTest::addColumn takes only types declared to Qt's meta-type system, so each optional used as a
// column has to be declared before the class.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

class tst_BoardPresentation : public QObject
{
    Q_OBJECT

private slots:
    // The expected texts are in US English form, such as "Jun 15" and "2.5 pts". Pinning the
    // default locale keeps anything that formats by it from following the machine's own.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Both limits are inclusive: 5 with a maximum of 5 is Normal and 6 is Over, 3 with a minimum
    // of 3 is Normal and 2 is Under.
    void limitState_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<std::optional<qint64>>("min");
        QTest::addColumn<std::optional<qint64>>("max");
        QTest::addColumn<P::LimitState>("expected");
        const std::optional<qint64> none;
        QTest::newRow("at max") << qint64(5) << none << std::optional<qint64>(5) << P::LimitState::Normal;
        QTest::newRow("over max") << qint64(6) << none << std::optional<qint64>(5) << P::LimitState::Over;
        QTest::newRow("under min") << qint64(2) << std::optional<qint64>(3) << none << P::LimitState::Under;
        QTest::newRow("at min") << qint64(3) << std::optional<qint64>(3) << none << P::LimitState::Normal;
        // With a minimum of 3 and a maximum of 1, a count of 2 breaks both limits at once. The
        // maximum has to be tested first for this row to give Over.
        QTest::newRow("max wins") << qint64(2) << std::optional<qint64>(3) << std::optional<qint64>(1) << P::LimitState::Over;
        QTest::newRow("no limits") << qint64(900) << none << none << P::LimitState::Normal;
    }
    void limitState()
    {
        QFETCH(qint64, count);
        QFETCH(std::optional<qint64>, min);
        QFETCH(std::optional<qint64>, max);
        QFETCH(P::LimitState, expected);
        QCOMPARE(P::limitState(count, min, max), expected);
        // The QML face reads undefined limits as absent.
        P presentation;
        // Runs on the same rows as the static function, so the two cannot come to disagree
        // unnoticed. An absent limit goes in as an invalid QVariant and not as 0, which would be a
        // real limit.
        QCOMPARE(presentation.limitStateOf(int(count), min ? QVariant(*min) : QVariant(),
                                           max ? QVariant(*max) : QVariant()), expected);
    }

    // Two prefixes lead to the same numbered colours. A key that is present but not recognised
    // falls back to purple, while no key at all gives an empty name.
    void colorKeys_data()
    {
        QTest::addColumn<std::optional<QString>>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("color_3") << std::optional<QString>("color_3") << "green";
        QTest::newRow("ghx-label-3") << std::optional<QString>("ghx-label-3") << "green";
        // Purple is the fallback too, so this row alone cannot tell a mapped 6 from an unknown
        // key; the rows for 1, 3 and 7 show that the number is really read.
        QTest::newRow("color_6") << std::optional<QString>("color_6") << "purple";
        QTest::newRow("color_7") << std::optional<QString>("color_7") << "pink";
        QTest::newRow("ghx-label-1") << std::optional<QString>("ghx-label-1") << "brown";
        // Matching is case-sensitive: the same number in lower case gives green.
        QTest::newRow("capital C") << std::optional<QString>("Color_3") << "purple";
        // The number must match as a whole. Reading only the first digit would take 10 for 1 and
        // give brown.
        QTest::newRow("ten") << std::optional<QString>("ghx-label-10") << "purple";
        QTest::newRow("empty key") << std::optional<QString>("") << "purple";
        QTest::newRow("no colour") << std::optional<QString>() << "";
    }
    void colorKeys()
    {
        QFETCH(std::optional<QString>, key);
        QFETCH(QString, expected);
        QCOMPARE(P::colorNameForKey(key), expected);
    }

    // A stored text that is no valid ISO date is shown unchanged and in the neutral tone, so a bad
    // value neither vanishes from the card nor looks overdue.
    void dueDate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<P::DueTone>("tone");
        QTest::newRow("today") << "2024-06-15" << "Jun 15" << P::DueTone::Today;
        QTest::newRow("yesterday") << "2024-06-14" << "Jun 14" << P::DueTone::Overdue;
        QTest::newRow("tomorrow") << "2024-06-16" << "Jun 16" << P::DueTone::Secondary;
        QTest::newRow("leading zero") << "2024-07-05" << "Jul 5" << P::DueTone::Secondary;
        QTest::newRow("slashes") << "15/06/2024" << "15/06/2024" << P::DueTone::Secondary;
        // Has the right shape but names no real day. It must not roll over into March, nor count
        // as overdue although its month lies before the fixed today.
        QTest::newRow("no such day") << "2024-02-30" << "2024-02-30" << P::DueTone::Secondary;
    }
    void dueDate()
    {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QFETCH(P::DueTone, tone);
        QCOMPARE(P::dueDateText(stored), text);
        // Today is handed in, not read from the clock, so the tones hold on whatever day the test
        // runs.
        QCOMPARE(P::dueDateTone(stored, QDate(2024, 6, 15)), tone);
    }

    // One table serves two functions: the flag in the first column picks the priority or the issue
    // type lookup, and the two lambdas below fill it in.
    void symbols_data()
    {
        QTest::addColumn<bool>("priority");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("color");
        auto type = [](const char *row, std::optional<QString> name, const char *symbol, const char *color) {
            QTest::newRow(row) << false << name << QString(symbol) << QString(color);
        };
        auto prio = [](const char *row, std::optional<QString> name, const char *symbol, const char *color) {
            QTest::newRow(row) << true << name << QString(symbol) << QString(color);
        };
        type("no type", std::nullopt, "doc.text", "secondary");
        // Both spellings contain "task", so the sub-task check has to win over the plain Task one,
        // which would give the blue check mark.
        type("Sub-task", QString("Sub-task"), "square.split.2x1", "cyan");
        type("Subtask", QString("Subtask"), "square.split.2x1", "cyan");
        type("Task", QString("Task"), "checkmark.square", "blue");
        // The name holds both words; the bug symbol wins although "Story" stands first in the
        // text.
        type("bug before story", QString("Story Bug"), "ladybug", "red");
        type("Story", QString("Story"), "book", "green");
        type("Epic", QString("Epic"), "bolt", "purple");
        type("Improvement", QString("Improvement"), "arrow.up.circle", "secondary");
        type("New Feature", QString("New Feature"), "star", "secondary");
        type("other type", QString("Spike"), "doc.text", "secondary");
        // The minus sign is shared by no priority, Medium and unknown names; only the yellow of
        // Medium sets it apart.
        prio("no priority", std::nullopt, "minus", "secondary");
        prio("Highest", QString("Highest"), "chevron.up.2", "red");
        prio("Blocker", QString("Blocker"), "chevron.up.2", "red");
        prio("High", QString("High"), "chevron.up", "orange");
        prio("Medium", QString("Medium"), "minus", "yellow");
        // "Lowest" contains "Low" as "Highest" contains "High", so the longer names must be told
        // apart from the shorter ones, or the double chevrons would be lost.
        prio("Lowest", QString("Lowest"), "chevron.down.2", "gray");
        prio("Low", QString("Low"), "chevron.down", "blue");
        prio("P1", QString("P1"), "minus", "secondary");
    }
    void symbols()
    {
        QFETCH(bool, priority);
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, symbol);
        QFETCH(QString, color);
        const P::Symbol got = priority ? P::prioritySymbol(name) : P::issueTypeSymbol(name);
        QCOMPARE(got.name, symbol);
        QCOMPARE(got.color, color);
    }

    // The initial is the first character as a reader sees it, which can take several QChars, put
    // in upper case.
    void avatars_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("lower case") << "ada" << "A";
        // The letter and its combining accent are two code points. Taking one QChar would drop the
        // accent, and the comparison does not normalise, so the result must stay decomposed.
        QTest::newRow("accent, decomposed") << QString::fromUtf8("e\u0301mile") << QString::fromUtf8("E\u0301");
        // Outside the basic plane, so it fills two QChars; cutting after the first would leave
        // half a surrogate pair.
        QTest::newRow("emoji") << QString::fromUtf8("\U0001F600 smile") << QString::fromUtf8("\U0001F600");
        // The name is not trimmed, so the space itself is the initial.
        QTest::newRow("leading space") << " Bo" << " ";
        // Upper case can be longer than its source: one letter becomes two, so callers cannot
        // count on a single character.
        QTest::newRow("sharp s") << QString::fromUtf8("\u00dfen") << "SS";
        QTest::newRow("empty") << "" << "";
    }
    void avatars()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(P::initials(name), initials);
    }

    // The exact middle belongs to the lower half: with a height of 100, 49.9 drops before the card
    // and 50 does not.
    void upperHalfRule_data()
    {
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("before");
        QTest::newRow("49.9 of 100") << 49.9 << 100.0 << true;
        QTest::newRow("50 of 100") << 50.0 << 100.0 << false;
        QTest::newRow("99 of 100") << 99.0 << 100.0 << false;
        // The same rule at a height of 1, where the middle is 0.5.
        QTest::newRow("not laid out, 0.4") << 0.4 << 1.0 << true;
        QTest::newRow("not laid out, 0.5") << 0.5 << 1.0 << false;
    }
    void upperHalfRule()
    {
        QFETCH(double, y);
        QFETCH(double, height);
        QFETCH(bool, before);
        QCOMPARE(P::dropsBefore(y, height), before);
    }

    void textsAndLinks()
    {
        QCOMPARE(P::storyPointsText(2.5), QStringLiteral("2.5 pts"));
        QCOMPARE(P::storyPointsText(0.5), QStringLiteral("0.5 pts"));
        // Whole numbers show no decimals, and zero still gives a text instead of an empty one.
        QCOMPARE(P::storyPointsText(3), QStringLiteral("3 pts"));
        QCOMPARE(P::storyPointsText(0), QStringLiteral("0 pts"));
        QCOMPARE(P::browseUrl("https://x.example/", "A-1"), QStringLiteral("https://x.example/browse/A-1"));
        QCOMPARE(P::browseUrl("https://x.example//", "A-1"), QStringLiteral("https://x.example//browse/A-1"));
        QCOMPARE(P::browseUrl("https://x.example", "A-1"), QStringLiteral("https://x.example/browse/A-1"));
        // Without a site address there is no link, rather than a relative "/browse/A-1".
        QCOMPARE(P::browseUrl("", "A-1"), QString());
        // The payload is written by one class and read by another, so the round trip guards the
        // JSON they share. An empty status id must come back as empty and not make the parse fail.
        const QString payload = P::transferPayload("A-1", "10001", "To Do", "");
        const auto item = IssueTransferItem::tryFromJson(payload.toUtf8());
        QVERIFY(item);
        QCOMPARE(item->sourceColumnId, QStringLiteral("To Do"));
        QCOMPARE(item->currentStatusId, QString());
    }

    void cardFromIssue()
    {
        // Filled by position: key, status id, summary, category, assignee id, type id. The
        // assignee "u1" is what later yields the name "User u1".
        JiraIssue issue = makeIssue(IssueSpec{"K-1", "1", "Summary", "new", QStringLiteral("u1"), QStringLiteral("10")});
        JiraIssueFields &fields = issue.mutableFields();
        fields.labels = QStringList{"a", "b", "c", "d", "e"};
        fields.fixVersions = QList<JiraFixVersion>{JiraFixVersion{}, JiraFixVersion{}};
        (*fields.fixVersions)[0].name = QStringLiteral("1.0");
        (*fields.fixVersions)[1].name = QStringLiteral("1.1");
        EpicLink epic;
        epic.key = QStringLiteral("EP-1");
        epic.summary = QStringLiteral("Epic summary");
        EpicLink::EpicColor color;
        // Key 5 must reach the card as the colour name "blue", not as the raw key.
        color.key = QStringLiteral("ghx-label-5");
        epic.color = color;
        fields.epic = epic;
        fields.duedate = QStringLiteral("2024-06-15");
        JiraPriority priority;
        priority.name = QStringLiteral("High");
        priority.iconUrl = QStringLiteral("javascript:alert(1)");
        fields.priority = priority;
        fields.additionalFields.insert(QStringLiteral("customfield_1"), AnyCodableValue(3.5));
        fields.additionalFields.insert(QStringLiteral("customfield_2"), AnyCodableValue(QStringLiteral("Team A")));
        fields.additionalFields.insert(QStringLiteral("customfield_3"), AnyCodableValue(true));
        // Has a value and is asked for below, but gets no definition, so the card has to leave it
        // out.
        fields.additionalFields.insert(QStringLiteral("customfield_9"), AnyCodableValue(QStringLiteral("no definition")));

        BoardCardContext context;
        context.storyPointsKey = QStringLiteral("customfield_1");
        // Registers a definition under its own id in the context, which the lambda captures by
        // reference; the schema type decides how the card presents the value.
        auto define = [&](const char *id, const char *name, const char *type) {
            JiraField field;
            field.id = QString::fromLatin1(id);
            field.name = QString::fromLatin1(name);
            JiraField::FieldSchema schema;
            schema.type = QString::fromLatin1(type);
            field.schema = schema;
            context.fieldDefinitions.insert(field.id, field);
        };
        define("customfield_2", "Team", "string");
        define("customfield_3", "Flagged", "boolean");
        // The order differs from that of the ids on purpose: the card follows this list, so 3
        // comes first, 9 is dropped and 2 comes second.
        context.extraFieldIds = {"customfield_3", "customfield_9", "customfield_2"};

        const BoardCard card = BoardCard::from(issue, context);
        QCOMPARE(card.key, QStringLiteral("K-1"));
        QCOMPARE(card.statusId, QStringLiteral("1"));
        QVERIFY(card.hasIssueType);
        QCOMPARE(card.labels.size(), 5);
        QCOMPARE(card.fixVersions, QStringLiteral("1.0, 1.1"));
        QCOMPARE(card.epicKey, QStringLiteral("EP-1"));
        QCOMPARE(card.epicName, QStringLiteral("Epic summary"));
        QCOMPARE(card.epicColor, QStringLiteral("blue"));
        QCOMPARE(card.storyPoints, QStringLiteral("3.5 pts"));
        // The card keeps the stored date; turning it into "Jun 15" and choosing a tone are
        // separate steps.
        QCOMPARE(card.dueDate, QStringLiteral("2024-06-15"));
        QVERIFY(card.hasAssignee);
        QCOMPARE(card.assigneeName, QStringLiteral("User u1"));
        QVERIFY(card.hasPriority);
        // The priority itself remains; only its address is emptied.
        QCOMPARE(card.priorityIconUrl, QString()); // not a picture address
        QCOMPARE(card.extraFields.size(), 2);
        QCOMPARE(card.extraFields.at(0).name, QStringLiteral("Flagged"));
        // A boolean field becomes a flag with its own value, where the string field after it
        // carries text.
        QCOMPARE(card.extraFields.at(0).kind, BoardCardField::Kind::Flag);
        QVERIFY(card.extraFields.at(0).flag);
        QCOMPARE(card.extraFields.at(1).text, QStringLiteral("Team A"));

        // Without the resolved key there are no story points.
        QCOMPARE(BoardCard::from(issue, BoardCardContext{}).storyPoints, QString());
        // The issue still holds its custom values; with no ids listed in the context none of them
        // becomes a field.
        QVERIFY(BoardCard::from(issue, BoardCardContext{}).extraFields.isEmpty());
    }
};

QTEST_MAIN(tst_BoardPresentation)
#include "tst_BoardPresentation.moc"
