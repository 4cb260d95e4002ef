// The one MIME type lookup behind every file the app reads and uploads.

#include "core/FileMimeType.h"

#include <QTest>

class tst_FileMimeType : public QObject
{
    Q_OBJECT

private slots:
    void types_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type"); // empty: no type
        QTest::newRow("pdf") << "report.pdf" << "application/pdf";
        QTest::newRow("upper-case extension") << "Report.PDF" << "application/pdf";
        QTest::newRow("upper-case JPG") << "Photo.JPG" << "image/jpeg";
        QTest::newRow("jpeg") << "photo.JPEG" << "image/jpeg";
        QTest::newRow("png after another dot") << "a.b.png" << "image/png";
        QTest::newRow("txt") << "notes.txt" << "text/plain";
        QTest::newRow("json") << "data.json" << "application/json";
        QTest::newRow("zip") << "x.zip" << "application/zip";
        QTest::newRow("docx") << "spec.docx"
                              << "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        // The longest known pattern of the name wins, as for a file picked from disk.
        QTest::newRow("compressed tar") << "archive.tar.gz" << "application/x-compressed-tar";
        QTest::newRow("only gzip") << "notes.gz" << "application/gzip";
        QTest::newRow("in a folder") << "/home/me/shot.png" << "image/png";
        QTest::newRow("no extension") << "README" << "";
        QTest::newRow("unknown extension") << "data.qqqzzz" << "";
        QTest::newRow("dot in a folder name only") << "dir.v2/README" << "";
        QTest::newRow("trailing dot") << "file." << "";
        QTest::newRow("folder") << "shots.png/" << "";
    }

    void types()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        const std::optional<QString> found = FileMimeType::of(name);
        QCOMPARE(found.value_or(QString()), type);
        QCOMPARE(found.has_value(), !type.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_FileMimeType)
#include "tst_FileMimeType.moc"
