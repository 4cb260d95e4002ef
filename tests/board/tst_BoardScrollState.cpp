// The arithmetic of the board's drawn horizontal scroll bar, as a table, and
// the state scrolling a list it mirrors.
#include "board/BoardScrollState.h"

#include <QSignalSpy>
#include <QtTest>

using S = BoardScrollState;

// Checks the scroll bar's sums and the state that scrolls a list. The static functions are tested
// from a table. For paging, dragging and the wheel, a small object with a contentX property stands
// in for the list: the state gets widths, offset and this object, and the test reads where
// contentX ends up. The state's offset is set by hand, as nothing here feeds contentX back into
// it.
class Flick : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double contentX MEMBER contentX)
public:
    double contentX = 0;
};

class tst_BoardScrollState : public QObject
{
    Q_OBJECT

private slots:
    void arithmetic_data()
    {
        QTest::addColumn<double>("content");
        QTest::addColumn<double>("viewport");
        QTest::addColumn<double>("track");
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<double>("thumb");
        QTest::addColumn<double>("thumbX");
        // Half a pixel of overflow still shows no bar. The thumb is computed all the same: 968 *
        // 1000 / 1000.5 = 967.52.
        QTest::newRow("0.5 wider: no bar") << 1000.5 << 1000.0 << 968.0 << 0.0 << false << 967.52 << 0.0;
        QTest::newRow("0.6 wider: bar") << 1000.6 << 1000.0 << 968.0 << 0.0 << true << 967.42 << 0.0;
        QTest::newRow("twice as wide, at end") << 2000.0 << 1000.0 << 968.0 << 1000.0 << true << 484.0 << 484.0;
        QTest::newRow("very wide: thumb 40") << 100000.0 << 1000.0 << 968.0 << 0.0 << true << 40.0 << 0.0;
        // The proportional thumb would be 9.68 wide, so the minimum of 40 applies and 928 of
        // travel remains. Offset 49500 is half of the 99000 that can be scrolled, giving 464.
        QTest::newRow("very wide, middle") << 100000.0 << 1000.0 << 968.0 << 49500.0 << true << 40.0 << 464.0;
        // The track is narrower than the minimum, so the thumb fills it. Travel is then 0 and the
        // thumb stays at 0.
        QTest::newRow("narrow track: thumb no wider") << 100000.0 << 1000.0 << 30.0 << 0.0 << true << 30.0 << 0.0;
    }
    void arithmetic()
    {
        QFETCH(double, content);
        QFETCH(double, viewport);
        QFETCH(double, track);
        QFETCH(double, offset);
        QFETCH(bool, visible);
        QFETCH(double, thumb);
        QFETCH(double, thumbX);
        QCOMPARE(S::barVisible(content, viewport), visible);
        // The computed width is passed on to travel, so the position is checked with the real
        // thumb width and not the rounded one in the table.
        const double t = S::thumbWidth(track, viewport, content);
        QVERIFY(qAbs(t - thumb) < 0.01);
        QVERIFY(qAbs(S::thumbX(offset, S::travel(track, t), content, viewport) - thumbX) < 0.01);
    }

    void pagingAndDragging_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("amount"); // click x, or drag translation
        QTest::addColumn<double>("expected");
        // content 3000, viewport 1000, track 968: thumb 322.67, travel 645.33
        QTest::newRow("page left") << "page" << 1500.0 << 10.0 << 600.0;
        QTest::newRow("page left, not past 0") << "page" << 500.0 << 10.0 << 0.0;
        // A page is 900 here, less than the viewport of 1000. At offset 500 the thumb covers about
        // 161 to 484, so x 900 lies to its right.
        QTest::newRow("page right") << "page" << 500.0 << 900.0 << 1400.0;
        QTest::newRow("page right, not past end") << "page" << 1900.0 << 900.0 << 2000.0;
        QTest::newRow("drag whole travel") << "drag" << 0.0 << 645.3333333 << 2000.0;
        // Unlimited, this would scroll to about 6198; the result is held at content minus
        // viewport, 2000.
        QTest::newRow("drag past end") << "drag" << 0.0 << 2000.0 << 2000.0;
        QTest::newRow("drag past start") << "drag" << 300.0 << -900.0 << 0.0;
        QTest::newRow("press without move") << "drag" << 300.0 << 0.0 << 300.0;
    }
    void pagingAndDragging()
    {
        QFETCH(QString, action);
        QFETCH(double, offset);
        QFETCH(double, amount);
        QFETCH(double, expected);
        Flick flick;
        flick.contentX = offset;
        S state;
        state.setContentWidth(3000);
        state.setViewportWidth(1000);
        state.setOffset(offset);
        state.setFlickable(&flick);
        if (action == QLatin1String("drag"))
            state.dragThumb(offset, amount, 968);
        else
            state.pageAt(amount, 968);
        // A plain QVERIFY would not show the value reached, so the message adds it.
        QVERIFY2(qAbs(flick.contentX - expected) < 0.01, qPrintable(QString::number(flick.contentX)));
    }

    void wheelAndChangeRule()
    {
        Flick flick;
        S state;
        state.setContentWidth(3000);
        state.setViewportWidth(1000);
        state.setOffset(500);
        state.setFlickable(&flick);
        state.wheel(0, -120); // wheel down: sideways to the right
        QCOMPARE(flick.contentX, 620.0);
        // The result is 500 + 30, not 620 + 30: the state still holds offset 500, since the list's
        // new position was not reported back. The vertical part is ignored.
        state.wheel(-30, -120); // a swipe with a horizontal part passes as it is
        QCOMPARE(flick.contentX, 530.0);

        QSignalSpy spy(&state, &S::offsetChanged);
        state.setOffset(500);
        QCOMPARE(spy.count(), 0);
        // NaN differs from 500, so this is one change; NaN also differs from itself, so the repeat
        // below signals again.
        state.setOffset(qQNaN());
        QCOMPARE(spy.count(), 1);
        state.setOffset(qQNaN());
        QCOMPARE(spy.count(), 2); // not a number always counts as a change

        // Without a list, scrolling does nothing.
        state.setFlickable(nullptr);
        state.scrollTo(10);
        QCOMPARE(flick.contentX, 530.0);
    }
};

QTEST_MAIN(tst_BoardScrollState)
#include "tst_BoardScrollState.moc"
