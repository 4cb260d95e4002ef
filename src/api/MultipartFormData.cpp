#include "api/MultipartFormData.h"

#include <QUuid>

QByteArray MultipartFormData::escapeDispositionValue(const QString &value)
{
    QByteArray out = value.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

QByteArray MultipartFormData::encode() const
{
    static const QByteArray crlf("\r\n");
    const QByteArray delimiter = "--" + boundary.toUtf8();

    qsizetype size = delimiter.size() + 4;
    for (const Part &part : parts)
        size += part.data.size() + 256;
    QByteArray body;
    body.reserve(size);

    for (const Part &part : parts) {
        body += delimiter + crlf;
        body += "Content-Disposition: form-data; name=\"" + escapeDispositionValue(part.name) + '"';
        if (part.filename)
            body += "; filename=\"" + escapeDispositionValue(*part.filename) + '"';
        body += crlf;
        if (part.contentType)
            body += "Content-Type: " + part.contentType->toUtf8() + crlf;
        body += crlf;
        body += part.data;
        body += crlf;
    }
    body += delimiter + "--" + crlf;
    return body;
}

QString MultipartFormData::makeBoundary()
{
    return QStringLiteral("Tavolin-Boundary-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
