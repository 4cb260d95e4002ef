#pragma once

// What the sandbox site's route files share: seed constants, the error
// replies Jira sends, reading a request's body and query, and small document
// helpers.

#include "JqlQuery.h"
#include "ScriptedReply.h"
#include "RecordedRequest.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>

namespace JiraSiteSupport {

using namespace Qt::StringLiterals;


inline const QString kDataDir = u":/sandbox/data/"_s;
inline const QString kStoryPointsField = u"customfield_10016"_s;
inline const QString kRankField = u"customfield_10019"_s;
inline const QString kSprintField = u"customfield_10020"_s;
inline const QString kFlaggedField = u"customfield_10021"_s;

inline QJsonObject readJsonResource(const QString &name)
{
    QFile file(kDataDir + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Sandbox seed %s is missing", qPrintable(name));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("Sandbox seed %s does not parse: %s", qPrintable(name), qPrintable(error.errorString()));
    return document.object();
}

inline QByteArray readResource(const QString &name)
{
    if (name.isEmpty())
        return {};
    QFile file(kDataDir + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline ScriptedReply jiraError(int status, const QStringList &messages, const QJsonObject &errors = {})
{
    return ScriptedReply::json(QJsonObject{{u"errorMessages"_s, QJsonArray::fromStringList(messages)}, {u"errors"_s, errors}},
                               status);
}

inline ScriptedReply issueNotFound()
{
    return jiraError(404, {u"Issue does not exist or you do not have permission to see it."_s});
}

inline QJsonObject parseBody(const SandboxRequest &request, bool *ok)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    *ok = error.error == QJsonParseError::NoError && document.isObject();
    return document.object();
}

inline ScriptedReply badJson()
{
    return jiraError(400, {u"Unexpected character in the request body: the body is not a JSON object."_s});
}

inline int queryInt(const SandboxRequest &request, const QString &name, int fallback)
{
    bool ok = false;
    const int value = request.query.queryItemValue(name, QUrl::FullyDecoded).toInt(&ok);
    return ok ? value : fallback;
}

inline QString queryText(const SandboxRequest &request, const QString &name)
{
    return request.query.queryItemValue(name, QUrl::FullyDecoded);
}

inline QString avatarFileFor(const QString &accountId)
{
    QString name = accountId;
    name.replace(u':', u'-');
    return u"avatar-"_s + name + u".png"_s;
}

inline bool isAdfDocument(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    return value.isObject() && object.value(u"type"_s).toString() == u"doc"_s && object.value(u"version"_s).toInt() == 1
           && object.value(u"content"_s).isArray();
}

// Whether a field, by its definition, takes only documents: the description,
// the environment and multi-line text custom fields.
inline bool takesDocument(const QJsonObject &definition)
{
    const QJsonObject schema = definition.value(u"schema"_s).toObject();
    const QString system = schema.value(u"system"_s).toString();
    return system == u"description"_s || system == u"environment"_s
           || schema.value(u"custom"_s).toString().endsWith(u":textarea"_s);
}

inline void collectText(const QJsonValue &node, QString *out)
{
    const QJsonObject object = node.toObject();
    if (object.value(u"type"_s).toString() == u"text"_s)
        out->append(object.value(u"text"_s).toString());
    if (object.value(u"type"_s).toString() == u"mention"_s)
        out->append(object.value(u"attrs"_s).toObject().value(u"text"_s).toString());
    for (const QJsonValue &child : object.value(u"content"_s).toArray())
        collectText(child, out);
    const QString type = object.value(u"type"_s).toString();
    if (type == u"paragraph"_s || type == u"heading"_s || type == u"codeBlock"_s || type == u"listItem"_s)
        out->append(u'\n');
}

inline QString plainText(const QJsonValue &document)
{
    QString text;
    collectText(document, &text);
    return text.trimmed();
}

inline QJsonObject textDocument(const QString &text)
{
    return QJsonObject{{u"version"_s, 1},
                       {u"type"_s, u"doc"_s},
                       {u"content"_s, QJsonArray{QJsonObject{
                                           {u"type"_s, u"paragraph"_s},
                                           {u"content"_s, QJsonArray{QJsonObject{{u"type"_s, u"text"_s}, {u"text"_s, text}}}}}}}};
}

inline QString userDate(const QString &isoDate)
{
    const QDate date = QDate::fromString(isoDate, Qt::ISODate);
    return date.isValid() ? QLocale::c().toString(date, u"dd/MMM/yy"_s) : QString();
}

inline bool validDate(const QJsonValue &value)
{
    static const QRegularExpression shape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    return value.isString() && shape.match(value.toString()).hasMatch()
           && QDate::fromString(value.toString(), Qt::ISODate).isValid();
}


// Parses the JQL and checks that the projects, statuses, versions and issues it names exist.
inline std::optional<JqlQuery> parseJql(const QString &jql, const std::function<bool(const QString &, const QString &)> &exists,
                                        QString *error)
{
    std::optional<JqlQuery> query = JqlQuery::parse(jql, error);
    if (!query)
        return std::nullopt;
    for (const auto &[field, value] : query->literalValues()) {
        if (!exists(field, value)) {
            if (field == u"key"_s || field == u"parent"_s)
                *error = u"An issue with key '%1' does not exist for field '%2'."_s.arg(value, field);
            else
                *error = u"The value '%1' does not exist for the field '%2'."_s.arg(value, field);
            return std::nullopt;
        }
    }
    return query;
}

} // namespace JiraSiteSupport
