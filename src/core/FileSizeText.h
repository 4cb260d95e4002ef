#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

// The one way a file's size is written, wherever a file shows: a file
// chosen for upload, an attachment of an issue, a file in a document, an
// upload under way. Decimal units as a file manager counts them: "0 bytes",
// "1 byte" and "17 bytes" below a kilobyte, "1 KB" up to "999 KB" (whole
// kilobytes), then "1.3 MB" and "2.4 GB" (one decimal); "Unknown size" when
// the size is not known.
class FileSizeText
{
    Q_DECLARE_TR_FUNCTIONS(FileSizeText)
public:
    static QString of(qint64 bytes);
    // Absent or negative: "Unknown size".
    static QString of(std::optional<qint64> bytes);
};
