#pragma once

#include "services/PendingAttachment.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <optional>

// Turns files the user picked, dropped or pasted into pending attachments.
// Only regular local files up to maxFileSize are taken; each is read on a
// worker thread. The MIME type comes from the file's extension (absent when
// it tells nothing), and images carry their bytes as the preview.
namespace AttachmentFileReader {

inline constexpr qint64 maxFileSize = 50LL * 1000 * 1000;

struct Outcome
{
    std::optional<PendingAttachment> attachment;
    // One sentence for the user when the file was not taken.
    QString problem;
};

// Reads the file behind a local file URL. Never throws.
QCoro::Task<Outcome> read(QUrl url);

// A pasted picture, already PNG-encoded, named "pasted-image-<seconds>.png".
PendingAttachment pastedImage(QByteArray png, double secondsSinceEpoch);

// The MIME type of a file name by its extension; absent when unknown.
std::optional<QString> mimeTypeForName(const QString &fileName);

// The tile's icon (a bundled icon name) for a file name, chosen by its
// lower-cased extension: "doc.richtext" (pdf), "doc.text", "tablecells",
// "rectangle.on.rectangle", "archivebox", "doc.plaintext",
// "chevron.left.forwardslash.chevron.right" (json, xml, yaml), "film",
// "waveform", else "doc".
QString iconName(const QString &fileName);

// "12 KB", "3.4 MB", "1.2 GB" (decimal units, at least KB).
QString sizeText(qint64 bytes);

} // namespace AttachmentFileReader
