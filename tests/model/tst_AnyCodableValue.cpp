/*
 * Checks how AnyCodableValue decodes, compares, hashes and encodes JSON values. Inputs go through
 * parse() as JSON text or are built directly in C++, and several tests compare the two, so
 * decoding and the constructors have to agree. The table-driven tests take their rows from the
 * slot of the same name ending in _data. The slots share no state, so each can run alone or in any
 * order.
 */
#include "model/AnyCodableValue.h"

#include <QSet>
#include <QtTest>

using Type = AnyCodableValue::Type;

namespace {
// A DecodingError passes straight through to the caller, which kindsAreStrict() relies on. The top
// level may be a bare scalar such as 3 or null.
AnyCodableValue parse(const QByteArray &json)
{
    return decodeJson<AnyCodableValue>(json);
}
// Four UTF-16 units, the last being U+00E9. nfd() spells the same text in five, with a plain e
// followed by the combining accent U+0301, so the two differ unit by unit yet are canonically
// equivalent.
QString nfc() { return QString::fromUtf16(u"Jos\u00e9"); }
QString nfd() { return QString::fromUtf16(u"Jose\u0301"); }
} // namespace

class tst_AnyCodableValue : public QObject
{
    Q_OBJECT

private slots:
    // The value decides the type, not the spelling: a number that is whole and fits qint64 becomes
    // Int, so 3.0 and 1e3 are Int. Fractions and whole numbers out of range become Double.
    void numberCases_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("value");
        QTest::newRow("3") << QByteArray("3") << int(Type::Int) << 3.0;
        QTest::newRow("3.0") << QByteArray("3.0") << int(Type::Int) << 3.0;
        QTest::newRow("1e3") << QByteArray("1e3") << int(Type::Int) << 1000.0;
        // An integer has no negative zero, so the sign is lost here.
        QTest::newRow("-0") << QByteArray("-0") << int(Type::Int) << 0.0;
        QTest::newRow("3.5") << QByteArray("3.5") << int(Type::Double) << 3.5;
        QTest::newRow("1e-3") << QByteArray("1e-3") << int(Type::Double) << 1e-3;
        QTest::newRow("1e19") << QByteArray("1e19") << int(Type::Double) << 1e19;
        // One more than the largest qint64, so it falls to Double, while largestIntegerIsExact()
        // expects the number just below it to stay Int.
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << int(Type::Double) << 9223372036854775808.0;
    }

    void numberCases()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, type);
        QFETCH(double, value);
        const AnyCodableValue v = parse(json);
        QCOMPARE(int(v.type()), type);
        // The getter has to match the type just checked. Widening to double loses nothing for the
        // Int rows, whose largest value is 1000.
        if (v.isInt())
            QCOMPARE(double(v.toInt()), value);
        else
            QCOMPARE(v.toDouble(), value);
        // Also inside containers.
        QCOMPARE(int(parse("[" + json + "]").at(0).type()), type);
        QCOMPARE(int(parse("{\"k\":" + json + "}").member("k")->type()), type);
    }

    // Compares as qint64 because a double cannot hold the upper limit: 2^63 - 1 rounds to 2^63. A
    // decoder that read integers by way of double would fail here.
    void largestIntegerIsExact()
    {
        const AnyCodableValue v = parse("9223372036854775807");
        QCOMPARE(v.type(), Type::Int);
        QCOMPARE(v.toInt(), std::numeric_limits<qint64>::max());
        QCOMPARE(parse("-9223372036854775808").toInt(), std::numeric_limits<qint64>::min());
    }

    // Nothing is coerced between kinds: quoted digits stay a String, 1 is not a Bool, and empty
    // containers keep their own type instead of turning into Null.
    void kindsAreStrict()
    {
        QCOMPARE(parse("true").type(), Type::Bool);
        QCOMPARE(parse("1").type(), Type::Int);
        QCOMPARE(parse("\"123\"").type(), Type::String);
        QCOMPARE(parse("\"true\"").type(), Type::String);
        QCOMPARE(parse("null").type(), Type::Null);
        QCOMPARE(parse("[]").type(), Type::Array);
        QCOMPARE(parse("[]").size(), 0);
        QCOMPARE(parse("{}").type(), Type::Object);
        QCOMPARE(parse("{}").size(), 0);
        const AnyCodableValue mixed = parse(R"([1, "a", null])");
        QCOMPARE(mixed.size(), 3);
        QCOMPARE(mixed.at(0).type(), Type::Int);
        QCOMPARE(mixed.at(1).type(), Type::String);
        QCOMPARE(mixed.at(2).type(), Type::Null);
        QCOMPARE(mixed, AnyCodableValue::array({1, "a", nullptr}));
        // 1e400 is above the largest double, about 1.8e308, so decoding throws instead of storing
        // an infinity, even for a number inside an array.
        QVERIFY_THROWS_EXCEPTION(DecodingError, parse("[1e400]"));
    }

    // member() returns an optional, which keeps two cases apart: a key that holds null gives a
    // value of type Null, while a missing key gives nothing.
    void memberLookup()
    {
        const AnyCodableValue o = parse(R"({"avatarUrls":{"48x48":"https:\/\/a/48"},"gone":null})");
        QCOMPARE(o.member("avatarUrls")->member("48x48")->toString(), QStringLiteral("https://a/48"));
        QVERIFY(o.member("gone").has_value());
        QCOMPARE(o.member("gone")->type(), Type::Null);
        QVERIFY(!o.member("missing").has_value());
        // Values that are not objects have no members, so the lookup yields an empty optional and
        // not an error, even where the string or the array element equals the key.
        QVERIFY(!AnyCodableValue("s").member("s").has_value());
        QVERIFY(!AnyCodableValue::array({"k"}).member("k").has_value());
        QVERIFY(!AnyCodableValue().member("k").has_value());
        QCOMPARE(o["avatarUrls"], o.member("avatarUrls"));
    }

    void equality_data()
    {
        QTest::addColumn<AnyCodableValue>("a");
        QTest::addColumn<AnyCodableValue>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("null") << AnyCodableValue() << AnyCodableValue(nullptr) << true;
        QTest::newRow("int 1 vs double 1.0") << AnyCodableValue(1) << AnyCodableValue(1.0) << false;
        QTest::newRow("bool true vs int 1") << AnyCodableValue(true) << AnyCodableValue(1) << false;
        QTest::newRow("string 1 vs int 1") << AnyCodableValue("1") << AnyCodableValue(1) << false;
        QTest::newRow("null vs empty string") << AnyCodableValue() << AnyCodableValue("") << false;
        QTest::newRow("null vs empty array") << AnyCodableValue() << AnyCodableValue::array({}) << false;
        QTest::newRow("null vs empty object") << AnyCodableValue() << AnyCodableValue::object({}) << false;
        // The zeros differ in their sign bit but count as equal, so a hash taken from the raw bits
        // would fail the check in equality().
        QTest::newRow("0.0 vs -0.0") << AnyCodableValue(0.0) << AnyCodableValue(-0.0) << true;
        QTest::newRow("NaN vs NaN") << AnyCodableValue(qQNaN()) << AnyCodableValue(qQNaN()) << false;
        QTest::newRow("NFC vs NFD") << AnyCodableValue(nfc()) << AnyCodableValue(nfd()) << true;
        QTest::newRow("int vs int") << AnyCodableValue(qint64(1) << 62) << AnyCodableValue(qint64(1) << 62) << true;
        QTest::newRow("array order") << AnyCodableValue::array({1, 2}) << AnyCodableValue::array({2, 1}) << false;
        QTest::newRow("array length") << AnyCodableValue::array({1}) << AnyCodableValue::array({1, 1}) << false;
        // Objects compare by key and value, whatever the order of their members. Arrays do compare
        // by position, as the "array order" row shows.
        QTest::newRow("member order") << parse(R"({"a":1,"b":[true,null],"c":{"x":"y"}})")
                                      << parse(R"({"c":{"x":"y"},"b":[true,null],"a":1})") << true;
        QTest::newRow("built vs decoded object")
            << AnyCodableValue::object({{"z", 1}, {"a", AnyCodableValue::array({"x"})}})
            << parse(R"({"a":["x"],"z":1})") << true;
        QTest::newRow("object member value") << parse(R"({"a":1})") << parse(R"({"a":2})") << false;
        QTest::newRow("object extra member") << parse(R"({"a":1})") << parse(R"({"a":1,"b":1})") << false;
        // Canonical equivalence holds for keys as well as for string values, so these two objects
        // are equal and must hash alike.
        QTest::newRow("object keys NFC vs NFD") << AnyCodableValue::object({{nfc(), 1}})
                                                << AnyCodableValue::object({{nfd(), 1}}) << true;
        QTest::newRow("nested NFC vs NFD") << AnyCodableValue::array({AnyCodableValue::object({{"k", nfc()}})})
                                           << parse(QStringLiteral(R"([{"k":"%1"}])").arg(nfd()).toUtf8()) << true;
        QTest::newRow("null member vs missing") << parse(R"({"a":null})") << parse(R"({})") << false;
    }

    void equality()
    {
        QFETCH(AnyCodableValue, a);
        QFETCH(AnyCodableValue, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
        QCOMPARE(a != b, !equal);
        // Equal values must hash alike under the same seed, or a QSet could keep both. Unequal
        // pairs are left out because their hashes may collide.
        if (equal)
            QCOMPARE(qHash(a, 11), qHash(b, 11));
    }

    // The same object stands on both sides, so a comparison that returned true early for identical
    // addresses would fail here.
    void nanIsNotEqualToItself()
    {
        const AnyCodableValue nan(qQNaN());
        QVERIFY(!(nan == nan));
    }

    void hashingFollowsValue()
    {
        QSet<AnyCodableValue> set;
        set.insert(parse(R"({"a":1,"b":2})"));
        set.insert(parse(R"({"b":2,"a":1})"));
        set.insert(AnyCodableValue(0.0));
        set.insert(AnyCodableValue(-0.0));
        set.insert(AnyCodableValue(nfc()));
        set.insert(AnyCodableValue(nfd()));
        // Six inserts leave three entries, since each pair is equal: the object in either member
        // order, 0.0 with -0.0, and the two spellings of the name.
        QCOMPARE(set.size(), 3);
        // Different cases of the same number are different values, and
        // with this hasher their hashes differ too.
        set.insert(AnyCodableValue(1));
        set.insert(AnyCodableValue(1.0));
        QCOMPARE(set.size(), 5);
        QVERIFY(qHash(AnyCodableValue(1)) != qHash(AnyCodableValue(1.0)));
        // Swapping values between keys changes the object and, with this hasher, its hash.
        QVERIFY(qHash(parse(R"({"a":1,"b":2})")) != qHash(parse(R"({"a":2,"b":1})")));
    }

    // The type Double does not survive JSON for whole numbers: 3.0 decodes to Int 3, which is
    // unequal to the value written. Code that compares a value with its stored form has to expect
    // this.
    void doubleThreeComesBackAsInt()
    {
        const AnyCodableValue d(3.0);
        QCOMPARE(d.type(), Type::Double);
        const AnyCodableValue back = parse(encodeJson(d));
        QCOMPARE(back.type(), Type::Int);
        QCOMPARE(back.toInt(), 3);
        QVERIFY(back != d);
    }

    void roundTrip()
    {
        const QByteArray json = R"({"s":"x","i":-5,"d":2.5,"b":false,"n":null,"a":[1,[2,{"k":null}]],"o":{"e":{}}})";
        const AnyCodableValue v = parse(json);
        const AnyCodableValue again = parse(encodeJson(v));
        QCOMPARE(again, v);
        QCOMPARE(v.keys().size(), 7);
        // Every member exactly once.
        const QJsonObject written = QJsonDocument::fromJson(encodeJson(v)).object();
        QCOMPARE(written.size(), 7);
        // Walks a[1][1]: element 1 of a is [2,{"k":null}], and element 1 of that is the object
        // whose k is null and must still be there as a member.
        QCOMPARE(v.toObject().value("a").toArray().at(1).at(1).member("k")->type(), Type::Null);
    }

    // JSON has no notation for NaN or infinity, so encoding throws at the top level and inside
    // containers alike.
    void nonFiniteCannotBeWritten()
    {
        for (double bad : {qQNaN(), qInf(), -qInf()}) {
            QVERIFY_THROWS_EXCEPTION(EncodingError, encodeJson(AnyCodableValue(bad)));
            try {
                encodeJson(AnyCodableValue::object({{"outer", AnyCodableValue::array({1, bad})}}));
                // Reached only if encodeJson() returned without throwing.
                QFAIL("encoding should fail");
            } catch (const EncodingError &e) {
                // The path leads to the bad number: key outer, then index 1 of its array, after
                // the valid 1 at index 0.
                QCOMPARE(e.codingPath(), QStringLiteral("outer[1]"));
            }
        }
    }

    // Checks which type each C++ literal picks. A character pointer also converts to bool by a
    // built-in conversion, so "t" has to reach a string constructor and not become true.
    void literals()
    {
        QCOMPARE(AnyCodableValue(true).type(), Type::Bool);
        QCOMPARE(AnyCodableValue(7).type(), Type::Int);
        QCOMPARE(AnyCodableValue(7LL).toInt(), 7);
        QCOMPARE(AnyCodableValue(7u).type(), Type::Int);
        QCOMPARE(AnyCodableValue(0.25).type(), Type::Double);
        QCOMPARE(AnyCodableValue("t").toString(), QStringLiteral("t"));
        QCOMPARE(AnyCodableValue(u"\u00e9").toString(), QString::fromUtf16(u"\u00e9"));
        QCOMPARE(AnyCodableValue(QList<AnyCodableValue>{1, 2}), AnyCodableValue::array({1, 2}));
        QMap<QString, AnyCodableValue> m;
        m.insert("k", "v");
        QCOMPARE(AnyCodableValue(m), AnyCodableValue::object({{"k", "v"}}));
    }
};

QTEST_GUILESS_MAIN(tst_AnyCodableValue)
#include "tst_AnyCodableValue.moc"
