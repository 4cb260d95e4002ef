/*
 * Uploads one attachment to a local sandbox server that turns the first attempt away, and checks
 * the progress reports and the stored result. Every row gets its own server, token provider and
 * client from init, and cleanup takes them down again. The same test body runs with the bytes in
 * memory and with the bytes in a file.
 */
#include "ClientTestHelpers.h"

#include "api/JiraAPIClient.h"

#include "SandboxFault.h"
#include "SandboxServer.h"

#include <QJsonArray>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

// Uploads through the client against the sandbox: what the sender of an
// upload tells its progress when the site asks it to wait and the body goes
// again.
class tst_AttachmentUploadSender : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_sandbox = std::make_unique<SandboxServer>();
        QVERIFY(m_sandbox->start());
        ServerConfiguration configuration;
        configuration.gatewayBaseUrl = m_sandbox->baseUrl();
        m_client = std::make_unique<JiraAPIClient>(configuration);
        m_provider = std::make_unique<FakeTokenProvider>();
        m_provider->token = m_sandbox->issueAccessToken();
        // The client gets a plain pointer while m_provider keeps ownership, so the provider has to
        // outlive the client.
        m_client->configure(m_sandbox->cloudId(), m_provider.get());
        // Replaces the real pause with one that finishes at once, so the wait the site asks for
        // costs the test no time.
        m_client->setPauseFunction([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
    }

    void cleanup()
    {
        // The client goes first because it was given the provider's pointer and the sandbox's
        // address.
        m_client.reset();
        m_provider.reset();
        m_sandbox.reset();
    }

    void progressAcrossAWaitForTheSite_data()
    {
        QTest::addColumn<bool>("fromDisk");
        QTest::newRow("from memory") << false;
        QTest::newRow("from disk") << true;
    }

    // Limited once, the upload's progress hears it waits (0, waits) once;
    // the second send then counts up from its start to the whole body, and
    // the site holds the file once.
    void progressAcrossAWaitForTheSite()
    {
        QFETCH(bool, fromDisk);
        const QByteArray bytes(20 * 1000, 'u');
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(bytes);
        // Closing flushes the bytes, so a reader opening the file by name sees them all. The file
        // stays on disk until this object is destroyed.
        file.close();
        const QString key = QStringLiteral("HBR-2");
        const QString path =
            QStringLiteral("/ex/jira/") + m_sandbox->cloudId() + QStringLiteral("/rest/api/3/issue/HBR-2/attachments");
        const std::optional<SandboxFault> limited =
            SandboxFault::parse(QStringLiteral("POST ") + path + QStringLiteral("=retry-after=3*1"), nullptr);
        QVERIFY(limited);
        m_sandbox->addFault(*limited);
        JiraSite *site = m_sandbox->site(m_sandbox->cloudId());
        // Reads the issue afresh on each call, so the count taken before the upload can be
        // compared with the one after it.
        const auto attachments = [&] {
            return site->issueJson(key)[QStringLiteral("fields")][QStringLiteral("attachment")].toArray().size();
        };
        const qsizetype before = attachments();

        QList<QPair<qint64, qint64>> progress;
        const auto outcome = runTask(m_client->uploadAttachment(
            key, QStringLiteral("waited.bin"), fromDisk ? UploadSource::file(file.fileName()) : UploadSource(bytes),
            QStringLiteral("application/octet-stream"),
            [&progress](qint64 sent, qint64 total) { progress.append({sent, total}); }));
        // The limited first attempt must not surface as an error once the resend succeeds.
        QVERIFY(!outcome.error);
        QCOMPARE(attachments(), before + 1);

        // A wait is reported as 0 bytes sent with a special value in the place of the total.
        const QPair<qint64, qint64> waits{0, uploadWaitsToResend};
        QCOMPARE(progress.count(waits), 1);
        // Reports from the first send come before the marker and are left unchecked.
        const QList<QPair<qint64, qint64>> second = progress.mid(progress.indexOf(waits) + 1);
        QVERIFY(!second.isEmpty());
        const qint64 total = second.last().second;
        // The total covers the whole request body, which is larger than the 20,000 bytes of the
        // file alone.
        QVERIFY(total > bytes.size());
        QCOMPARE(second.last().first, total);
        for (qsizetype i = 0; i < second.size(); ++i) {
            QCOMPARE(second.at(i).second, total);
            // Equal neighbours are allowed but a step back is not, and no report after the marker
            // may be 0.
            QVERIFY(second.at(i).first > 0);
            if (i > 0)
                QVERIFY(second.at(i).first >= second.at(i - 1).first);
        }
    }

private:
    std::unique_ptr<SandboxServer> m_sandbox;
    std::unique_ptr<FakeTokenProvider> m_provider;
    std::unique_ptr<JiraAPIClient> m_client;
};

QTEST_GUILESS_MAIN(tst_AttachmentUploadSender)
#include "tst_AttachmentUploadSender.moc"
