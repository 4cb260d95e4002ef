#pragma once

// Builders shared by the create tests: create metadata from a JSON array of
// fields, users, issue types and issues.

#include "model/AnyCodableValue.h"
#include "model/JiraIssue.h"
#include "model/JiraIssueFields.h"
#include "model/JiraIssueType.h"
#include "model/JiraUser.h"
#include "services/AllowedValue.h"
#include "services/CreateMetaResponse.h"

#include <QByteArray>
#include <QJsonDocument>

namespace CreateTest {

// `fields` is the JSON array of the metadata's "fields".
inline CreateMetaResponse meta(const QByteArray &fields)
{
    return decodeJson<CreateMetaResponse>(QByteArray("{\"fields\":") + fields + "}");
}

inline AnyCodableValue json(const QByteArray &text)
{
    return decodeJson<AnyCodableValue>(text);
}

inline QByteArray compact(const AnyCodableValue &value)
{
    const QJsonValue json = value.toJsonValue();
    if (json.isObject())
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    if (json.isArray())
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
}

inline AllowedValue option(const QString &id)
{
    AllowedValue value;
    value.id = id;
    return value;
}

inline JiraUser user(const QString &accountId, const QString &name)
{
    JiraUser u;
    u.accountId = accountId;
    u.displayName = name;
    return u;
}

inline JiraIssueType issueType(const QString &id, const QString &name, bool subtask = false,
                               std::optional<qint64> level = std::nullopt)
{
    JiraIssueType type;
    type.id = id;
    type.name = name;
    type.subtask = subtask;
    type.hierarchyLevel = level;
    return type;
}

inline JiraIssue issue(const QString &key, const QString &summary, const QString &id = QStringLiteral("1"))
{
    JiraIssueFields fields;
    fields.summary = summary;
    return JiraIssue(id, key, std::nullopt, fields);
}

} // namespace CreateTest
