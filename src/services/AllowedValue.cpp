#include "services/AllowedValue.h"

#include <QtGlobal>

QString AllowedValue::IdCodec::decode(const JsonView &value, const CodingPath &path)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        if (const auto n = jsonInteger(value))
            return QString::number(*n);
    }
    JsonErrors::dataCorrupted(path, QStringLiteral("ID must be string or number"));
}

namespace {
size_t hashText(const std::optional<QString> &text, size_t seed)
{
    return text ? textHash(*text, seed) : qHash(0, seed);
}
template<class T>
size_t hashValue(const std::optional<T> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHash(0, seed);
}
} // namespace

size_t qHash(const AllowedValue &v, size_t seed)
{
    size_t h = textHash(v.id, seed);
    h = hashText(v.name, h);
    h = hashText(v.value, h);
    h = hashText(v.description, h);
    h = hashText(v.iconUrl, h);
    h = hashValue(v.avatarId, h);
    h = hashValue(v.subtask, h);
    h = hashText(v.statusColor, h);
    h = hashValue(v.released, h);
    h = hashValue(v.archived, h);
    return h;
}
