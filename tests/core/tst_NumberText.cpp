// The one text of a number the site holds: story points on cards and in the
// panel, number fields on cards.

#include "core/NumberText.h"

#include <QLocale>
#include <QTest>

#include <limits>

class tst_NumberText : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 3.0 << "3";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative whole") << -2.0 << "-2";
        QTest::newRow("half") << 2.5 << "2.5";
        QTest::newRow("below one") << 0.5 << "0.5";
        QTest::newRow("negative fraction") << -1.5 << "-1.5";
        QTest::newRow("three decimals") << 0.125 << "0.125";
        QTest::newRow("not exact in binary") << 0.1 << "0.1";
        QTest::newRow("a third, every digit that matters") << 1.0 / 3.0 << "0.3333333333333333";
        QTest::newRow("whole, 16 digits") << 1e15 << "1000000000000000";
        QTest::newRow("lowest 64-bit value") << -9223372036854775808.0 << "-9223372036854775808";
        QTest::newRow("whole beyond 64 bits") << 1e20 << "1e+20";
        QTest::newRow("just beyond 64 bits") << 9223372036854775808.0 << "9223372036854775808";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "nan";
    }

    void texts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        // A comma-decimal default locale must not reach the text.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString shown = NumberText::of(value);
        QLocale::setDefault(saved);
        QCOMPARE(shown, text);
    }
};

QTEST_GUILESS_MAIN(tst_NumberText)
#include "tst_NumberText.moc"
