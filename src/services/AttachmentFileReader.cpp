#include "services/AttachmentFileReader.h"

#include "core/FileMimeType.h"
#include "services/ServiceLogging.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QBuffer>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>


namespace AttachmentFileReader {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("AttachmentFileReader", text);
}

// A tile's picture of an image file: at most previewPixels on its shorter
// side, as PNG; nothing when the file does not decode.
std::optional<QByteArray> previewOf(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > previewPixels || full.height() > previewPixels))
        reader.setScaledSize(full.scaled(previewPixels, previewPixels, Qt::KeepAspectRatioByExpanding));
    const QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

// Runs on a worker thread: everything here touches only local values.
Outcome readFile(const QString &path)
{
    Outcome outcome;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.exists() || !info.isFile()) {
        outcome.problem = tr("\u201c%1\u201d is not a file and was not added.").arg(name);
        return outcome;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcAttachmentPicker, "Failed to read file: %s", qUtf8Printable(file.errorString()));
        outcome.problem = tr("\u201c%1\u201d could not be read. Check that you may open it and try again.").arg(name);
        return outcome;
    }
    PendingAttachment attachment;
    attachment.filename = name;
    attachment.filePath = info.absoluteFilePath();
    attachment.fileSize = file.size();
    attachment.mimeType = FileMimeType::of(name);
    file.close();
    if (attachment.mimeType && attachment.mimeType->startsWith(QLatin1String("image/"))
        && attachment.fileSize <= maxPreviewSourceBytes)
        attachment.previewImage = previewOf(path);
    outcome.attachment = std::move(attachment);
    return outcome;
}

} // namespace

QCoro::Task<Outcome> read(QUrl url)
{
    if (!url.isLocalFile()) {
        Outcome outcome;
        outcome.problem = tr("Only files on this computer can be attached.");
        co_return outcome;
    }
    const QString path = url.toLocalFile();
    QFuture<Outcome> future = QtConcurrent::run([path]() { return readFile(path); });
    Outcome outcome = co_await future;
    co_return outcome;
}

PendingAttachment pastedImage(QByteArray png, double secondsSinceEpoch)
{
    PendingAttachment attachment;
    // Shortest form that reads back as the same double, with a fraction.
    QString seconds = QString::number(secondsSinceEpoch, 'g', QLocale::FloatingPointShortest);
    if (!seconds.contains(QLatin1Char('.')) && !seconds.contains(QLatin1Char('e')))
        seconds += QStringLiteral(".0");
    attachment.filename = QStringLiteral("pasted-image-") + seconds + QStringLiteral(".png");
    attachment.mimeType = QStringLiteral("image/png");
    attachment.previewImage = png;
    attachment.data = std::move(png);
    return attachment;
}

QString iconName(const QString &fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    static const QList<std::pair<QStringList, QString>> table{
        {{QStringLiteral("pdf")}, QStringLiteral("doc.richtext")},
        {{QStringLiteral("doc"), QStringLiteral("docx")}, QStringLiteral("doc.text")},
        {{QStringLiteral("xls"), QStringLiteral("xlsx")}, QStringLiteral("tablecells")},
        {{QStringLiteral("ppt"), QStringLiteral("pptx")}, QStringLiteral("rectangle.on.rectangle")},
        {{QStringLiteral("zip"), QStringLiteral("rar"), QStringLiteral("7z")}, QStringLiteral("archivebox")},
        {{QStringLiteral("txt"), QStringLiteral("md")}, QStringLiteral("doc.plaintext")},
        {{QStringLiteral("json"), QStringLiteral("xml"), QStringLiteral("yaml"), QStringLiteral("yml")},
         QStringLiteral("chevron.left.forwardslash.chevron.right")},
        {{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("avi")}, QStringLiteral("film")},
        {{QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("aac")}, QStringLiteral("waveform")},
    };
    for (const auto &[extensions, icon] : table) {
        if (extensions.contains(extension))
            return icon;
    }
    return QStringLiteral("doc");
}

} // namespace AttachmentFileReader
