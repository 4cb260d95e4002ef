// CommentService and AttachmentService against the sandbox: comment paging
// with its end guards, the exact add-comment body, uploads sent once, and
// the MIME choice.

#include "ServiceHarness.h"

#include "services/AttachmentError.h"
#include "services/AttachmentService.h"
#include "services/CommentService.h"

#include <QFile>
#include <QTemporaryDir>

class tst_CommentAttachmentServices : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void commentPaging_data();
    void commentPaging();
    void addComment();

    void uploadToSite();
    void uploadReplies();
    void uploadSentOnce();
    void uploadRefusalsNameTheFile_data();
    void uploadRefusalsNameTheFile();

private:
    std::unique_ptr<ServiceHarness> h;
    std::unique_ptr<CommentService> comments;
    std::unique_ptr<AttachmentService> attachments;
};

void tst_CommentAttachmentServices::init()
{
    comments.reset();
    attachments.reset();
    h = std::make_unique<ServiceHarness>();
    QVERIFY(h->start());
    comments = std::make_unique<CommentService>(h->client.get());
    attachments = std::make_unique<AttachmentService>(h->client.get());
}

void tst_CommentAttachmentServices::commentPaging_data()
{
    QTest::addColumn<int>("cap");
    QTest::addColumn<QList<int>>("totals"); // per page; the last repeats
    QTest::addColumn<int>("emptyFrom");
    QTest::addColumn<QList<int>>("starts");
    QTest::addColumn<int>("count");
    QTest::newRow("no comments") << 50 << QList<int>{0} << -1 << QList<int>{0} << 0;
    QTest::newRow("120 in pages of 50") << 50 << QList<int>{120} << -1 << QList<int>{0, 50, 100} << 120;
    QTest::newRow("server sends 20 a page") << 20 << QList<int>{45} << -1 << QList<int>{0, 20, 40} << 45;
    QTest::newRow("total below what was read") << 50 << QList<int>{120, 30} << -1 << QList<int>{0, 50} << 100;
    QTest::newRow("empty page below total") << 50 << QList<int>{120} << 50 << QList<int>{0, 50} << 50;
}

void tst_CommentAttachmentServices::commentPaging()
{
    QFETCH(int, cap);
    QFETCH(QList<int>, totals);
    QFETCH(int, emptyFrom);
    QFETCH(QList<int>, starts);
    QFETCH(int, count);
    int page = 0;
    h->sandbox.addRoute("GET", "/ex/jira/{cloudId}/rest/api/3/issue/{key}/comment", [&](const SandboxRequest &r) {
        const int startAt = r.query.queryItemValue("startAt").toInt();
        const int total = totals.at(std::min(page, int(totals.size()) - 1));
        ++page;
        // The comments come from the first total; later pages may report another.
        const int n = (emptyFrom >= 0 && startAt >= emptyFrom) ? 0 : std::max(0, std::min(cap, totals.first() - startAt));
        QJsonArray list;
        for (int i = 0; i < n; ++i)
            list.append(QJsonObject{{"id", QString::number(startAt + i + 1)}, {"body", "plain text"}});
        return ScriptedReply::json(QJsonObject{{"startAt", startAt}, {"maxResults", 50}, {"total", total},
                                               {"comments", list}});
    });
    const auto list = await(comments->fetchComments("HBR-1"));
    QCOMPARE(list.size(), count);
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(list.at(i).id, QString::number(i + 1));
    QList<int> sentStarts;
    for (const auto &r : h->requests("GET", "api/3/issue/HBR-1/comment")) {
        sentStarts << r.query.queryItemValue("startAt").toInt();
        QCOMPARE(r.query.queryItemValue("maxResults"), QStringLiteral("50"));
        QCOMPARE(r.query.queryItemValue("expand"), QStringLiteral("renderedBody"));
    }
    QCOMPARE(sentStarts, starts);
}

void tst_CommentAttachmentServices::addComment()
{
    const QByteArray document = R"({"version":1,"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Hello"}]}]})";
    const ADFDocument body = decodeJson<ADFDocument>(document);
    const JiraComment created = await(comments->addComment("HBR-1", body));
    QVERIFY(!created.id.isEmpty());
    const auto sent = h->requests("POST", "api/3/issue/HBR-1/comment");
    QCOMPARE(sent.size(), 1);
    const QJsonObject expected{{"body", QJsonDocument::fromJson(document).object()}};
    QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(), expected);
    QCOMPARE(sent.first().header("content-type"), QByteArray("application/json"));

    // The comment as the server made it, not a copy of what was sent.
    h->script("POST", "api/3/issue/HBR-1/comment", ServiceHarness::json(R"({"id":"777","body":"server text"})", 201));
    const JiraComment scripted = await(comments->addComment("HBR-1", body));
    QCOMPARE(scripted.id, QStringLiteral("777"));
    QCOMPARE(scripted.bodyPlain, std::optional<QString>("server text"));
}

void tst_CommentAttachmentServices::uploadToSite()
{
    // A given type is sent unchanged, even one that does not fit the name.
    const JiraAttachment created =
        await(attachments->uploadAttachment("HBR-1", "notes.txt", QByteArray("hello"), QStringLiteral("image/png")));
    QCOMPARE(created.filename, QStringLiteral("notes.txt"));
    const auto sent = h->requests("POST", "api/3/issue/HBR-1/attachments");
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().body.contains("Content-Type: image/png"));
    QCOMPARE(sent.first().header("x-atlassian-token"), QByteArray("no-check"));

    // Without one, the file name decides.
    await(attachments->uploadAttachment("HBR-1", "Report.PDF", QByteArray("%PDF-1.4"), std::nullopt));
    QVERIFY(h->requests("POST", "api/3/issue/HBR-1/attachments").last().body.contains("Content-Type: application/pdf"));
    await(attachments->uploadAttachment("HBR-1", "README", QByteArray("plain"), std::nullopt));
    QVERIFY(h->requests("POST", "api/3/issue/HBR-1/attachments").last().body.contains(
        "Content-Type: application/octet-stream"));
}

void tst_CommentAttachmentServices::uploadReplies()
{
    h->script("POST", "api/3/issue/HBR-1/attachments",
              ServiceHarness::json(R"([{"id":"1","filename":"a.txt"},{"id":"2","filename":"b.txt"}])"));
    QCOMPARE(await(attachments->uploadAttachment("HBR-1", "a.txt", QByteArray("a"), std::nullopt)).id, QStringLiteral("1"));

    h->script("POST", "api/3/issue/HBR-1/attachments", ServiceHarness::json("[]"));
    try {
        await(attachments->uploadAttachment("HBR-1", "a.txt", QByteArray("a"), std::nullopt));
        QFAIL("no error");
    } catch (const AttachmentError &error) {
        QCOMPARE(error.kind(), AttachmentError::Kind::UploadFailed);
        QCOMPARE(error.message(), QStringLiteral("Failed to upload attachment: No attachment returned from server"));
    }
}

void tst_CommentAttachmentServices::uploadSentOnce()
{
    for (int i = 0; i < 4; ++i)
        h->script("POST", "api/3/issue/HBR-1/attachments", ServiceHarness::json("{}", 500));
    try {
        await(attachments->uploadAttachment("HBR-1", "a.txt", QByteArray("a"), std::nullopt));
        QFAIL("no error");
    } catch (const APIError &error) {
        QCOMPARE(error.kind(), APIError::Kind::ServerError);
    }
    QCOMPARE(h->requests("POST", "api/3/issue/HBR-1/attachments").size(), 1);
}

void tst_CommentAttachmentServices::uploadRefusalsNameTheFile_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("routed"); // requests that reached the site's routes (a body over the limit is refused before)
    QTest::addColumn<QString>("sentence");
    QTest::newRow("over the site's limit") << "limit" << 0
        << "The site refused big.bin as too large: The file is larger than the 1000 bytes this site accepts for an attachment.";
    QTest::newRow("413 without a word") << "bare 413" << 1 << "big.bin is larger than the site accepts, so it was not uploaded.";
    QTest::newRow("file gone") << "gone" << 0
        << "big.bin could not be read, so it was not uploaded; check that it is still there and try again.";
    QTest::newRow("other failure") << "500" << 1 << "Failed to upload big.bin: Server error (500): Boom";
}

// A file the site refuses as too large, or that can't be read any more,
// fails with one sentence naming it; other failures say what failed after
// the file's name.
void tst_CommentAttachmentServices::uploadRefusalsNameTheFile()
{
    QFETCH(QString, refusal);
    QFETCH(int, routed);
    QFETCH(QString, sentence);
    QTemporaryDir folder;
    const QString path = folder.filePath("big.bin");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'b'));
    }
    if (refusal == "limit")
        h->sandbox.setMaxUploadBytes(1000);
    else if (refusal == "bare 413")
        h->script("POST", "api/3/issue/HBR-1/attachments", ServiceHarness::json("", 413));
    else if (refusal == "gone")
        QVERIFY(QFile::remove(path));
    else
        h->script("POST", "api/3/issue/HBR-1/attachments", ServiceHarness::json(R"({"errorMessages":["Boom"]})", 500));
    try {
        await(attachments->uploadAttachment("HBR-1", "big.bin", UploadSource::file(path), std::nullopt));
        QFAIL("no error");
    } catch (const std::exception &error) {
        QCOMPARE(AttachmentError::sentenceFor(QStringLiteral("big.bin"), error), sentence);
    }
    QCOMPARE(h->requests("POST", "api/3/issue/HBR-1/attachments").size(), routed);
}

QTEST_GUILESS_MAIN(tst_CommentAttachmentServices)
#include "tst_CommentAttachmentServices.moc"
