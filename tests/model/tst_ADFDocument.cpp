/*
 * Checks that rich-text JSON can be read into an ADFDocument and written out again without loss,
 * and that malformed input is refused with a precise error. Small table functions supply JSON
 * snippets, documentWith() wraps them in a minimal document, and the matching test decodes them
 * with decodeJson(), then inspects the result or encodes it again. Further tests cover the rules
 * for equality, the typed accessors and the limit on nesting. The last two tests run over a folder
 * of shared JSON samples and skip themselves when that folder is absent. No state is kept between
 * tests, so each builds its own documents.
 */
#include <QtTest>

#include "model/ADFDocument.h"

#include <QJsonDocument>

// The rich-text document model: decoding, writing back, plain text, equality,
// strictness of the attribute members it knows, and hostile nesting.
class tst_ADFDocument : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: a slot ending in _data fills a table, and the slot without the
    // suffix then runs once per row. Renaming one of a pair without the other leaves the test with
    // no rows to fetch from.
    void nodeRoundTrip_data();
    void nodeRoundTrip();
    void decodeFailures_data();
    void decodeFailures();
    void plainText_data();
    void plainText();
    void equality();
    void payloadOfDecodedNodes();
    void nestingDepthIsBounded();
    void sampleDocuments_data();
    void sampleDocuments();
    void everySampleDocumentWritesBackAsItCame();
};

namespace {

// Parses a fixture that must be a JSON array or object. A malformed fixture is a mistake in the
// test itself, so it aborts the whole run through qFatal with the parser's message instead of
// being counted as a failed row.
QJsonValue parseJson(const char *json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture %s: %s", json, qPrintable(error.errorString()));
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Gives a compact text form, so that a failed QCOMPARE can show both sides. Pass only arrays or
// objects: toObject() turns a scalar into an empty object, so the numbers 1 and 2 would both come
// out as "{}" and seem equal.
QByteArray canonical(const QJsonValue &value)
{
    // Object members are written sorted, so equal JSON gives equal text.
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Pastes the snippet unparsed between the content brackets, so it may be one node or several
// separated by commas, as the two-paragraph row of plainText_data() does. The first node then has
// the coding path content[0], on which the expected paths in decodeFailures_data() rely.
QByteArray documentWith(const QByteArray &nodeJson)
{
    return R"({"version":1,"type":"doc","content":[)" + nodeJson + "]}";
}

} // namespace

// One row per node and mark case: the node as sent and the node as written
// back. A node read from a document is written back as it came, with every
// attribute and member the model does not type.
void tst_ADFDocument::nodeRoundTrip_data()
{
    // The column names and types have to match the QFETCH lines in nodeRoundTrip(), since Qt Test
    // looks them up by name at run time and the compiler can't check them.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("paragraph with text")
        << QByteArray(R"({"type":"paragraph","content":[{"type":"text","text":"Hi"}]})")
        << QByteArray(R"({"type":"paragraph","content":[{"type":"text","text":"Hi"}]})");
    // An empty content list has to stay in the output. Dropping it would turn this node into one
    // with no content member, which the model treats as a different state.
    QTest::newRow("empty paragraph with localId and empty content")
        << QByteArray(R"({"type":"paragraph","content":[],"attrs":{"localId":"x"}})")
        << QByteArray(R"({"type":"paragraph","content":[],"attrs":{"localId":"x"}})");
    QTest::newRow("doc inside content reads as paragraph, written as doc")
        << QByteArray(R"({"type":"doc","content":[{"type":"text","text":"a"}]})")
        << QByteArray(R"({"type":"doc","content":[{"type":"text","text":"a"}]})");
    QTest::newRow("heading")
        << QByteArray(R"({"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"T"}]})")
        << QByteArray(R"({"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"T"}]})");
    QTest::newRow("heading without attrs")
        << QByteArray(R"({"type":"heading"})") << QByteArray(R"({"type":"heading"})");
    // The input spells the number 2.0 and the expected text spells it 2. JSON has a single number
    // type, so a whole value with a decimal point must pass as an integer level; 2.5 is refused in
    // decodeFailures_data().
    QTest::newRow("heading level 2.0 reads as 2")
        << QByteArray(R"({"type":"heading","attrs":{"level":2.0}})")
        << QByteArray(R"({"type":"heading","attrs":{"level":2}})");
    QTest::newRow("bullet list of items")
        << QByteArray(R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]})")
        << QByteArray(R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]})");
    QTest::newRow("bullet list without content")
        << QByteArray(R"({"type":"bulletList"})") << QByteArray(R"({"type":"bulletList"})");
    QTest::newRow("ordered list starting at 3")
        << QByteArray(R"({"type":"orderedList","attrs":{"order":3},"content":[{"type":"listItem","content":[]}]})")
        << QByteArray(R"({"type":"orderedList","attrs":{"order":3},"content":[{"type":"listItem","content":[]}]})");
    QTest::newRow("code block with language")
        << QByteArray(R"({"type":"codeBlock","attrs":{"language":"python"},"content":[{"type":"text","text":"x"}]})")
        << QByteArray(R"({"type":"codeBlock","attrs":{"language":"python"},"content":[{"type":"text","text":"x"}]})");
    QTest::newRow("code block without language or content")
        << QByteArray(R"({"type":"codeBlock"})") << QByteArray(R"({"type":"codeBlock"})");
    QTest::newRow("blockquote")
        << QByteArray(R"({"type":"blockquote","content":[{"type":"paragraph"}]})")
        << QByteArray(R"({"type":"blockquote","content":[{"type":"paragraph"}]})");
    QTest::newRow("media group")
        << QByteArray(R"({"type":"mediaGroup","content":[{"type":"media","attrs":{"id":"a","type":"link","collection":"c"}}]})")
        << QByteArray(R"({"type":"mediaGroup","content":[{"type":"media","attrs":{"id":"a","type":"link","collection":"c"}}]})");
    QTest::newRow("media single, integer width")
        << QByteArray(R"({"type":"mediaSingle","attrs":{"layout":"center","width":50},"content":[]})")
        << QByteArray(R"({"type":"mediaSingle","attrs":{"layout":"center","width":50},"content":[]})");
    QTest::newRow("media single, fractional percentage width")
        << QByteArray(R"({"type":"mediaSingle","attrs":{"layout":"center","width":66.67,"widthType":"percentage"},"content":[{"type":"media","attrs":{"id":"m","type":"file","collection":"c","width":1024,"height":768}}]})")
        << QByteArray(R"({"type":"mediaSingle","attrs":{"layout":"center","width":66.67,"widthType":"percentage"},"content":[{"type":"media","attrs":{"id":"m","type":"file","collection":"c","width":1024,"height":768}}]})");
    QTest::newRow("media single without attrs or content")
        << QByteArray(R"({"type":"mediaSingle"})") << QByteArray(R"({"type":"mediaSingle"})");
    QTest::newRow("media without attrs")
        << QByteArray(R"({"type":"media"})") << QByteArray(R"({"type":"media"})");
    // The child's text says "dropped", yet the expected output still contains the child. Media is
    // given children here to prove that members with no role for a node type survive the round
    // trip.
    QTest::newRow("external media with url and stray children")
        << QByteArray(R"({"type":"media","attrs":{"id":"i","type":"external","width":580.5,"height":164,"url":"https://x"},"content":[{"type":"text","text":"dropped"}]})")
        << QByteArray(R"({"type":"media","attrs":{"id":"i","type":"external","width":580.5,"height":164,"url":"https://x"},"content":[{"type":"text","text":"dropped"}]})");
    // Mixes marks with and without attrs, and puts a nested list, an object and a null inside one
    // mark's attrs. The order of the marks must survive too, as they are written as a JSON array
    // and canonical() sorts only object members.
    QTest::newRow("text with every mark")
        << QByteArray(R"({"type":"text","text":"t","marks":[{"type":"strong"},{"type":"em"},{"type":"code"},{"type":"strike"},{"type":"underline"},{"type":"link","attrs":{"href":"https://a","title":"A"}},{"type":"textColor","attrs":{"color":"#ff0000"}},{"type":"subsup","attrs":{"type":"sub"}},{"type":"backgroundColor","attrs":{"color":"#fff","x":[1,{"y":null}]}},{"type":"annotation"}]})")
        << QByteArray(R"({"type":"text","text":"t","marks":[{"type":"strong"},{"type":"em"},{"type":"code"},{"type":"strike"},{"type":"underline"},{"type":"link","attrs":{"href":"https://a","title":"A"}},{"type":"textColor","attrs":{"color":"#ff0000"}},{"type":"subsup","attrs":{"type":"sub"}},{"type":"backgroundColor","attrs":{"color":"#fff","x":[1,{"y":null}]}},{"type":"annotation"}]})");
    QTest::newRow("strong carrying attrs")
        << QByteArray(R"({"type":"text","text":"t","marks":[{"type":"strong","attrs":{"x":1}}]})")
        << QByteArray(R"({"type":"text","text":"t","marks":[{"type":"strong","attrs":{"x":1}}]})");
    // A null member has to come back as null and not vanish, so the writer must tell "marks" set
    // to null from "marks" left out.
    QTest::newRow("text with null marks")
        << QByteArray(R"({"type":"text","text":"t","marks":null})") << QByteArray(R"({"type":"text","text":"t","marks":null})");
    // Both texts must be written back, even though they disagree. Which of the two counts as the
    // emoji's text is settled in plainText_data(), where the one in attrs wins.
    QTest::newRow("emoji text in attrs and on the node")
        << QByteArray(R"({"type":"emoji","attrs":{"shortName":":smile:","id":"1f604","text":"ignored"},"text":"😄"})")
        << QByteArray(R"({"type":"emoji","attrs":{"shortName":":smile:","id":"1f604","text":"ignored"},"text":"😄"})");
    QTest::newRow("emoji text in attrs")
        << QByteArray(R"({"type":"emoji","attrs":{"shortName":":x:","text":"x"}})")
        << QByteArray(R"({"type":"emoji","attrs":{"shortName":":x:","text":"x"}})");
    QTest::newRow("mention with user type")
        << QByteArray(R"({"type":"mention","attrs":{"id":"u1","text":"@Ann","accessLevel":"CONTAINER","userType":"DEFAULT"}})")
        << QByteArray(R"({"type":"mention","attrs":{"id":"u1","text":"@Ann","accessLevel":"CONTAINER","userType":"DEFAULT"}})");
    QTest::newRow("mention with only id")
        << QByteArray(R"({"type":"mention","attrs":{"id":"u1"}})")
        << QByteArray(R"({"type":"mention","attrs":{"id":"u1"}})");
    QTest::newRow("inline card")
        << QByteArray(R"({"type":"inlineCard","attrs":{"url":"https://x/browse/A-1"}})")
        << QByteArray(R"({"type":"inlineCard","attrs":{"url":"https://x/browse/A-1"}})");
    QTest::newRow("inline card without attrs")
        << QByteArray(R"({"type":"inlineCard"})") << QByteArray(R"({"type":"inlineCard"})");
    QTest::newRow("table with layout attrs and cell widths")
        << QByteArray(R"({"type":"table","attrs":{"isNumberColumnEnabled":false},"content":[{"type":"tableRow","content":[{"type":"tableHeader","attrs":{"colwidth":[120.5]},"content":[{"type":"paragraph"}]},{"type":"tableCell"}]}]})")
        << QByteArray(R"({"type":"table","attrs":{"isNumberColumnEnabled":false},"content":[{"type":"tableRow","content":[{"type":"tableHeader","attrs":{"colwidth":[120.5]},"content":[{"type":"paragraph"}]},{"type":"tableCell"}]}]})");
    QTest::newRow("panel")
        << QByteArray(R"({"type":"panel","attrs":{"panelType":"warning"},"content":[{"type":"paragraph"}]})")
        << QByteArray(R"({"type":"panel","attrs":{"panelType":"warning"},"content":[{"type":"paragraph"}]})");
    QTest::newRow("panel without attrs")
        << QByteArray(R"({"type":"panel"})") << QByteArray(R"({"type":"panel"})");
    QTest::newRow("rule with attrs") << QByteArray(R"({"type":"rule","attrs":{"x":1}})") << QByteArray(R"({"type":"rule","attrs":{"x":1}})");
    QTest::newRow("hard break") << QByteArray(R"({"type":"hardBreak"})") << QByteArray(R"({"type":"hardBreak"})");
    // Neither text nor marks has an evident use on a status node, but both are expected back, as
    // are the fractional number and the nested list with a null inside attrs.
    QTest::newRow("unknown with attrs, text and marks")
        << QByteArray(R"({"type":"status","attrs":{"text":"DONE","color":"green","localId":"1","n":1.5,"o":{"a":[true,null]}},"text":"lost","marks":[{"type":"strong"}]})")
        << QByteArray(R"({"type":"status","attrs":{"text":"DONE","color":"green","localId":"1","n":1.5,"o":{"a":[true,null]}},"text":"lost","marks":[{"type":"strong"}]})");
    QTest::newRow("unknown with empty content")
        << QByteArray(R"({"type":"expand","content":[]})") << QByteArray(R"({"type":"expand","content":[]})");
    QTest::newRow("unknown with null content and attrs")
        << QByteArray(R"({"type":"expand","content":null,"attrs":null})") << QByteArray(R"({"type":"expand","content":null,"attrs":null})");
    QTest::newRow("layout with fractional column widths")
        << QByteArray(R"({"type":"layoutSection","content":[{"type":"layoutColumn","attrs":{"width":33.33},"content":[{"type":"paragraph"}]},{"type":"layoutColumn","attrs":{"width":66.67},"content":[]}]})")
        << QByteArray(R"({"type":"layoutSection","content":[{"type":"layoutColumn","attrs":{"width":33.33},"content":[{"type":"paragraph"}]},{"type":"layoutColumn","attrs":{"width":66.67},"content":[]}]})");
    // Alternates unknown, known and unknown types down one branch. Children of an unknown node
    // must be decoded as nodes, and an unknown node below a known one must keep its attrs.
    QTest::newRow("unknown nested in known and known in unknown")
        << QByteArray(R"({"type":"nestedExpand","attrs":{"title":"t"},"content":[{"type":"panel","attrs":{"panelType":"note"},"content":[{"type":"decisionList","attrs":{"localId":"d"}}]}]})")
        << QByteArray(R"({"type":"nestedExpand","attrs":{"title":"t"},"content":[{"type":"panel","attrs":{"panelType":"note"},"content":[{"type":"decisionList","attrs":{"localId":"d"}}]}]})");
}

// Makes two trips. The first compares the encoded node with the expected JSON; the second goes
// through text and checks that the document read back is equal and encodes to the same bytes, so
// repeated saving doesn't keep changing a document.
void tst_ADFDocument::nodeRoundTrip()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, written);

    const ADFDocument decoded = decodeJson<ADFDocument>(documentWith(input));
    // One node in must give one node out, which makes at(0) below stand for the whole content.
    QCOMPARE(decoded.content.size(), 1);

    const QJsonValue encoded = encodeJsonValue(decoded);
    // Both sides pass through canonical(), so the order of members and the spelling of numbers in
    // the fixture don't matter, while the order of array elements does.
    QCOMPARE(canonical(encoded.toObject().value(QLatin1String("content")).toArray().at(0)),
             canonical(parseJson(written.constData())));

    const ADFDocument again = decodeJson<ADFDocument>(encodeJson(decoded));
    QVERIFY(again == decoded);
    QCOMPARE(encodeJson(again), encodeJson(decoded));
}

// Each row names the kind of error and the exact place where decoding must stop. Rows that break
// the document's own members spell out the whole document; the others use the doc helper and so
// have paths that begin with content[0].
void tst_ADFDocument::decodeFailures_data()
{
    QTest::addColumn<QByteArray>("document");
    // The kind travels as a plain int, so the enum needs no registration with Qt's meta-type
    // system to be used as a column. decodeFailures() casts the caught kind the same way before
    // comparing.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");

    using K = DecodingError::Kind;
    auto doc = [](const char *node) { return documentWith(node); };

    // The first rows set the pattern for the kinds. A missing member gives KeyNotFound, a null
    // where a value is required gives ValueNotFound, a value of the wrong JSON type gives
    // TypeMismatch, and a value of the right type that can't be accepted, such as version 1.5,
    // gives DataCorrupted.
    QTest::newRow("no version") << QByteArray(R"({"type":"doc","content":[]})") << int(K::KeyNotFound) << "version";
    QTest::newRow("null version") << QByteArray(R"({"version":null,"type":"doc","content":[]})") << int(K::ValueNotFound) << "version";
    QTest::newRow("fractional version") << QByteArray(R"({"version":1.5,"type":"doc","content":[]})") << int(K::DataCorrupted) << "version";
    QTest::newRow("numeric document type") << QByteArray(R"({"version":1,"type":5,"content":[]})") << int(K::TypeMismatch) << "type";
    QTest::newRow("no content") << QByteArray(R"({"version":1,"type":"doc"})") << int(K::KeyNotFound) << "content";
    QTest::newRow("content an object") << QByteArray(R"({"version":1,"type":"doc","content":{}})") << int(K::TypeMismatch) << "content";
    // The raw string holds the quotes as well, so the content list receives the JSON string "text"
    // where an object is expected.
    QTest::newRow("node not an object") << doc(R"("text")") << int(K::TypeMismatch) << "content[0]";
    QTest::newRow("node without type") << doc(R"({"content":[]})") << int(K::KeyNotFound) << "content[0].type";
    QTest::newRow("text without text") << doc(R"({"type":"paragraph","content":[{"type":"text"}]})") << int(K::KeyNotFound) << "content[0].content[0].text";
    QTest::newRow("heading level as text") << doc(R"({"type":"heading","attrs":{"level":"2"}})") << int(K::TypeMismatch) << "content[0].attrs.level";
    QTest::newRow("heading level fractional") << doc(R"({"type":"heading","attrs":{"level":2.5}})") << int(K::DataCorrupted) << "content[0].attrs.level";
    // This row and the next two show that known attribute names are checked whatever the node
    // type: width and url on unknown nodes, and text on a paragraph. Keeping unknown nodes as they
    // came does not loosen these checks.
    QTest::newRow("width as text, unknown node") << doc(R"({"type":"layoutColumn","attrs":{"width":"50%"}})") << int(K::TypeMismatch) << "content[0].attrs.width";
    QTest::newRow("numeric url on an unknown node") << doc(R"({"type":"embedCard","attrs":{"url":5}})") << int(K::TypeMismatch) << "content[0].attrs.url";
    QTest::newRow("numeric attrs text on a paragraph") << doc(R"({"type":"paragraph","attrs":{"text":1}})") << int(K::TypeMismatch) << "content[0].attrs.text";
    QTest::newRow("attrs a list") << doc(R"({"type":"expand","attrs":[]})") << int(K::TypeMismatch) << "content[0].attrs";
    QTest::newRow("node content a string") << doc(R"({"type":"paragraph","content":"x"})") << int(K::TypeMismatch) << "content[0].content";
    QTest::newRow("emoji node text a number") << doc(R"({"type":"emoji","attrs":{"shortName":"x"},"text":1})") << int(K::TypeMismatch) << "content[0].text";
    QTest::newRow("marks an object") << doc(R"({"type":"text","text":"a","marks":{}})") << int(K::TypeMismatch) << "content[0].marks";
    QTest::newRow("mark without type") << doc(R"({"type":"text","text":"a","marks":[{}]})") << int(K::KeyNotFound) << "content[0].marks[0].type";
    // A link needs its attrs, whereas nodeRoundTrip_data() accepts an annotation mark with none.
    // The path ends in the missing member itself, here attrs, and in the next row attrs.href.
    QTest::newRow("link without attrs") << doc(R"({"type":"text","text":"a","marks":[{"type":"link"}]})") << int(K::KeyNotFound) << "content[0].marks[0].attrs";
    QTest::newRow("link without href") << doc(R"({"type":"text","text":"a","marks":[{"type":"link","attrs":{}}]})") << int(K::KeyNotFound) << "content[0].marks[0].attrs.href";
    QTest::newRow("link title a number") << doc(R"({"type":"text","text":"a","marks":[{"type":"link","attrs":{"href":"h","title":1}}]})") << int(K::TypeMismatch) << "content[0].marks[0].attrs.title";
    QTest::newRow("textColor without color") << doc(R"({"type":"text","text":"a","marks":[{"type":"textColor","attrs":{}}]})") << int(K::KeyNotFound) << "content[0].marks[0].attrs.color";
    // Present but null is reported as ValueNotFound, unlike the link row above where attrs is
    // missing altogether. Null attrs on a node of unknown type are accepted and written back, so
    // this strictness belongs to marks that need their attrs.
    QTest::newRow("subsup attrs null") << doc(R"({"type":"text","text":"a","marks":[{"type":"subsup","attrs":null}]})") << int(K::ValueNotFound) << "content[0].marks[0].attrs";
    QTest::newRow("unknown mark attrs a string") << doc(R"({"type":"text","text":"a","marks":[{"type":"x","attrs":"y"}]})") << int(K::TypeMismatch) << "content[0].marks[0].attrs";
    // The path leads from the list to its item, to the paragraph, and to the paragraph's second
    // child, hence content[1] at the end. One bad leaf must make the whole decode throw; the
    // decoder may not skip the node and return the rest.
    QTest::newRow("deep failure fails the document") << doc(R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"mention","attrs":{"id":7}}]}]}]})") << int(K::TypeMismatch) << "content[0].content[0].content[0].content[1].attrs.id";
}

// A decode that succeeds is the failure here, so the message prints what was decoded. The kind and
// the path are both compared, since the right kind reported at the wrong place would mislead
// whoever reads the error.
void tst_ADFDocument::decodeFailures()
{
    QFETCH(QByteArray, document);
    QFETCH(int, kind);
    QFETCH(QString, path);
    try {
        const ADFDocument decoded = decodeJson<ADFDocument>(document);
        QFAIL(qPrintable("decoded: " + QString::fromUtf8(encodeJson(decoded))));
    } catch (const DecodingError &error) {
        QCOMPARE(int(error.kind()), kind);
        QCOMPARE(error.codingPath(), path);
    }
}

// The rows fix where line breaks go. Top-level nodes, list items, table rows and table cells are
// separated by a newline, while the children of paragraphs, code blocks, panels and unknown nodes
// are joined with nothing between them.
void tst_ADFDocument::plainText_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text, hard break, text")
        << documentWith(R"({"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"hardBreak"},{"type":"text","text":"b"}]})")
        << "a\nb";
    QTest::newRow("bullet list of two items")
        << documentWith(R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"one"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"two"}]}]}]})")
        << "one\ntwo";
    QTest::newRow("rule") << documentWith(R"({"type":"rule"})") << "---";
    QTest::newRow("only a media single")
        << documentWith(R"({"type":"mediaSingle","content":[{"type":"media","attrs":{"id":"x"}}]})") << "";
    QTest::newRow("no nodes") << QByteArray(R"({"version":1,"type":"doc","content":[]})") << "";
    QTest::newRow("two paragraphs")
        << documentWith(R"({"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph","content":[{"type":"text","text":"b"}]})")
        << "a\nb";
    // The pieces add up to "@Ann", " see ", the card's url and "X". The second emoji has no text
    // at all and adds nothing; its short name is not used as a substitute.
    QTest::newRow("inline pieces")
        << documentWith(R"({"type":"paragraph","content":[{"type":"mention","attrs":{"id":"1","text":"@Ann"}},{"type":"text","text":" see "},{"type":"inlineCard","attrs":{"url":"https://u"}},{"type":"emoji","attrs":{"shortName":":x:"},"text":"X"},{"type":"emoji","attrs":{"shortName":":y:"}}]})")
        << "@Ann see https://uX";
    QTest::newRow("emoji text as Jira writes it, in attrs")
        << documentWith(R"({"type":"paragraph","content":[{"type":"text","text":"ok "},{"type":"emoji","attrs":{"shortName":":grin:","id":"1f601","text":"😁"}}]})")
        << QString::fromUtf8("ok 😁");
    QTest::newRow("emoji text in attrs wins over the node's")
        << documentWith(R"({"type":"emoji","attrs":{"shortName":":grin:","text":"😁"},"text":"x"})")
        << QString::fromUtf8("😁");
    QTest::newRow("mention with only id") << documentWith(R"({"type":"mention","attrs":{"id":"1"}})") << "";
    // Cells are separated by the same newline as rows, so the first row gives "h1\nh2" and the
    // second adds "\nc". The text alone does not show where a row ends.
    QTest::newRow("table rows and cells")
        << documentWith(R"({"type":"table","content":[{"type":"tableRow","content":[{"type":"tableHeader","content":[{"type":"paragraph","content":[{"type":"text","text":"h1"}]}]},{"type":"tableHeader","content":[{"type":"paragraph","content":[{"type":"text","text":"h2"}]}]}]},{"type":"tableRow","content":[{"type":"tableCell","content":[{"type":"paragraph","content":[{"type":"text","text":"c"}]}]}]}]})")
        << "h1\nh2\nc";
    // The two texts of the code block join to "x = 1;" and the panel's two paragraphs to "pq". The
    // only newline comes from the top level, between the block and the panel.
    QTest::newRow("code block, panel, quote join with nothing")
        << documentWith(R"({"type":"codeBlock","content":[{"type":"text","text":"x = 1"},{"type":"text","text":";"}]},{"type":"panel","content":[{"type":"paragraph","content":[{"type":"text","text":"p"}]},{"type":"paragraph","content":[{"type":"text","text":"q"}]}]})")
        << "x = 1;\npq";
    // The expand node gives "in" followed by the rule's "---". The status node has no content and
    // gives an empty string, as its attrs text is not used, but it is still joined as a top-level
    // node, which leaves the newline at the end.
    QTest::newRow("unknown: children, or nothing when absent")
        << documentWith(R"({"type":"expand","content":[{"type":"paragraph","content":[{"type":"text","text":"in"}]},{"type":"rule"}]},{"type":"status","attrs":{"text":"DONE"}})")
        << "in---\n";
    QTest::newRow("media group") << documentWith(R"({"type":"mediaGroup","content":[{"type":"media"}]})") << "";
}

void tst_ADFDocument::plainText()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, expected);
    QCOMPARE(decodeJson<ADFDocument>(document).plainText(), expected);
}

// Covers which differences count. Member order inside attrs and Unicode composition do not; the
// order of marks, absent against empty values, and attributes the model doesn't type do.
void tst_ADFDocument::equality()
{
    const auto a = decodeJson<ADFDocument>(documentWith(R"({"type":"status","attrs":{"text":"A","color":"red","n":1}})"));
    const auto b = decodeJson<ADFDocument>(documentWith(R"({"type":"status","attrs":{"n":1,"color":"red","text":"A"}})"));
    QVERIFY(a == b); // member order of unknown attrs carries no meaning

    // Both values are fractional and share the integer part 1, so a comparison that cut numbers
    // down to integers would wrongly call these documents equal.
    const auto intOne = decodeJson<ADFDocument>(documentWith(R"({"type":"status","attrs":{"n":1.5}})"));
    const auto other = decodeJson<ADFDocument>(documentWith(R"({"type":"status","attrs":{"n":1.25}})"));
    QVERIFY(!(intOne == other));

    // Absent content differs from empty content.
    const auto absent = decodeJson<ADFDocument>(documentWith(R"({"type":"expand"})"));
    const auto empty = decodeJson<ADFDocument>(documentWith(R"({"type":"expand","content":[]})"));
    QVERIFY(!(absent == empty));

    // Text compares under canonical equivalence: precomposed vs combining.
    const ADFNode composed = ADFNode::text(QString::fromUtf8("caf\u00e9"));
    // This is an "e" followed by a combining accent, five code points against four in the composed
    // form. QString's own == compares code units and would call the two different, so the model
    // has to normalise or compare in another way.
    const ADFNode decomposed = ADFNode::text(QString::fromUtf8("cafe\u0301"));
    QVERIFY(composed == decomposed);
    QVERIFY(!(ADFNode::text("a", {ADFMark::strong()}) == ADFNode::text("a", {ADFMark::em()})));
    // The same two marks in another order make a different node, because marks are compared as a
    // list and not as a set.
    QVERIFY(!(ADFNode::text("a", {ADFMark::strong(), ADFMark::em()}) == ADFNode::text("a", {ADFMark::em(), ADFMark::strong()})));

    // Same case, different payload; different cases with equal-looking payloads.
    QVERIFY(!(ADFNode::heading(1) == ADFNode::heading(2)));
    QVERIFY(!(ADFNode::bulletList() == ADFNode::orderedList()));
    // An emoji built without a text and one built with an empty text are distinct, even though
    // both show nothing. Collapsing the two would lose the difference between an absent and an
    // empty member.
    QVERIFY(!(ADFNode::emoji(":a:") == ADFNode::emoji(":a:", std::nullopt, QStringLiteral(""))));
    QVERIFY(!(ADFMark::link("h") == ADFMark::link("h", QStringLiteral("t"))));
    QVERIFY(!(ADFNode::media("i", {}, "file", ADFNumber(50)) == ADFNode::media("i", {}, "file", ADFNumber::fromDouble(50.5))));

    // What the model does not type takes part: another localId is another node.
    const auto withId = decodeJson<ADFDocument>(documentWith(R"({"type":"paragraph","attrs":{"localId":"a"}})"));
    const auto otherId = decodeJson<ADFDocument>(documentWith(R"({"type":"paragraph","attrs":{"localId":"b"}})"));
    QVERIFY(!(withId == otherId));
    // A node read in its plain form equals the node built in code.
    QVERIFY(decodeJson<ADFDocument>(documentWith(R"({"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"T"}]})")).content.at(0)
            == ADFNode::heading(2, {ADFNode::text("T")}));
    // A table cell built in code without children equals one decoded with an empty content list,
    // so the factory's default stands for a list that is present and empty.
    QVERIFY(decodeJson<ADFDocument>(documentWith(R"({"type":"tableCell","content":[]})")).content.at(0) == ADFNode::tableCell());

    // Copies share their tree; unchanged copies compare without descending.
    ADFDocument copy = a;
    QVERIFY(copy == a);
    // Appending must touch only the copy. The last check confirms that the original still holds
    // its one node, so a change has to separate the shared data before writing to it.
    copy.content.append(ADFNode::rule());
    QVERIFY(!(copy == a));
    QCOMPARE(a.content.size(), 1);
}

// Reads typed values back through the accessors, which the round-trip tests can't vouch for: a
// node could be written back perfectly while its accessors returned the wrong thing.
void tst_ADFDocument::payloadOfDecodedNodes()
{
    const auto doc = decodeJson<ADFDocument>(QByteArray(R"({"version":1,"type":"custom","content":[
        {"type":"mediaSingle","attrs":{"layout":"wide","width":66.67,"widthType":"percentage"},"content":[
            {"type":"media","attrs":{"id":"abc","type":"file","collection":"col","width":2287,"height":1829.5}}]},
        {"type":"mention","attrs":{"id":"acc","text":"@Bo","accessLevel":"SITE"}},
        {"type":"text","text":"x","marks":[{"type":"link","attrs":{"href":"https://h","title":"T"}},{"type":"mystery","attrs":{"k":"v"}}]},
        {"type":"expand","attrs":{"title":"More"}}]})"));
    QCOMPARE(doc.type, QStringLiteral("custom")); // any document type is kept
    // Guards the at() calls below, which go up to index 3.
    QCOMPARE(doc.content.size(), 4);

    const ADFNode &single = doc.content.at(0);
    QCOMPARE(single.kind(), ADFNode::Kind::MediaSingle);
    QCOMPARE(single.layout(), std::optional<QString>(QStringLiteral("wide")));
    // The optional is tested before it is dereferenced. Numbers remember whether they are whole:
    // 66.67 must not report itself as an integer, while the media width 2287 further down must.
    QVERIFY(single.width() && !single.width()->isInteger());
    QCOMPARE(single.width()->toDouble(), 66.67);
    const ADFNode &media = single.content().at(0);
    QCOMPARE(media.kind(), ADFNode::Kind::Media);
    QCOMPARE(media.id(), std::optional<QString>(QStringLiteral("abc")));
    QCOMPARE(media.mediaType(), QStringLiteral("file"));
    QCOMPARE(media.collection(), std::optional<QString>(QStringLiteral("col")));
    QVERIFY(media.width()->isInteger());
    QCOMPARE(media.width()->toInteger(), 2287);
    QCOMPARE(media.height()->toDouble(), 1829.5);

    const ADFNode &mention = doc.content.at(1);
    // A mention keeps its text in attrs and a text node keeps it on the node itself, yet both are
    // read through text().
    QCOMPARE(mention.text(), std::optional<QString>(QStringLiteral("@Bo")));
    QCOMPARE(mention.accessLevel(), std::optional<QString>(QStringLiteral("SITE")));

    const ADFNode &text = doc.content.at(2);
    QCOMPARE(text.marks().size(), 2);
    QCOMPARE(text.marks().at(0).kind(), ADFMark::Kind::Link);
    QCOMPARE(text.marks().at(0).href(), QStringLiteral("https://h"));
    QCOMPARE(text.marks().at(0).title(), std::optional<QString>(QStringLiteral("T")));
    // A mark of unknown type is not dropped. It keeps its place in the list, its type name and its
    // attrs, which are reached by key as untyped values.
    QCOMPARE(text.marks().at(1).kind(), ADFMark::Kind::Unknown);
    QCOMPARE(text.marks().at(1).typeName(), QStringLiteral("mystery"));
    QCOMPARE(text.marks().at(1).attrs()->value(QStringLiteral("k")), AnyCodableValue("v"));

    const ADFNode &expand = doc.content.at(3);
    QCOMPARE(expand.kind(), ADFNode::Kind::Unknown);
    QCOMPARE(expand.typeName(), QStringLiteral("expand"));
    // The fixture has no content member, and hasContent() is how a caller tells that from an empty
    // list.
    QVERIFY(!expand.hasContent());
    QCOMPARE(expand.attrs()->value(QStringLiteral("title")), AnyCodableValue("More"));

    // The invalid-by-schema mention without attrs still decodes.
    const auto bare = decodeJson<ADFDocument>(documentWith(R"({"type":"mention"})"));
    // Without attrs, id and text are present but empty strings, not nullopt. Code that only asks
    // whether the optional has a value will therefore take this mention as having an id.
    QCOMPARE(bare.content.at(0).id(), std::optional<QString>(QString()));
    QCOMPARE(bare.content.at(0).text(), std::optional<QString>(QString()));
}

void tst_ADFDocument::nestingDepthIsBounded()
{
    // A chain of blockquotes: node i holds node i + 1.
    auto chain = [](int nodes) {
        QJsonObject node{{QStringLiteral("type"), QStringLiteral("paragraph")}};
        // Builds from the inside out: the paragraph comes first and each pass wraps what exists in
        // one more blockquote. chain(1) is the bare paragraph, and chain(3) is two blockquotes
        // around it.
        for (int i = 1; i < nodes; ++i)
            node = QJsonObject{{QStringLiteral("type"), QStringLiteral("blockquote")},
                               {QStringLiteral("content"), QJsonArray{node}}};
        return QJsonObject{{QStringLiteral("version"), 1},
                           {QStringLiteral("type"), QStringLiteral("doc")},
                           {QStringLiteral("content"), QJsonArray{node}}};
    };

    // The deepest accepted document decodes, writes and compares.
    const ADFDocument deepest = decodeJson<ADFDocument>(QJsonValue(chain(ADFNode::maxDepth() + 1)));
    // Goes through text, so the writer, the JSON parser and the comparison all have to cope with a
    // document of the greatest allowed depth. Raising the limit means that each of these must
    // still hold.
    QVERIFY(deepest == decodeJson<ADFDocument>(encodeJson(deepest)));
    QCOMPARE(deepest.plainText(), QString());

    // One level more fails cleanly.
    try {
        decodeJson<ADFDocument>(QJsonValue(chain(ADFNode::maxDepth() + 2)));
        QFAIL("decoded a document nested deeper than the bound");
    } catch (const DecodingError &error) {
        QCOMPARE(error.kind(), DecodingError::Kind::DataCorrupted);
        // Checks only the first three steps of the path, which is enough to show that it follows
        // the nesting and keeps the test independent of the value of maxDepth().
        QVERIFY(error.codingPath().startsWith(QLatin1String("content[0].content[0].content[0]")));
    }

    // A hostile document nested 10,000 deep, as a value and as text.
    const QJsonObject hostile = chain(10000);
    // Passing a ready QJsonValue bypasses the JSON text parser, so the depth check in the model's
    // own decoding has to stop this one.
    QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<ADFDocument>(QJsonValue(hostile)));

    QByteArray text;
    // Each pass opens an object and a list, and the second loop closes both with "]}", so the two
    // loops must run the same number of times. With the paragraph in the middle this makes 10,001
    // nodes.
    for (int i = 0; i < 10000; ++i)
        text += R"({"type":"blockquote","content":[)";
    text += R"({"type":"paragraph"})";
    for (int i = 0; i < 10000; ++i)
        text += "]}";
    // The text form meets the JSON parser first. Whichever layer refuses the input, the caller
    // must see a DecodingError.
    QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<ADFDocument>(documentWith(text)));
}

void tst_ADFDocument::sampleDocuments_data()
{
    QTest::addColumn<QString>("file");
    // An empty string in this column means that the plain text is not checked for that file;
    // sampleDocuments() tests for it before comparing.
    QTest::addColumn<QString>("plainTextStart");
    // TAVOLIN_SAMPLES_DIR has to be defined by the build as a quoted string literal, because
    // QStringLiteral works only on literals. Skipping from a data function skips the test as a
    // whole, so a checkout without the samples doesn't fail.
    const QDir samples(QStringLiteral(TAVOLIN_SAMPLES_DIR));
    if (!samples.exists())
        QSKIP("the shared sample folder is not present");
    QTest::newRow("rich description") << "adf_rich_jira_description.json" << "";
    QTest::newRow("external media with caption") << "adf_media_external_with_caption.json" << "This is an image";
    QTest::newRow("code block, empty paragraph") << "adf_code_block_and_empty_paragraph.json" << "def add_two(a, b):";
    QTest::newRow("media single file") << "adf_media_single_file.json" << "Media single";
    QTest::newRow("media group") << "adf_media_group.json" << "";
    QTest::newRow("mention user types") << "adf_mentions_user_types.json" << "";
    QTest::newRow("mention without attrs") << "adf_invalid_mention_without_attrs.json" << "";
}

// Decodes a whole file as one document, so the listed files must have the document at their top
// level. Documents buried inside larger JSON are handled by
// everySampleDocumentWritesBackAsItCame().
void tst_ADFDocument::sampleDocuments()
{
    QFETCH(QString, file);
    QFETCH(QString, plainTextStart);
    QFile in(QStringLiteral(TAVOLIN_SAMPLES_DIR) + u'/' + file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const ADFDocument doc = decodeJson<ADFDocument>(in.readAll());
    QVERIFY(!doc.content.isEmpty());
    if (!plainTextStart.isEmpty())
        QVERIFY(doc.plainText().startsWith(plainTextStart));
    const ADFDocument again = decodeJson<ADFDocument>(encodeJson(doc));
    QVERIFY(again == doc);
}

namespace {

// Every rich-text document inside a JSON value: objects of type "doc" with a
// version and a content list, wherever they sit (descriptions, comment bodies).
void collectDocuments(const QJsonValue &value, const QString &path, QList<QPair<QString, QJsonObject>> &out)
{
    // Walks the value depth first and builds a readable path on the way, used only in failure
    // messages. A document in the body of the first entry of a "comments" list in x.json is
    // reported as x.json.comments[0].body.
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            collectDocuments(array.at(i), path + QStringLiteral("[%1]").arg(i), out);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    // All three conditions are needed: an object that merely has the type "doc", such as the
    // nested one in nodeRoundTrip_data(), carries no version and is not a document in its own
    // right.
    if (object.value(QLatin1String("type")) == QLatin1String("doc") && object.contains(QLatin1String("version"))
        && object.value(QLatin1String("content")).isArray()) {
        // The search stops at a document and does not look inside it, so nothing within its
        // content is counted a second time.
        out.append({path, object});
        return;
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        collectDocuments(*it, path + u'.' + it.key(), out);
}

} // namespace

// Holds real documents to a stricter standard than sampleDocuments(): the JSON written must equal
// the JSON read, not merely decode to an equal model, so a member lost in both decodes would still
// be noticed here.
void tst_ADFDocument::everySampleDocumentWritesBackAsItCame()
{
    const QDir samples(QStringLiteral(TAVOLIN_SAMPLES_DIR));
    if (!samples.exists())
        QSKIP("the shared sample folder is not present");
    int documents = 0;
    // Looks only at JSON files directly in the folder and takes them in name order, so runs are
    // repeatable and the same mismatch is reported first each time.
    for (const QString &name : samples.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile in(samples.filePath(name));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QList<QPair<QString, QJsonObject>> found;
        // object() gives an empty object when the top level is a list or the text doesn't parse,
        // and such a file adds no documents. The count at the end keeps the test from passing when
        // too little was found.
        collectDocuments(QJsonDocument::fromJson(in.readAll()).object(), name, found);
        for (const auto &[where, json] : std::as_const(found)) {
            const ADFDocument doc = decodeJson<ADFDocument>(QJsonValue(json));
            const QJsonValue written = encodeJsonValue(doc);
            // Compares the JSON values themselves, so a member set to null differs from one left
            // out, while member order has no effect. canonical() serves only to print the two
            // sides, and QFAIL leaves the function at the first mismatch.
            if (written != QJsonValue(json))
                QFAIL(qPrintable(where + QStringLiteral(" is written back as\n") + QString::fromUtf8(canonical(written))
                                 + QStringLiteral("\ninstead of\n") + QString::fromUtf8(canonical(json))));
            ++documents;
        }
    }
    // Requires at least eight documents. Without this, an empty folder or a search that found
    // nothing would let the loop finish without a single comparison and still pass.
    QVERIFY(documents > 7); // the ADF files, descriptions and comment bodies
}

// Supplies main() with a QCoreApplication, so the test needs no display. The moc include after it
// is required because the Q_OBJECT class is declared in a .cpp file, and its generated code has to
// be compiled where the class is visible.
QTEST_GUILESS_MAIN(tst_ADFDocument)
#include "tst_ADFDocument.moc"
