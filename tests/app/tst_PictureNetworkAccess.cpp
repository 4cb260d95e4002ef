// Pictures in QML load without the app's credentials and only from safe
// addresses: https, plain http only to this machine when the gateway is.
#include "app/PictureNetworkAccessManager.h"
#include "app/PictureNetworkAccessManagerFactory.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

class tst_PictureNetworkAccess : public QObject
{
    Q_OBJECT

private slots:
    void allowedAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loopbackGateway");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://avatar.example/a.png" << false << true;
        QTest::newRow("http remote") << "http://avatar.example/a.png" << true << false;
        QTest::newRow("http loopback, remote gateway") << "http://127.0.0.1:9/a.png" << false << false;
        QTest::newRow("http loopback, loopback gateway") << "http://127.0.0.1:9/a.png" << true << true;
        QTest::newRow("http localhost, loopback gateway") << "http://localhost:9/a.png" << true << true;
        QTest::newRow("http ::1") << "http://[::1]:9/a.png" << true << true;
        QTest::newRow("http 10.x") << "http://10.0.0.1/a.png" << true << false;
        QTest::newRow("file") << "file:///etc/passwd" << true << false;
        QTest::newRow("data") << "data:image/png;base64,AAAA" << true << false;
        QTest::newRow("credentials in address") << "https://user:pw@avatar.example/a.png" << false << false;
    }
    void allowedAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, loopbackGateway);
        QFETCH(bool, allowed);
        QCOMPARE(PictureNetworkAccessManagerFactory::isAllowed(QUrl(url), loopbackGateway), allowed);
    }

    void refusedAddressFailsWithoutNetwork()
    {
        PictureNetworkAccessManagerFactory factory(false);
        std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Picture address refused"));
        std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(QUrl("http://avatar.example/a.png"))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000) || reply->isFinished());
        QVERIFY(reply->error() != QNetworkReply::NoError);
        QVERIFY(!reply->request().hasRawHeader("Authorization"));
    }
};

QTEST_MAIN(tst_PictureNetworkAccess)
#include "tst_PictureNetworkAccess.moc"
