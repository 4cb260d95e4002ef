#include "api/EmptyResponse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

bool EmptyResponse::isWellFormedJson(const QByteArray &body)
{
    // A top-level scalar is not a document to QJsonDocument: wrap the body in
    // an array and require exactly one element.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    return error.error == QJsonParseError::NoError && document.isArray() && document.array().size() == 1;
}
