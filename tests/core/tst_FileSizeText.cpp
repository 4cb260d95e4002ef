// The one size text every file shows, before and after its upload.

#include "core/FileSizeText.h"

#include <QLocale>
#include <QTest>

class tst_FileSizeText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown") << qint64(-1) << "Unknown size";
        QTest::newRow("empty") << qint64(0) << "0 bytes";
        QTest::newRow("one byte") << qint64(1) << "1 byte";
        QTest::newRow("17 bytes") << qint64(17) << "17 bytes";
        QTest::newRow("999 bytes") << qint64(999) << "999 bytes";
        QTest::newRow("a kilobyte") << qint64(1'000) << "1 KB";
        QTest::newRow("1,300 bytes") << qint64(1'300) << "1 KB";
        QTest::newRow("2,048 bytes") << qint64(2'048) << "2 KB";
        QTest::newRow("182 KB") << qint64(182'000) << "182 KB";
        QTest::newRow("just under a MB") << qint64(999'600) << "1.0 MB";
        QTest::newRow("1.5 MB") << qint64(1'500'000) << "1.5 MB";
        QTest::newRow("60 MB") << qint64(60'000'000) << "60.0 MB";
        QTest::newRow("just under a GB") << qint64(999'960'000) << "1.0 GB";
        QTest::newRow("1.2 GB") << qint64(1'200'000'000) << "1.2 GB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FileSizeText::of(bytes), text);
        QCOMPARE(FileSizeText::of(std::optional<qint64>(bytes)), text);
    }

    void absentSize() { QCOMPARE(FileSizeText::of(std::nullopt), QStringLiteral("Unknown size")); }
};

QTEST_GUILESS_MAIN(tst_FileSizeText)
#include "tst_FileSizeText.moc"
