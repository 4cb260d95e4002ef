// Files taken in by the attachment picker: only regular local files, of any
// size, looked at off the main thread and left on disk, typed by extension;
// pasted pictures.

#include "services/AttachmentFileReader.h"
#include "services/PendingAttachmentListModel.h"
#include "support/TaskRunner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(data);
    return path;
}

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class tst_AttachmentPicker : public QObject
{
    Q_OBJECT

private slots:
    void filesAreTakenInOrderWithTypeAndPreview()
    {
        QTemporaryDir dir;
        const QString png = writeFile(dir, "shot.PNG", pngBytes());
        const QString pdf = writeFile(dir, "spec.pdf", "%PDF-1.4");
        const QString bare = writeFile(dir, "README", "plain");
        PendingAttachmentListModel model;
        await(model.addFiles({QUrl::fromLocalFile(png), QUrl::fromLocalFile(pdf), QUrl::fromLocalFile(bare),
                              QUrl::fromLocalFile(pdf)}));
        const auto &files = model.attachments();
        QCOMPARE(files.size(), 4);
        QCOMPARE(files.at(0).filename, QString("shot.PNG"));
        QCOMPARE(files.at(0).mimeType, std::optional<QString>("image/png"));
        QVERIFY(files.at(0).previewImage);
        QCOMPARE(QImage::fromData(*files.at(0).previewImage).size(), QSize(4, 4));
        QVERIFY(files.at(0).data.isEmpty()); // read when it is sent
        QCOMPARE(files.at(0).filePath, QFileInfo(png).absoluteFilePath());
        QCOMPARE(files.at(0).byteSize(), pngBytes().size());
        QCOMPARE(model.data(model.index(0), PendingAttachmentListModel::PreviewImageRole).value<QImage>().size(), QSize(4, 4));
        QCOMPARE(files.at(1).mimeType, std::optional<QString>("application/pdf"));
        QVERIFY(!files.at(1).previewImage);
        QCOMPARE(files.at(2).mimeType, std::nullopt);
        QVERIFY(files.at(1).id != files.at(3).id); // the same file twice: two entries
        QCOMPARE(model.problem(), QString());

        model.removeAttachment(files.at(1).id.toString(QUuid::WithoutBraces));
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.attachments().at(1).filename, QString("README"));
    }

    void refusedFilesLeaveOneSentenceEach_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("folder") << "folder" << QString::fromUtf8("\u201cfolder\u201d is not a file and was not added.");
        QTest::newRow("missing") << "missing" << QString::fromUtf8("\u201cgone.txt\u201d is not a file and was not added.");
        QTest::newRow("remote") << "remote" << QString("Only files on this computer can be attached.");
    }

    void refusedFilesLeaveOneSentenceEach()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QUrl url;
        if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("folder"));
            url = QUrl::fromLocalFile(dir.filePath("folder"));
        } else if (kind == "missing") {
            url = QUrl::fromLocalFile(dir.filePath("gone.txt"));
        } else {
            url = QUrl("https://example.test/file.txt");
        }
        const QString ok = writeFile(dir, "ok.txt", "fine");
        PendingAttachmentListModel model;
        QSignalSpy added(&model, &PendingAttachmentListModel::filesAdded);
        model.addFileUrls({url, QUrl::fromLocalFile(ok)});
        QTRY_COMPARE(added.count(), 1);
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.attachments().at(0).filename, QString("ok.txt"));
        QCOMPARE(model.problem(), problem);
    }

    // A file of any size is taken as it is, without reading it: the site
    // says what it refuses. Its tile gives its size.
    void bigFilesAreTakenWithoutReadingThem()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("recording.mov");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(3LL * 1000 * 1000 * 1000)); // sparse
        file.close();
        PendingAttachmentListModel model;
        await(model.addFiles({QUrl::fromLocalFile(path)}));
        QCOMPARE(model.problem(), QString());
        QCOMPARE(model.count(), 1);
        const PendingAttachment &taken = model.attachments().at(0);
        QCOMPARE(taken.byteSize(), 3LL * 1000 * 1000 * 1000);
        QVERIFY(taken.data.isEmpty());
        QVERIFY(taken.source().isFile());
        QCOMPARE(model.data(model.index(0), PendingAttachmentListModel::SizeTextRole).toString(), QString("3.0 GB"));
    }

    void icons()
    {
        QCOMPARE(AttachmentFileReader::iconName("Spec.PDF"), QString("doc.richtext"));
        QCOMPARE(AttachmentFileReader::iconName("a.yml"), QString("chevron.left.forwardslash.chevron.right"));
        QCOMPARE(AttachmentFileReader::iconName("a.7z"), QString("archivebox"));
        QCOMPARE(AttachmentFileReader::iconName("noextension"), QString("doc"));
    }

    void pastedPictureBecomesAPng()
    {
        const PendingAttachment pasted = AttachmentFileReader::pastedImage("png", 1765580000.0);
        QCOMPARE(pasted.filename, QString("pasted-image-1765580000.0.png"));
        QCOMPARE(AttachmentFileReader::pastedImage("png", 1765580000.25).filename, QString("pasted-image-1765580000.25.png"));
        QCOMPARE(pasted.mimeType, std::optional<QString>("image/png"));

        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QGuiApplication::clipboard()->setImage(image);
        PendingAttachmentListModel model;
        QVERIFY(model.pasteFromClipboard());
        QCOMPARE(model.count(), 1);
        QVERIFY(model.attachments().at(0).filename.startsWith("pasted-image-"));
        QVERIFY(!QImage::fromData(model.attachments().at(0).data, "PNG").isNull());
    }
};

QTEST_MAIN(tst_AttachmentPicker)
#include "tst_AttachmentPicker.moc"
