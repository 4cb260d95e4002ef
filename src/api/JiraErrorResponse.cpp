#include "api/JiraErrorResponse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

std::optional<JiraErrorResponse> JiraErrorResponse::decode(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    JiraErrorResponse result;
    const QJsonValue messages = object.value(QLatin1String("errorMessages"));
    if (!messages.isUndefined() && !messages.isNull()) {
        if (!messages.isArray())
            return std::nullopt;
        QStringList list;
        for (const QJsonValue &entry : messages.toArray()) {
            if (!entry.isString())
                return std::nullopt;
            list.append(entry.toString());
        }
        result.errorMessages = list;
    }

    const QJsonValue errors = object.value(QLatin1String("errors"));
    if (!errors.isUndefined() && !errors.isNull()) {
        if (!errors.isObject())
            return std::nullopt;
        const QJsonObject map = errors.toObject();
        QList<QPair<QString, QString>> pairs;
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!it.value().isString())
                return std::nullopt;
            pairs.append({it.key(), it.value().toString()});
        }
        result.errors = pairs;
    }
    return result;
}

std::optional<QString> JiraErrorResponse::message() const
{
    QStringList parts;
    if (errorMessages)
        parts += *errorMessages;
    if (errors) {
        for (const auto &entry : *errors)
            parts.append(entry.second);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(". "));
}
