#include "model/JsonCodec.h"
#include "model/JiraStatus.h"

#include <QJsonDocument>
#include <QtTest>

#include <vector>

namespace {

// A record exercising every kind of member the layer supports.
struct Probe
{
    QString text;
    bool flag = false;
    qint64 count = 0;
    int small = 0;
    double ratio = 0;
    std::optional<QString> note;
    std::optional<QList<JiraStatus>> statuses;
    std::vector<qint64> numbers;
    std::optional<QMap<QString, qint64>> byName;
    std::optional<QString> loose;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("text", &Probe::text),
            jsonField("flag", &Probe::flag),
            jsonField("count", &Probe::count),
            jsonField("small", &Probe::small),
            jsonField("ratio", &Probe::ratio),
            jsonField("note", &Probe::note),
            jsonField("statuses", &Probe::statuses),
            jsonField("numbers", &Probe::numbers),
            jsonField("byName", &Probe::byName),
            jsonField<TextOrIntegerCodec>("loose", &Probe::loose),
        };
    }
    friend bool operator==(const Probe &a, const Probe &b) { return jsonEquals(a, b); }
};

const QByteArray probeJson = R"({"text":"t","flag":true,"count":3,"small":-4,"ratio":0.5,
    "note":"n","statuses":[{"id":"1","name":"Open","statusCategory":{"id":2,"key":"new","name":"To Do"}}],
    "numbers":[1,2],"byName":{"a":1,"b":2},"loose":"L","extra":{"ignored":[1,2,3]}})";

QJsonObject probeObject()
{
    return QJsonDocument::fromJson(probeJson).object();
}

QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

QJsonValue parsed(const char *json)
{
    return JsonDocumentIO::parse(QByteArray(json));
}

} // namespace

class tst_JsonCodec : public QObject
{
    Q_OBJECT

private slots:
    void decodesEveryMemberKind()
    {
        const Probe p = decodeJson<Probe>(probeJson);
        QCOMPARE(p.text, QStringLiteral("t"));
        QVERIFY(p.flag);
        QCOMPARE(p.count, 3);
        QCOMPARE(p.small, -4);
        QCOMPARE(p.ratio, 0.5);
        QCOMPARE(p.note, QStringLiteral("n"));
        QVERIFY(p.statuses);
        QCOMPARE(p.statuses->size(), 1);
        QCOMPARE(p.statuses->at(0).statusCategory->key, QStringLiteral("new"));
        QCOMPARE(p.numbers, (std::vector<qint64>{1, 2}));
        QCOMPARE(p.byName->value(QStringLiteral("b")), 2);
        QCOMPARE(p.loose, QStringLiteral("L"));

        // decode -> encode -> decode gives an equal value; unknown keys are not kept.
        const QByteArray encoded = encodeJson(p);
        QVERIFY(!encoded.contains("extra"));
        QVERIFY(!encoded.contains('\n'));
        QCOMPARE(decodeJson<Probe>(encoded), p);
    }

    void strictTypes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("kind");
        using K = DecodingError::Kind;
        // Text only from strings.
        QTest::newRow("text from number") << "text" << QJsonValue(1) << int(K::TypeMismatch);
        QTest::newRow("text from bool") << "text" << QJsonValue(true) << int(K::TypeMismatch);
        QTest::newRow("text null") << "text" << QJsonValue(QJsonValue::Null) << int(K::ValueNotFound);
        QTest::newRow("text missing") << "text" << QJsonValue(QJsonValue::Undefined) << int(K::KeyNotFound);
        // Booleans only from true/false.
        QTest::newRow("bool from 1") << "flag" << QJsonValue(1) << int(K::TypeMismatch);
        QTest::newRow("bool from 0") << "flag" << QJsonValue(0) << int(K::TypeMismatch);
        QTest::newRow("bool from \"true\"") << "flag" << QJsonValue(QStringLiteral("true")) << int(K::TypeMismatch);
        // Integers only from whole numbers in range.
        QTest::newRow("int from string") << "count" << QJsonValue(QStringLiteral("3")) << int(K::TypeMismatch);
        QTest::newRow("int from fraction") << "count" << parsed("3.5") << int(K::DataCorrupted);
        QTest::newRow("int beyond 2^63") << "count" << parsed("9223372036854775808") << int(K::DataCorrupted);
        QTest::newRow("int from 1e19") << "count" << parsed("1e19") << int(K::DataCorrupted);
        QTest::newRow("int32 out of range") << "small" << parsed("2147483648") << int(K::DataCorrupted);
        QTest::newRow("double from string") << "ratio" << QJsonValue(QStringLiteral("0.5")) << int(K::TypeMismatch);
        // Optional members still need the right type.
        QTest::newRow("optional text from number") << "note" << QJsonValue(5) << int(K::TypeMismatch);
        QTest::newRow("list from object") << "numbers" << QJsonValue(QJsonObject()) << int(K::TypeMismatch);
        QTest::newRow("map from array") << "byName" << QJsonValue(QJsonArray()) << int(K::TypeMismatch);
        QTest::newRow("lenient text from bool") << "loose" << QJsonValue(false) << int(K::TypeMismatch);
        QTest::newRow("lenient text from fraction") << "loose" << parsed("1.5") << int(K::DataCorrupted);
    }

    void strictTypes()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(int, kind);
        try {
            decodeJson<Probe>(QJsonValue(with(probeObject(), key, value)));
            QFAIL("decoding should fail");
        } catch (const DecodingError &e) {
            QCOMPARE(int(e.kind()), kind);
            QCOMPARE(e.codingPath(), key);
            QVERIFY(QByteArray(e.what()).contains(key.toUtf8()));
        }
    }

    void wholeNumbersReadAsIntegers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("3") << QByteArray("3") << qint64(3);
        QTest::newRow("3.0") << QByteArray("3.0") << qint64(3);
        QTest::newRow("3e0") << QByteArray("3e0") << qint64(3);
        QTest::newRow("1e3") << QByteArray("1e3") << qint64(1000);
        QTest::newRow("-0") << QByteArray("-0") << qint64(0);
        QTest::newRow("-0.0") << QByteArray("-0.0") << qint64(0);
        QTest::newRow("max") << QByteArray("9223372036854775807") << std::numeric_limits<qint64>::max();
        QTest::newRow("min") << QByteArray("-9223372036854775808") << std::numeric_limits<qint64>::min();
    }

    void wholeNumbersReadAsIntegers()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, expected);
        QCOMPARE(decodeJson<qint64>(json), expected);
        QCOMPARE(decodeJson<Probe>(QJsonValue(with(probeObject(), "count", parsed(json)))).count, expected);
    }

    void optionalNullOrMissingIsAbsent()
    {
        for (const QJsonValue &v : {QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Undefined)}) {
            QJsonObject o = probeObject();
            for (const char *key : {"note", "statuses", "byName", "loose"})
                o = with(o, key, v);
            const Probe p = decodeJson<Probe>(QJsonValue(o));
            QVERIFY(!p.note && !p.statuses && !p.byName && !p.loose);
            // Absent members are written neither as keys nor as null.
            const QJsonObject written = encodeJsonValue(p).toObject();
            QVERIFY(!written.contains("note") && !written.contains("statuses") && !written.contains("byName"));
            QVERIFY(!encodeJson(p).contains("null"));
        }
    }

    void absentListDiffersFromEmptyList()
    {
        Probe a = decodeJson<Probe>(probeJson);
        Probe b = a;
        a.statuses.reset();
        b.statuses = QList<JiraStatus>();
        QVERIFY(a != b);
        QCOMPARE(QByteArray(encodeJson(b)).contains("\"statuses\":[]"), true);
    }

    void nestedPathsNameTheOffendingValue_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        using K = DecodingError::Kind;
        QTest::newRow("list element field") << QByteArray(R"([{"id":"1","name":"a"},{"id":"2"}])") << "[1].name"
                                            << int(K::KeyNotFound);
        QTest::newRow("nested record") << QByteArray(R"([{"id":"1","name":"a","statusCategory":{"id":"2","key":"k","name":"n"}}])")
                                       << "[0].statusCategory.id" << int(K::TypeMismatch);
        QTest::newRow("null element") << QByteArray(R"([{"id":"1","name":"a"},null])") << "[1]" << int(K::ValueNotFound);
        QTest::newRow("not an array") << QByteArray(R"({"id":"1"})") << "" << int(K::TypeMismatch);
        QTest::newRow("not an object") << QByteArray(R"(["x"])") << "[0]" << int(K::TypeMismatch);
        QTest::newRow("invalid JSON") << QByteArray(R"([{"id":)") << "" << int(K::DataCorrupted);
        QTest::newRow("number beyond double") << QByteArray("[1e400]") << "" << int(K::DataCorrupted);
        QTest::newRow("empty body") << QByteArray("") << "" << int(K::DataCorrupted);
    }

    void nestedPathsNameTheOffendingValue()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, path);
        QFETCH(int, kind);
        try {
            decodeJson<QList<JiraStatus>>(json);
            QFAIL("decoding should fail");
        } catch (const DecodingError &e) {
            QCOMPARE(int(e.kind()), kind);
            QCOMPARE(e.codingPath(), path);
        }
    }

    void mapKeysAppearInPaths()
    {
        QJsonObject o = probeObject();
        o.insert("byName", QJsonObject{{"a", 1}, {"weird key", "x"}});
        try {
            decodeJson<Probe>(QJsonValue(o));
            QFAIL("decoding should fail");
        } catch (const DecodingError &e) {
            QCOMPARE(e.codingPath(), QStringLiteral("byName.weird key"));
        }
    }

    void topLevelScalars()
    {
        QCOMPARE(decodeJson<QString>(QByteArray(" \"x\" ")), QStringLiteral("x"));
        QCOMPARE(decodeJson<qint64>(QByteArray("42")), 42);
        QCOMPARE(decodeJson<bool>(QByteArray("true")), true);
        QCOMPARE(encodeJson(QStringLiteral("a\"b")), QByteArray("\"a\\\"b\""));
        QCOMPARE(encodeJson(qint64(-7)), QByteArray("-7"));
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<qint64>(QByteArray("1,2")));
    }

    void nonFiniteDoublesCannotBeWritten()
    {
        Probe p = decodeJson<Probe>(probeJson);
        for (double bad : {qQNaN(), qInf(), -qInf()}) {
            p.ratio = bad;
            try {
                encodeJson(p);
                QFAIL("encoding should fail");
            } catch (const EncodingError &e) {
                QCOMPARE(e.codingPath(), QStringLiteral("ratio"));
            }
        }
    }

    void doubleEquality()
    {
        Probe a = decodeJson<Probe>(probeJson);
        Probe b = a;
        a.ratio = 0.0;
        b.ratio = -0.0;
        QVERIFY(a == b);
        a.ratio = b.ratio = qQNaN();
        QVERIFY(a != b);
    }

    void textEquality_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << "abc" << "abc" << true;
        QTest::newRow("differs") << "abc" << "abd" << false;
        QTest::newRow("case differs") << "Done" << "done" << false;
        QTest::newRow("NFC vs NFD") << QString::fromUtf16(u"Caf\u00e9") << QString::fromUtf16(u"Cafe\u0301") << true;
        QTest::newRow("Hangul NFC vs jamo") << QString::fromUtf16(u"\uAC00") << QString::fromUtf16(u"\u1100\u1161") << true;
        QTest::newRow("different accents") << QString::fromUtf16(u"e\u0301") << QString::fromUtf16(u"e\u0300") << false;
        QTest::newRow("empty vs accent") << QString() << QString::fromUtf16(u"\u0301") << false;
        QTest::newRow("latin1 differs") << QString::fromUtf16(u"\u00e9") << QString::fromUtf16(u"\u00e8") << false;
    }

    void textEquality()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        QCOMPARE(textEquals(a, b), equal);
        QCOMPARE(textEquals(b, a), equal);
        if (equal)
            QCOMPARE(textHash(a, 7), textHash(b, 7));
        // Records compare text the same way.
        JiraStatus x{QStringLiteral("1"), a, {}, {}, {}};
        JiraStatus y{QStringLiteral("1"), b, {}, {}, {}};
        QCOMPARE(x == y, equal);
    }

    void textOrIntegerKeepsText()
    {
        QCOMPARE(decodeJson<Probe>(QJsonValue(with(probeObject(), "loose", parsed("10001")))).loose,
                 QStringLiteral("10001"));
        QCOMPARE(decodeJson<Probe>(QJsonValue(with(probeObject(), "loose", parsed("1e4")))).loose,
                 QStringLiteral("10000"));
        Probe p = decodeJson<Probe>(QJsonValue(with(probeObject(), "loose", parsed("12"))));
        QCOMPARE(encodeJsonValue(p).toObject().value("loose"), QJsonValue(QStringLiteral("12")));
    }
};

QTEST_GUILESS_MAIN(tst_JsonCodec)
#include "tst_JsonCodec.moc"
