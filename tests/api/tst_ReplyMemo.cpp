// The memo of decoded replies: a reply is found again only for the very same
// bytes. A page that changed by one byte (one issue edited) must be decoded
// again, never handed out as the value kept for the page before.
#include "api/ReplyMemo.h"

#include <QtTest>

namespace {

QByteArray memoPage()
{
    QByteArray page = R"({"startAt":0,"maxResults":50,"total":120,"issues":[)";
    for (int i = 0; i < 50; ++i)
        page += R"({"id":")" + QByteArray::number(10000 + i) + R"(","key":"HBR-)" + QByteArray::number(i)
                + R"(","fields":{"summary":"Issue )" + QByteArray::number(i) + R"("}},)";
    page.chop(1);
    page += "]}";
    return page;
}

QByteArray withByte(QByteArray bytes, qsizetype at, char value)
{
    bytes[at] = value;
    return bytes;
}

} // namespace

class tst_ReplyMemo : public QObject
{
    Q_OBJECT

private slots:
    void foundOnlyForTheSameBytes_data()
    {
        QTest::addColumn<QByteArray>("later");
        QTest::addColumn<bool>("found");
        const QByteArray page = memoPage();
        const qsizetype middle = page.indexOf("Issue 25") + 6;
        QTest::newRow("the same bytes, another copy") << QByteArray(page.constData(), page.size()) << true;
        QTest::newRow("first byte changed") << withByte(page, 0, '[') << false;
        QTest::newRow("a byte in the middle changed") << withByte(page, middle, '3') << false;
        QTest::newRow("last byte changed") << withByte(page, page.size() - 1, ']') << false;
        QTest::newRow("one byte more") << page + ' ' << false;
        QTest::newRow("one byte less") << page.chopped(1) << false;
        QTest::newRow("two bytes swapped") << withByte(withByte(page, middle, '5'), middle + 1, '2') << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void foundOnlyForTheSameBytes()
    {
        QFETCH(QByteArray, later);
        QFETCH(bool, found);
        ReplyMemo<int> memo;
        memo.beginRound();
        memo.keep(ReplyMemo<int>::digest(memoPage()), 7);
        const std::optional<int> value = memo.find(ReplyMemo<int>::digest(later));
        QCOMPARE(value.has_value(), found);
        if (found)
            QCOMPARE(*value, 7);
    }
};

QTEST_GUILESS_MAIN(tst_ReplyMemo)
#include "tst_ReplyMemo.moc"
