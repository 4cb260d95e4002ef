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

QByteArray MultipartFormData::partHead(const Part &part) const
{
    static const QByteArray crlf("\r\n");
    QByteArray head = "--" + boundary.toUtf8() + crlf;
    head += "Content-Disposition: form-data; name=\"" + escapeDispositionValue(part.name) + '"';
    if (part.filename)
        head += "; filename=\"" + escapeDispositionValue(*part.filename) + '"';
    head += crlf;
    if (part.contentType)
        head += "Content-Type: " + part.contentType->toUtf8() + crlf;
    head += crlf;
    return head;
}

QByteArray MultipartFormData::closing() const
{
    return "--" + boundary.toUtf8() + "--\r\n";
}

QByteArray MultipartFormData::encode() const
{
    qsizetype size = boundary.size() + 8;
    for (const Part &part : parts)
        size += part.data.size() + 256;
    QByteArray body;
    body.reserve(size);
    for (const Part &part : parts) {
        body += partHead(part);
        body += part.data;
        body += "\r\n";
    }
    body += closing();
    return body;
}

QString MultipartFormData::makeBoundary()
{
    return QStringLiteral("Tavolin-Boundary-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
