#include "create/CreateFieldRules.h"

#include "model/JiraIssue.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <exception>

namespace CreateFieldRules {

namespace {

const QString epicLinkMarker = QStringLiteral("gh-epic-link");

int rowGroup(const CreateFieldInfo &info)
{
    if (info.control == CreateFieldControl::Parent)
        return 0;
    if (info.id == QLatin1String("reporter"))
        return 1;
    return 2;
}

bool hasOptions(const CreateMetaField &field)
{
    return field.allowedValues && !field.allowedValues->isEmpty();
}

const CreateMetaField *findField(const std::optional<CreateMetaResponse> &meta, const QString &fieldId)
{
    if (!meta)
        return nullptr;
    const auto it = meta->fields.constFind(fieldId);
    return it == meta->fields.cend() ? nullptr : &*it;
}

} // namespace

const QSet<QString> &coreFieldIds()
{
    static const QSet<QString> ids{
        QStringLiteral("summary"),  QStringLiteral("description"), QStringLiteral("issuetype"),
        QStringLiteral("project"),  QStringLiteral("attachment"),  QStringLiteral("priority"),
        QStringLiteral("assignee"), QStringLiteral("labels"),      QStringLiteral("components"),
        QStringLiteral("fixVersions"), QStringLiteral("duedate"),
    };
    return ids;
}

CreateFieldControl controlForField(const QString &fieldId, const CreateMetaField &field)
{
    if (fieldId == QLatin1String("parent"))
        return CreateFieldControl::Parent;
    if (field.schema && field.schema->system == QStringLiteral("parent"))
        return CreateFieldControl::Parent;
    if (field.schema && field.schema->custom && field.schema->custom->contains(epicLinkMarker))
        return CreateFieldControl::Parent;
    const auto optionsOr = [&](CreateFieldControl control) {
        return hasOptions(field) ? control : CreateFieldControl::Unsupported;
    };
    if (!field.schema)
        return optionsOr(CreateFieldControl::SingleSelect);
    const QString &type = field.schema->type;
    if (type == QLatin1String("string"))
        return takesDocument(fieldId, field) ? CreateFieldControl::TextArea : CreateFieldControl::Text;
    if (type == QLatin1String("number"))
        return CreateFieldControl::Number;
    if (type == QLatin1String("date") || type == QLatin1String("datetime"))
        return CreateFieldControl::Date;
    if (type == QLatin1String("user"))
        return CreateFieldControl::User;
    if (type == QLatin1String("array")) {
        if (field.schema->items == QStringLiteral("string"))
            return CreateFieldControl::LabelsLike;
        return optionsOr(CreateFieldControl::MultiSelect);
    }
    return optionsOr(CreateFieldControl::SingleSelect);
}

bool takesDocument(const QString &fieldId, const CreateMetaField &field)
{
    if (fieldId == QLatin1String("description") || fieldId == QLatin1String("environment"))
        return true;
    if (!field.schema)
        return false;
    if (field.schema->system == QStringLiteral("description") || field.schema->system == QStringLiteral("environment"))
        return true;
    // The site's multi-line text type ("...customfieldtypes:textarea").
    return field.schema->custom && field.schema->custom->endsWith(QLatin1String(":textarea"));
}

bool takesDocument(const std::optional<CreateMetaResponse> &meta, const QString &fieldId)
{
    const CreateMetaField *field = findField(meta, fieldId);
    return field && takesDocument(fieldId, *field);
}

std::optional<AnyCodableValue> documentValue(const ADFDocument &document)
{
    try {
        const QJsonValue json = encodeJsonValue(document);
        if (!json.isObject())
            return std::nullopt;
        return jsonValue(json);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QString> documentText(const AnyCodableValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    try {
        return decodeJson<ADFDocument>(value.toJsonValue()).plainText();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool additionalFieldOrder(const CreateFieldInfo &a, const CreateFieldInfo &b)
{
    const int groupA = rowGroup(a);
    const int groupB = rowGroup(b);
    if (groupA != groupB)
        return groupA < groupB;
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(a.name, b.name) < 0;
}

QList<CreateFieldInfo> additionalFields(const std::optional<CreateMetaResponse> &meta)
{
    QList<CreateFieldInfo> rows;
    if (!meta)
        return rows;
    for (auto it = meta->fields.cbegin(); it != meta->fields.cend(); ++it) {
        if (coreFieldIds().contains(it.key()))
            continue;
        rows.append({it.key(), it->name, it->required, controlForField(it.key(), *it)});
    }
    std::stable_sort(rows.begin(), rows.end(), additionalFieldOrder);
    return rows;
}

std::optional<QString> epicLinkFieldId(const std::optional<CreateMetaResponse> &meta)
{
    if (!meta)
        return std::nullopt;
    for (auto it = meta->fields.cbegin(); it != meta->fields.cend(); ++it) {
        if (it->schema && it->schema->custom && it->schema->custom->contains(epicLinkMarker))
            return it.key();
    }
    return std::nullopt;
}

QList<AllowedValue> allowedValues(const std::optional<CreateMetaResponse> &meta, const QString &fieldId)
{
    const CreateMetaField *field = findField(meta, fieldId);
    return field && field->allowedValues ? *field->allowedValues : QList<AllowedValue>();
}

bool isRequired(const std::optional<CreateMetaResponse> &meta, const QString &fieldId)
{
    const CreateMetaField *field = findField(meta, fieldId);
    return field && field->required;
}

bool hasField(const std::optional<CreateMetaResponse> &meta, const QString &fieldId)
{
    return findField(meta, fieldId) != nullptr;
}

QString formatDate(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QDate> parseDate(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

AnyCodableValue jsonValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const qint64 asInteger = value.toInteger(0);
        if (asInteger == value.toInteger(1))
            return asInteger;
        return value.toDouble();
    }
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Array: {
        QList<AnyCodableValue> elements;
        const QJsonArray array = value.toArray();
        elements.reserve(array.size());
        for (const QJsonValue &element : array)
            elements.append(jsonValue(element));
        return AnyCodableValue(elements);
    }
    case QJsonValue::Object: {
        QMap<QString, AnyCodableValue> members;
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            members.insert(it.key(), jsonValue(it.value()));
        return AnyCodableValue(members);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return AnyCodableValue();
}

QString displayText(const AllowedValue &value)
{
    if (value.name)
        return *value.name;
    if (value.value)
        return *value.value;
    return value.id;
}

OptionValue option(const AllowedValue &value)
{
    return {value.id, displayText(value), value.iconUrl.value_or(QString()), {}};
}

OptionValue parentOption(const JiraIssue &issue)
{
    return {issue.key(), issue.fields().summary, {}, {}};
}

} // namespace CreateFieldRules
