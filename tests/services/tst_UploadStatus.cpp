// What the panel and the create sheet show of uploads under way: nothing for
// an upload that ends within a moment; for a longer one, the file and how
// much of it has gone, until the last file is done.

#include "services/UploadStatus.h"

#include <QLocale>
#include <QTest>

class tst_UploadStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void aLongUploadShowsHowMuchHasGone()
    {
        UploadStatus status;
        status.begin(QStringLiteral("HBR-7"), QStringLiteral("a.mov"), 60'000'000, 1, 2);
        QVERIFY(!status.isShown());
        QTRY_VERIFY(status.isShown());
        // The body is the file and a little framing around it.
        status.advance(30'000'100, 60'000'200);
        QCOMPARE(status.text(), QStringLiteral("Uploading a.mov (1 of 2): 30.0 MB of 60.0 MB"));
        QVERIFY(qAbs(status.fraction() - 0.5) < 0.001);
        // The next file: shown at once, from its start.
        status.begin(QStringLiteral("HBR-7"), QStringLiteral("b.txt"), 1'300, 2, 2);
        QVERIFY(status.isShown());
        QCOMPARE(status.fraction(), 0.0);
        status.advance(1'500, 1'500);
        QCOMPARE(status.text(), QStringLiteral("Uploading b.txt (2 of 2): 1 KB of 1 KB"));
        // The site answered 429: the file waits to go again, none of it counts as gone.
        status.advance(0, uploadWaitsToResend);
        QVERIFY(status.isWaiting());
        QCOMPARE(status.text(), QStringLiteral("Waiting to send b.txt (2 of 2) again: the site asked Tavolin to slow down"));
        QCOMPARE(status.fraction(), 0.0);
        status.advance(750, 1'500);
        QVERIFY(!status.isWaiting());
        QCOMPARE(status.text(), QStringLiteral("Uploading b.txt (2 of 2): 650 bytes of 1 KB"));
        status.end();
        QVERIFY(!status.isShown());
        QCOMPARE(status.text(), QString());
    }

    void aQuickUploadShowsNothing()
    {
        UploadStatus status;
        status.begin(QStringLiteral("HBR-7"), QStringLiteral("a.txt"), 10, 1, 1);
        status.progress()(100, 100);
        status.end();
        // Nothing happens after the moment in which a longer upload would have shown.
        QTest::qWait(int(UploadStatus::showAfter.count()) * 2); // twice the delay: a status still due would show by now
        QVERIFY(!status.isShown());
    }
};

QTEST_MAIN(tst_UploadStatus)
#include "tst_UploadStatus.moc"
