#pragma once

#include "services/PendingAttachment.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <optional>

// Turns files the user picked, dropped or pasted into pending attachments.
// Only regular local files are taken, of any size: a file stays on disk and
// is read only while it is sent (the site says what it refuses). Each is
// looked at on a worker thread. The MIME type comes from the file's
// extension (absent when it tells nothing), and an image up to
// maxPreviewSourceBytes gets a small picture for its tile.
namespace AttachmentFileReader {

inline constexpr qint64 maxPreviewSourceBytes = 8LL * 1000 * 1000;
// The longest side of a tile's picture (tiles are 64 points).
inline constexpr int previewPixels = 128;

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

// The tile's icon (a bundled icon name) for a file name, chosen by its
// lower-cased extension: "doc.richtext" (pdf), "doc.text", "tablecells",
// "rectangle.on.rectangle", "archivebox", "doc.plaintext",
// "chevron.left.forwardslash.chevron.right" (json, xml, yaml), "film",
// "waveform", else "doc".
QString iconName(const QString &fileName);

} // namespace AttachmentFileReader
