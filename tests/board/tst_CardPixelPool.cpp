// The memory card pictures are painted into: a picture given back serves
// the next card of its size, and pictures of sizes no longer drawn (after a
// change of scale) do not keep their memory beyond the pool's bound.
#include "board/CardPixelPool.h"

#include <QtTest>

#include <vector>

class tst_CardPixelPool : public QObject
{
    Q_OBJECT

private slots:
    void aPictureGivenBackServesTheNextOfItsSize()
    {
        const uchar *bits = nullptr;
        {
            QImage first = CardPixelPool::image(QSize(260, 90));
            QVERIFY(!first.isNull());
            QCOMPARE(first.format(), QImage::Format_ARGB32_Premultiplied);
            first.fill(Qt::red);
            bits = first.constBits();
        }
        const QImage next = CardPixelPool::image(QSize(260, 90));
        QCOMPARE(next.constBits(), bits);
        QVERIFY(CardPixelPool::image(QSize(0, 90)).isNull());
        QVERIFY(CardPixelPool::image(QSize(20000, 10)).isNull());
    }

    void idleMemoryIsBounded()
    {
        // Sixty cards at each of many sizes, drawn and let go in turn: far
        // more than the bound in all.
        for (int height = 60; height <= 400; height += 20) {
            std::vector<QImage> cards;
            for (int i = 0; i < 60; ++i) {
                cards.push_back(CardPixelPool::image(QSize(300, height)));
                QVERIFY(!cards.back().isNull());
                cards.back().fill(Qt::blue); // the memory is used
            }
        }
        QVERIFY(CardPixelPool::idleResidentBytes() > 0);
        QVERIFY(CardPixelPool::idleResidentBytes() <= 32u * 1024 * 1024);
    }
};

QTEST_MAIN(tst_CardPixelPool)
#include "tst_CardPixelPool.moc"
