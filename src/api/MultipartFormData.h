#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A multipart/form-data body written byte for byte:
//   "--" boundary CRLF
//   Content-Disposition: form-data; name="…"[; filename="…"] CRLF
//   [Content-Type: … CRLF]
//   CRLF data CRLF
// for each part, then "--" boundary "--" CRLF.
struct MultipartFormData
{
    struct Part
    {
        QString name;
        std::optional<QString> filename;
        std::optional<QString> contentType;
        QByteArray data;
    };

    QString boundary; // without the leading "--"
    QList<Part> parts;

    QByteArray encode() const;
    // What comes before a part's data: its delimiter line, disposition,
    // type and the blank line. A part ends with CRLF after its data.
    QByteArray partHead(const Part &part) const;
    // The line that ends the body: "--" boundary "--" CRLF.
    QByteArray closing() const;

    // "Tavolin-Boundary-" followed by a new random UUID in upper case.
    static QString makeBoundary();
    // A name or file name as it goes between the double quotes of the
    // disposition line: '"', CR and LF are written as %22, %0D and %0A (as
    // browsers do), so a file name cannot end the header or start a new one.
    static QByteArray escapeDispositionValue(const QString &value);
};
