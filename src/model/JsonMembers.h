#pragma once

#include "model/JsonCodec.h"

#include <QJsonObject>
#include <QLatin1String>
#include <QString>

#include <optional>

// String members read by hand-written decoders, with the same errors and
// coding paths as the record codecs.
namespace JsonMembers {

// A member that must be present and a string.
QString requiredString(const JsonObjectView &object, QLatin1String key, const CodingPath &parent);
// A member that may be absent or null; otherwise it must be a string.
std::optional<QString> optionalString(const JsonObjectView &object, QLatin1String key, const CodingPath &parent);

} // namespace JsonMembers
