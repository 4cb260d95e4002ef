#include "services/CreateMetaResponse.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
std::optional<qint64> optionalInteger(const JsonObjectView &object, QLatin1String key, const CodingPath &parent)
{
    const JsonView value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const CodingPath path(parent, key);
    return JsonCodec<qint64>::decode(value, path);
}
} // namespace

CreateMetaResponse JsonCodec<CreateMetaResponse>::decode(const JsonView &value, const CodingPath &path)
{
    if (!value.isObject())
        JsonErrors::typeMismatch(value, "Dictionary", path);
    const JsonObjectView object = value.toObject();

    // Every element must decode, also one that is dropped for want of a key.
    const QLatin1String fieldsKey("fields");
    const JsonView fieldsValue = object.value(fieldsKey);
    const CodingPath fieldsPath(path, fieldsKey);
    if (fieldsValue.isUndefined())
        JsonErrors::keyNotFound(fieldsPath);
    const auto list = JsonCodec<QList<CreateMetaField>>::decode(fieldsValue, fieldsPath);

    CreateMetaResponse response;
    response.receivedCount = list.size();
    for (const CreateMetaField &field : list) {
        if (const auto key = field.mapKey())
            response.fields.insert(*key, field);
    }
    response.maxResults = optionalInteger(object, QLatin1String("maxResults"), path);
    response.startAt = optionalInteger(object, QLatin1String("startAt"), path);
    response.total = optionalInteger(object, QLatin1String("total"), path);
    return response;
}

QJsonValue JsonCodec<CreateMetaResponse>::encode(const CreateMetaResponse &value, const CodingPath &path)
{
    QJsonObject object;
    QJsonArray fields;
    const QLatin1String fieldsKey("fields");
    const CodingPath fieldsPath(path, fieldsKey);
    qsizetype index = 0;
    for (const CreateMetaField &field : value.fields)
        fields.append(JsonCodec<CreateMetaField>::encode(field, CodingPath(fieldsPath, index++)));
    object.insert(fieldsKey, fields);
    if (value.maxResults)
        object.insert(QLatin1String("maxResults"), *value.maxResults);
    if (value.startAt)
        object.insert(QLatin1String("startAt"), *value.startAt);
    if (value.total)
        object.insert(QLatin1String("total"), *value.total);
    return object;
}
