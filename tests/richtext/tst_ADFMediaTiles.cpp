// Media tiles against the sandbox site: thumbnails download once through the
// API client, any failure leaves a file tile, and a tile that goes away ends
// its download.

#include "richtext/ADFMediaContext.h"
#include "richtext/ADFMediaTile.h"
#include "services/ServiceHarness.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

JiraAttachment picture(const ServiceHarness &harness, const QString &id = QStringLiteral("10800"))
{
    JiraAttachment attachment;
    attachment.id = id;
    attachment.filename = QStringLiteral("screenshot-1.png");
    attachment.mimeType = QStringLiteral("image/png");
    attachment.size = 1839;
    const QString base = harness.sandbox.baseUrl().toString(QUrl::StripTrailingSlash);
    attachment.content = base + harness.path(QStringLiteral("api/3/attachment/content/") + id);
    attachment.thumbnail = base + harness.path(QStringLiteral("api/3/attachment/thumbnail/") + id);
    return attachment;
}

// A tile placed the way a view places it, waiting for its thumbnail to settle.
struct PlacedTile
{
    std::unique_ptr<ADFMediaTile> tile = std::make_unique<ADFMediaTile>();

    PlacedTile(ADFMediaContext *context, const QString &mediaId, QVariant width = {}, QVariant height = {})
    {
        tile->classBegin();
        tile->setMediaId(mediaId);
        tile->setNodeWidth(width);
        tile->setNodeHeight(height);
        tile->setContext(context);
        tile->componentComplete();
    }

    bool settle()
    {
        return QTest::qWaitFor([this] { return !tile->isLoading(); }, 10000);
    }
};

} // namespace

class ADFMediaTilesTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_harness = std::make_unique<ServiceHarness>();
        QVERIFY(m_harness->start());
        m_context = std::make_unique<ADFMediaContext>();
        m_context->setApiClient(m_harness->client.get());
    }

    void cleanup()
    {
        m_context.reset();
        m_harness.reset();
    }

    void imageTileLoadsItsThumbnailOnce()
    {
        m_context->setAttachments({picture(*m_harness)});
        m_context->setMediaIdToAttachmentId({{QStringLiteral("media-uuid"), QStringLiteral("10800")}});
        PlacedTile placed(m_context.get(), QStringLiteral("media-uuid"), 1600, 900);
        QCOMPARE(placed.tile->kind(), ADFMediaTile::Image);
        QVERIFY(placed.tile->isLoading());
        QVERIFY(placed.settle());

        QVERIFY(!placed.tile->hasFailed());
        QVERIFY(!placed.tile->thumbnail().isNull());
        QCOMPARE(placed.tile->displayWidth(), 400.0);
        QVERIFY(placed.tile->thumbnailSize().width() <= 400.0);
        QVERIFY(placed.tile->thumbnailSize().height() <= 337.5);
        const QList<RecordedRequest> sent = m_harness->requests("GET", QStringLiteral("api/3/attachment/thumbnail/10800"));
        QCOMPARE(sent.size(), 1);

        // New attachments that keep the same one neither reload nor drop it.
        m_context->setAttachments({picture(*m_harness), picture(*m_harness, QStringLiteral("10801"))});
        QVERIFY(!placed.tile->isLoading());
        QVERIFY(!placed.tile->thumbnail().isNull());
        QCOMPARE(m_harness->requests("GET", QStringLiteral("api/3/attachment/thumbnail/10800")).size(), 1);

        // The compact size follows the context.
        m_context->setCompactMedia(true);
        QCOMPARE(placed.tile->displayWidth(), 200.0);
    }

    void failuresLeaveAFileTile_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("server error") << 0;
        QTest::newRow("not an image") << 1;
        QTest::newRow("address off the gateway") << 2;
        QTest::newRow("no address") << 3;
        QTest::newRow("no client") << 4;
    }

    void failuresLeaveAFileTile()
    {
        QFETCH(int, failure);
        JiraAttachment attachment = picture(*m_harness);
        const QString route = QStringLiteral("api/3/attachment/thumbnail/10800");
        if (failure == 0)
            m_harness->script("GET", route, ServiceHarness::json("{}", 500));
        if (failure == 1) {
            ScriptedReply text;
            text.body = "this is not a picture";
            m_harness->script("GET", route, text);
        }
        if (failure == 2)
            attachment.thumbnail = QStringLiteral("https://elsewhere.example/thumb/10800");
        if (failure == 3) {
            attachment.thumbnail.reset();
            attachment.content.reset();
        }
        if (failure == 4)
            m_context->setApiClient(nullptr);
        m_context->setAttachments({attachment});

        PlacedTile placed(m_context.get(), QStringLiteral("10800"));
        QVERIFY(placed.settle());
        QVERIFY(placed.tile->hasFailed());
        QVERIFY(placed.tile->thumbnail().isNull());
        QCOMPARE(placed.tile->kind(), ADFMediaTile::Image); // the view shows the file tile
        QCOMPARE(placed.tile->filename(), QStringLiteral("screenshot-1.png"));
        // One attempt, no retry.
        QCOMPARE(m_harness->requests("GET", route).size(), failure <= 1 ? 1 : 0);
    }

    void tileKindFollowsTheAttachment()
    {
        JiraAttachment video = picture(*m_harness, QStringLiteral("20"));
        video.mimeType = QStringLiteral("video/mp4");
        video.size = 1'500'000;
        JiraAttachment file = picture(*m_harness, QStringLiteral("21"));
        file.mimeType.reset();
        m_context->setAttachments({video, file});

        PlacedTile videoTile(m_context.get(), QStringLiteral("20"));
        QCOMPARE(videoTile.tile->kind(), ADFMediaTile::Video);
        QCOMPARE(videoTile.tile->sizeText(), QStringLiteral("1.5 MB"));
        QVERIFY(!videoTile.tile->isLoading());
        PlacedTile fileTile(m_context.get(), QStringLiteral("21"));
        QCOMPARE(fileTile.tile->kind(), ADFMediaTile::File);
        PlacedTile missing(m_context.get(), QStringLiteral("nope"));
        QCOMPARE(missing.tile->kind(), ADFMediaTile::None);
        PlacedTile noContext(nullptr, QStringLiteral("20"));
        QCOMPARE(noContext.tile->kind(), ADFMediaTile::None);

        // Opening goes through the context's owner.
        QSignalSpy videos(m_context.get(), &ADFMediaContext::videoRequested);
        videoTile.tile->activate();
        QCOMPARE(videos.count(), 1);
        QCOMPARE(videos.first().first().toString(), QStringLiteral("20"));
    }

    void aTileThatGoesAwayEndsItsDownload()
    {
        ScriptedReply silent;
        silent.neverAnswer = true;
        m_harness->script("GET", QStringLiteral("api/3/attachment/thumbnail/10800"), silent);
        m_harness->script("GET", QStringLiteral("api/3/attachment/thumbnail/10800"), silent);
        m_context->setAttachments({picture(*m_harness)});

        // The tile itself: destroyed while loading, nothing is left waiting.
        {
            PlacedTile placed(m_context.get(), QStringLiteral("10800"));
            QVERIFY(placed.tile->isLoading());
            QTest::qWait(50); // the download is under way when the tile goes
        }
        QTest::qWait(50); // a reply left waiting for the tile would have come by now

        // The client's side: the owner's destruction aborts the transfer
        // at once, well before the idle timeout.
        auto owner = std::make_unique<QObject>();
        QTimer::singleShot(100, owner.get(), [&owner] { owner.reset(); });
        QElapsedTimer clock;
        clock.start();
        const auto outcome = runTask(m_harness->client->downloadData(QUrl(*picture(*m_harness).thumbnail),
                                                                     owner.get()),
                                     20000);
        QVERIFY(outcome.finished);
        QVERIFY(outcome.error);
        QVERIFY(clock.elapsed() < 5000);
    }

private:
    std::unique_ptr<ServiceHarness> m_harness;
    std::unique_ptr<ADFMediaContext> m_context;
};

QTEST_MAIN(ADFMediaTilesTest)
#include "tst_ADFMediaTiles.moc"
