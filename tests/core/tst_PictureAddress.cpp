// Where a picture the site names may be read from: web addresses only.

#include "core/PictureAddress.h"

#include <QTest>

#include <optional>

class tst_PictureAddress : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data()
    {
        QTest::addColumn<std::optional<QString>>("address");
        QTest::addColumn<bool>("usable");
        QTest::newRow("https") << std::optional<QString>("https://a.example/x.png") << true;
        QTest::newRow("http") << std::optional<QString>("http://127.0.0.1:8080/x.png") << true;
        QTest::newRow("scheme in capitals") << std::optional<QString>("HTTPS://a.example/x.png") << true;
        QTest::newRow("file") << std::optional<QString>("file:///etc/passwd") << false;
        QTest::newRow("file with a host") << std::optional<QString>("file://localhost/etc/passwd") << false;
        QTest::newRow("qrc") << std::optional<QString>("qrc:/x.svg") << false;
        QTest::newRow("data") << std::optional<QString>("data:image/png;base64,iVBORw0KGgo=") << false;
        QTest::newRow("a user part before the host")
            << std::optional<QString>("https://trusted.example@evil.invalid/x.png") << false;
        QTest::newRow("no host") << std::optional<QString>("https:///x.png") << false;
        QTest::newRow("a relative path") << std::optional<QString>("/etc/passwd") << false;
        QTest::newRow("does not parse") << std::optional<QString>("https://exa mple/%zz") << false;
        QTest::newRow("empty") << std::optional<QString>("") << false;
        QTest::newRow("none") << std::optional<QString>() << false;
    }
    void addresses()
    {
        QFETCH(std::optional<QString>, address);
        QFETCH(bool, usable);
        const QString kept = PictureAddress::usable(address);
        QCOMPARE(!kept.isEmpty(), usable);
        if (usable)
            QCOMPARE(kept, *address);
        QCOMPARE(PictureAddress().forImage(address.value_or(QString())), kept);
    }
};

QTEST_GUILESS_MAIN(tst_PictureAddress)
#include "tst_PictureAddress.moc"
