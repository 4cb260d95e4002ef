// decodeJson() reads reply bytes with the fast reader; the same text read by
// Qt's reader (JsonDocumentIO::parse) and decoded from the QJsonValue must
// give the same values and the same errors, whichever reader accepts it.

#include "model/AnyCodableValue.h"
#include "model/JiraStatus.h"
#include "model/JsonCodec.h"

#include <QtTest>

#include <atomic>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

namespace {

QString errorText(const DecodingError &error)
{
    return DecodingError::kindName(error.kind()) + QStringLiteral(" | ") + error.codingPath() + QStringLiteral(" | ")
        + error.description();
}

template<class T>
void compareReaders(const QByteArray &json)
{
    std::optional<T> fast;
    std::optional<T> qt;
    QString fastError;
    QString qtError;
    try {
        fast = decodeJson<T>(json);
    } catch (const DecodingError &error) {
        fastError = errorText(error);
    }
    try {
        qt = decodeJson<T>(JsonDocumentIO::parse(json));
    } catch (const DecodingError &error) {
        qtError = errorText(error);
    }
    QCOMPARE(fastError, qtError);
    QCOMPARE(fast.has_value(), qt.has_value());
    if (fast)
        QVERIFY2(jsonEquals(*fast, *qt), encodeJson(*fast).constData());
}

// A record whose member holds JSON text that is decoded on its own, inside
// the outer decode.
struct Wrapped
{
    JiraStatus status;
    QString after;
};

} // namespace

template<>
struct JsonCodec<Wrapped>
{
    static Wrapped decode(const JsonView &value, const CodingPath &path)
    {
        const JsonObjectView object = value.toObject();
        Wrapped wrapped;
        wrapped.status = decodeJson<JiraStatus>(JsonCodec<QString>::decode(object.value(QLatin1String("inner")), path).toUtf8());
        wrapped.after = JsonCodec<QString>::decode(object.value(QLatin1String("after")), path);
        return wrapped;
    }
};

class tst_JsonView : public QObject
{
    Q_OBJECT

private slots:
    void sameAsQtReader_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Numbers: whole values within qint64 are integers, however written.
        QTest::newRow("numbers") << QByteArray("[3, 3.0, 1e3, -0, -0.0, 3.5, -2.25e-3, 1e19, 9223372036854775807, "
                                               "-9223372036854775808, 9223372036854775808, 12345678901234567890]");
        QTest::newRow("number beyond 64 bits") << QByteArray("[123456789012345678901234567890]");
        QTest::newRow("negative beyond 64 bits") << QByteArray("[-9223372036854775809]");
        QTest::newRow("number out of range") << QByteArray("[1e400]");
        QTest::newRow("number with a bare point") << QByteArray("[1.]");
        // Objects: key order is code point order, a repeated key means its last value.
        QTest::newRow("keys out of order") << QByteArray(R"({"b":"x","a":"y","c":1})");
        QTest::newRow("repeated key") << QByteArray(R"({"a":1,"a":"x","b":2})");
        QTest::newRow("repeated key, last valid") << QByteArray(R"({"a":"x","a":1})");
        QTest::newRow("keys beyond the BMP") << QByteArray("{\"\xF0\x9F\x98\x80\":\"x\",\"\xEF\xBC\xA1\":\"y\",\"a\":1}");
        QTest::newRow("many keys") << [] {
            QByteArray json = "{";
            for (int i = 40; i > 0; --i)
                json += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
            json += R"("k7":"late"})";
            return json;
        }();
        // Text.
        QTest::newRow("texts") << QByteArray("[\"\", \"\\u0000\", \"caf\\u00e9\", \"\\ud83d\\ude00\", \"a\\\"b\\\\c\"]");
        QTest::newRow("lone surrogate") << QByteArray("[\"\\ud800\"]");
        QTest::newRow("raw control character") << QByteArray("[\"a\x01\"]");
        QTest::newRow("invalid UTF-8") << QByteArray("[\"\xC3\x28\"]");
        // Documents.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"a\":1}");
        QTest::newRow("bare number") << QByteArray(" 42 ");
        QTest::newRow("bare string") << QByteArray("\"x\"");
        QTest::newRow("bare null") << QByteArray("null");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("garbage after") << QByteArray("[1]x");
        QTest::newRow("unterminated") << QByteArray(R"({"a":[1,2)");
        QTest::newRow("deep nesting") << QByteArray(600, '[') + QByteArray(600, ']');
        QTest::newRow("status") << QByteArray(R"({"id":"3","name":"Done","statusCategory":{"id":3,"key":"done",)"
                                              R"("name":"Done","colorName":"green"},"id":"4"})");
        QTest::newRow("status with a wrong member") << QByteArray(R"({"id":"3","name":7})");
    }

    void sameAsQtReader()
    {
        QFETCH(QByteArray, json);
        compareReaders<AnyCodableValue>(json);
        compareReaders<QMap<QString, qint64>>(json);
        compareReaders<QMap<QString, QString>>(json);
        compareReaders<QList<qint64>>(json);
        compareReaders<QList<double>>(json);
        compareReaders<QList<QString>>(json);
        compareReaders<QString>(json);
        compareReaders<JiraStatus>(json);
    }

    void integersKeepTheirCase()
    {
        const AnyCodableValue value = decodeJson<AnyCodableValue>(QByteArray("[3.0, -0.0, 1e19, [2e0]]"));
        QCOMPARE(value.at(0).type(), AnyCodableValue::Type::Int);
        QCOMPARE(value.at(1).type(), AnyCodableValue::Type::Int);
        QCOMPARE(value.at(2).type(), AnyCodableValue::Type::Double);
        QCOMPARE(value.at(3).at(0).type(), AnyCodableValue::Type::Int);
    }

    void decodeInsideADecode()
    {
        const QByteArray json = "{\"inner\":\"{\\\"id\\\":\\\"1\\\",\\\"name\\\":\\\"Open\\\"}\",\"after\":\"kept\"}";
        const Wrapped wrapped = decodeJson<Wrapped>(json);
        QCOMPARE(wrapped.status.name, QStringLiteral("Open"));
        QCOMPARE(wrapped.after, QStringLiteral("kept"));
    }

    // Values are shared by content: the first and second element of each
    // row are compared, in one document and across two.
    void sameContent_data()
    {
        QTest::addColumn<QByteArray>("pair");
        QTest::addColumn<bool>("same");
        const QByteArray url = "https://site.example/rest/api/3/user?accountId=5b10a2844c20165700ede21g";
        QTest::newRow("equal") << "[{\"a\":\"" + url + "\",\"n\":[1,2.5,null,true]},{\"a\":\"" + url
                + "\",\"n\":[1,2.5,null,true]}]"
                               << true;
        QTest::newRow("a long text differs in the middle")
            << "[{\"a\":\"" + url + "\"},{\"a\":\"" + QByteArray(url).replace("api/3", "api/4") + "\"}]" << false;
        QTest::newRow("the same letters split otherwise") << QByteArray(R"([{"ab":"c"},{"a":"bc"}])") << false;
        QTest::newRow("texts moved between values") << QByteArray(R"([["x","yz"],["xy","z"]])") << false;
        QTest::newRow("a number differs") << QByteArray(R"([{"a":"t","n":1},{"a":"t","n":2}])") << false;
        QTest::newRow("nesting differs") << QByteArray(R"([[1,[2]],[[1],2]])") << false;
        QTest::newRow("no texts") << QByteArray(R"([[1,[2,null]],[1,[2,null]]])") << true;
        QTest::newRow("empty texts") << QByteArray(R"([["",""],["",""]])") << true;
        QTest::newRow("text and a last one") << QByteArray(R"([["a","b"],["a","c"]])") << false;
    }

    void sameContent()
    {
        QFETCH(QByteArray, pair);
        QFETCH(bool, same);
        const JsonParsedDocument document(pair);
        const JsonArrayView both = document.root().toArray();
        QCOMPARE(both.at(0).sameContent(both.at(1)), same);
        QCOMPARE(both.at(1).sameContent(both.at(0)), same);
        QVERIFY(both.at(0).sameContent(both.at(0)));
        // The second value alone, in a document of its own, after a
        // different first text: its texts lie elsewhere in that buffer.
        const JsonParsedDocument other("[\"padding\"," + pair.mid(1));
        QCOMPARE(both.at(0).sameContent(other.root().toArray().at(2)), same);
        QCOMPARE(both.at(0).sameContent(other.root().toArray().at(1)), true);
    }

    // Pages decoded on several threads at once each get a reader; the
    // readers (and their buffers) are then shared by every thread, not kept
    // by each thread that ever decoded, and are freed when asked.
    void readersAreSharedAndReleased()
    {
        JsonParsedDocument::releaseSpareReaders();
        const QByteArray page = "{\"issues\":[" + QByteArray("{\"key\":\"HBR-1\"},").repeated(2000) + "{}]}";
        constexpr int atOnce = 4;
        const auto decodeOnThreads = [&page](int threads, bool together) {
            std::latch allParsed(together ? threads : 1);
            std::vector<std::thread> workers;
            std::atomic<int> read{0};
            for (int i = 0; i < threads; ++i) {
                workers.emplace_back([&] {
                    const JsonParsedDocument document(page);
                    if (together)
                        allParsed.arrive_and_wait();
                    if (document.root().toObject().value(QLatin1String("issues")).toArray().size() == 2001)
                        ++read;
                });
                if (!together)
                    workers.back().join();
            }
            for (std::thread &worker : workers) {
                if (worker.joinable())
                    worker.join();
            }
            return read.load();
        };

        QCOMPARE(decodeOnThreads(atOnce, true), atOnce);
        QCOMPARE(JsonParsedDocument::spareReaderCount(), atOnce);
        // New threads, one after another, reuse them.
        QCOMPARE(decodeOnThreads(6, false), 6);
        QCOMPARE(JsonParsedDocument::spareReaderCount(), atOnce);

        JsonParsedDocument::releaseSpareReaders();
        QCOMPARE(JsonParsedDocument::spareReaderCount(), 0);
        QCOMPARE(decodeOnThreads(1, false), 1);
        QCOMPARE(JsonParsedDocument::spareReaderCount(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_JsonView)
#include "tst_JsonView.moc"
