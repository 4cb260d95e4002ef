#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <memory>

// One request as the sandbox received it.
struct RecordedRequest
{
    QByteArray method;
    QString path;      // percent-decoded, without the query
    QUrlQuery query;
    QByteArray rawQuery;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    // A big body lies in this file instead of `body` (see RequestBodyRules).
    std::shared_ptr<QTemporaryFile> bodyFile;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    qint64 bodySize() const { return bodyFile ? bodyFile->size() : body.size(); }
};

// What a route handler receives: the request plus the values of the {name}
// segments of the route's pattern.
struct SandboxRequest : RecordedRequest
{
    QHash<QString, QString> params;

    QString param(const QString &name) const { return params.value(name); }
};
