/*
 * Looks up one object member by key and passes it to the string codec, handling a missing key
 * before any decoding.
 */
#include "model/JsonMembers.h"

namespace JsonMembers {

QString requiredString(const JsonObjectView &object, QLatin1String key, const CodingPath &parent)
{
    const CodingPath path(parent, key);
    const JsonView value = object.value(key);
    // Tests only for absence: an explicit null goes on to the codec, unlike in optionalString.
    if (value.isUndefined())
        JsonErrors::keyNotFound(path);
    return JsonCodec<QString>::decode(value, path);
}

std::optional<QString> optionalString(const JsonObjectView &object, QLatin1String key, const CodingPath &parent)
{
    const JsonView value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return JsonCodec<QString>::decode(value, CodingPath(parent, key));
}

} // namespace JsonMembers
