// The store of replies fetched ahead: what a client may take from it, and
// that a taker never waits for ever.
#include "api/PrefetchedReplies.h"

#include <QtTest>

namespace {

const QUrl page(QStringLiteral("https://api.example.net/ex/jira/c/rest/agile/1.0/board/1/issue?startAt=0"));
const QByteArray bearer("Bearer one");

} // namespace

class tst_PrefetchedReplies : public QObject
{
    Q_OBJECT

private slots:
    void takenOnceForTheSameRequest()
    {
        PrefetchedReplies store;
        const auto entry = store.announce(page, bearer);
        QVERIFY(entry);
        entry->fulfil(QByteArray("{}"));
        QVERIFY(!store.take(page, "Bearer two"));
        QVERIFY(!store.take(QUrl(page.toString() + u'0'), bearer));
        std::optional<QFuture<PrefetchedReplies::Body>> taken = store.take(page, bearer);
        QVERIFY(taken);
        QCOMPARE(taken->result(), PrefetchedReplies::Body(QByteArray("{}")));
        QVERIFY(!store.take(page, bearer));
    }

    void aTakerOfATransferWaitsForItsEnd_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("its body") << QStringLiteral("body");
        QTest::newRow("a failure") << QStringLiteral("failure");
        QTest::newRow("the prefetch let go of it") << QStringLiteral("dropped");
    }
    void aTakerOfATransferWaitsForItsEnd()
    {
        QFETCH(QString, end);
        PrefetchedReplies store;
        auto entry = store.announce(page, bearer);
        std::optional<QFuture<PrefetchedReplies::Body>> taken = store.take(page, bearer);
        QVERIFY(taken);
        QVERIFY(!taken->isFinished());
        if (end == QLatin1String("body"))
            entry->fulfil(QByteArray("[1]"));
        else if (end == QLatin1String("failure"))
            entry->fulfil(std::nullopt);
        else
            entry.reset();
        QVERIFY(taken->isFinished());
        QCOMPARE(taken->resultCount(), 1);
        QCOMPARE(taken->result().has_value(), end == QLatin1String("body"));
    }

    void nothingAfterItClosedOrAged()
    {
        PrefetchedReplies closed;
        closed.announce(page, bearer)->fulfil(QByteArray("{}"));
        closed.close();
        QVERIFY(!closed.take(page, bearer));
        QVERIFY(!closed.announce(page, bearer));

        PrefetchedReplies aged(std::chrono::milliseconds(1));
        const auto entry = aged.announce(page, bearer);
        QVERIFY(entry);
        entry->fulfil(QByteArray("{}"));
        QTest::qSleep(5);
        QVERIFY(!aged.take(page, bearer));
        QVERIFY(!aged.announce(page, bearer));
    }
};

QTEST_GUILESS_MAIN(tst_PrefetchedReplies)
#include "tst_PrefetchedReplies.moc"
