#include "model/AnyCodableValue.h"

#include <QCborArray>
#include <QCborMap>

#include <cmath>
#include <cstring>

AnyCodableValue::AnyCodableValue(const QList<AnyCodableValue> &elements)
{
    QCborArray array;
    for (const AnyCodableValue &element : elements)
        array.append(element.m_value);
    m_value = QCborValue(std::move(array));
}

AnyCodableValue::AnyCodableValue(const QMap<QString, AnyCodableValue> &members)
{
    QCborMap map;
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        map.insert(it.key(), it.value().m_value);
    m_value = QCborValue(std::move(map));
}

AnyCodableValue AnyCodableValue::array(std::initializer_list<AnyCodableValue> elements)
{
    QCborArray array;
    for (const AnyCodableValue &element : elements)
        array.append(element.m_value);
    return AnyCodableValue(QCborValue(std::move(array)));
}

AnyCodableValue AnyCodableValue::object(std::initializer_list<std::pair<QString, AnyCodableValue>> members)
{
    QCborMap map;
    for (const auto &member : members) {
        Q_ASSERT_X(!map.contains(member.first), "AnyCodableValue::object", "repeated key");
        map.insert(member.first, member.second.m_value);
    }
    return AnyCodableValue(QCborValue(std::move(map)));
}

AnyCodableValue::Type AnyCodableValue::typeOf(const QCborValue &value) noexcept
{
    switch (value.type()) {
    case QCborValue::False:
    case QCborValue::True:
        return Type::Bool;
    case QCborValue::Integer:
        return Type::Int;
    case QCborValue::Double:
        return Type::Double;
    case QCborValue::String:
        return Type::String;
    case QCborValue::Array:
        return Type::Array;
    case QCborValue::Map:
        return Type::Object;
    default:
        return Type::Null;
    }
}

AnyCodableValue::Type AnyCodableValue::type() const noexcept
{
    return typeOf(m_value);
}

QList<AnyCodableValue> AnyCodableValue::toArray() const
{
    QList<AnyCodableValue> out;
    if (!m_value.isArray())
        return out;
    const QCborArray array = m_value.toArray();
    out.reserve(array.size());
    for (const QCborValue &element : array)
        out.append(AnyCodableValue(element));
    return out;
}

QMap<QString, AnyCodableValue> AnyCodableValue::toObject() const
{
    QMap<QString, AnyCodableValue> out;
    if (!m_value.isMap())
        return out;
    const QCborMap map = m_value.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        out.insert(it.key().toString(), AnyCodableValue(it.value()));
    return out;
}

qsizetype AnyCodableValue::size() const
{
    if (m_value.isArray())
        return m_value.toArray().size();
    if (m_value.isMap())
        return m_value.toMap().size();
    return 0;
}

AnyCodableValue AnyCodableValue::at(qsizetype index) const
{
    if (!m_value.isArray())
        return AnyCodableValue();
    const QCborArray array = m_value.toArray();
    if (index < 0 || index >= array.size())
        return AnyCodableValue();
    return AnyCodableValue(array.at(index));
}

QStringList AnyCodableValue::keys() const
{
    QStringList out;
    if (!m_value.isMap())
        return out;
    const QCborMap map = m_value.toMap();
    out.reserve(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        out.append(it.key().toString());
    return out;
}

std::optional<AnyCodableValue> AnyCodableValue::member(const QString &key) const
{
    if (!m_value.isMap())
        return std::nullopt;
    const QCborMap map = m_value.toMap();
    auto it = map.constFind(key);
    if (it != map.constEnd())
        return AnyCodableValue(it.value());
    // A key spelled in another canonically equivalent form.
    for (it = map.constBegin(); it != map.constEnd(); ++it) {
        if (textEquals(it.key().toString(), key))
            return AnyCodableValue(it.value());
    }
    return std::nullopt;
}

AnyCodableValue AnyCodableValue::fromJsonValue(const QJsonValue &value, const CodingPath &path)
{
    // The JSON reader stores every whole number within the qint64 range as an
    // integer (3.0 and 1e3 included) and every other number as a double, and
    // the conversion below keeps that distinction and shares the containers.
    if (value.isUndefined())
        JsonErrors::dataCorrupted(path, QStringLiteral("Unable to decode AnyCodableValue"));
    if (value.isDouble()) {
        if (const auto n = jsonInteger(value))
            return AnyCodableValue(QCborValue(*n));
        return AnyCodableValue(QCborValue(value.toDouble()));
    }
    return AnyCodableValue(QCborValue::fromJsonValue(value));
}

namespace {
// A parsed value as the JSON reader's conversion gives it: whole numbers
// within qint64 as integers, object members in key order.
QCborValue cborOf(const JsonView &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QCborValue(value.toBool());
    case QJsonValue::Double:
        if (const auto n = value.integer())
            return QCborValue(*n);
        return QCborValue(value.toDouble());
    case QJsonValue::String:
        return QCborValue(value.toString());
    case QJsonValue::Array: {
        QCborArray array;
        for (const JsonView &element : value.toArray())
            array.append(cborOf(element));
        return QCborValue(std::move(array));
    }
    case QJsonValue::Object: {
        QCborMap map;
        const JsonObjectView object = value.toObject();
        for (auto it = object.constBegin(), end = object.constEnd(); it != end; ++it)
            map.insert(it.key(), cborOf(it.value()));
        return QCborValue(std::move(map));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QCborValue(QCborValue::Null);
}
} // namespace

AnyCodableValue AnyCodableValue::fromJson(const JsonView &value, const CodingPath &path)
{
    if (const QJsonValue *qt = value.qtValue())
        return fromJsonValue(*qt, path);
    if (value.isUndefined())
        JsonErrors::dataCorrupted(path, QStringLiteral("Unable to decode AnyCodableValue"));
    return AnyCodableValue(cborOf(value));
}

void AnyCodableValue::checkEncodable(const QCborValue &value, const CodingPath &path)
{
    switch (value.type()) {
    case QCborValue::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d)) {
            JsonErrors::invalidValue(path, QStringLiteral("Unable to encode %1 directly in JSON.")
                                               .arg(std::isnan(d) ? QStringLiteral("Double.nan")
                                                                  : QStringLiteral("Double.infinity")));
        }
        break;
    }
    case QCborValue::Array: {
        const QCborArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            checkEncodable(array.at(i), CodingPath(path, i));
        break;
    }
    case QCborValue::Map: {
        const QCborMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            const QString key = it.key().toString();
            checkEncodable(it.value(), CodingPath(path, key));
        }
        break;
    }
    default:
        break;
    }
}

QJsonValue AnyCodableValue::toJsonValue(const CodingPath &path) const
{
    checkEncodable(m_value, path);
    return m_value.toJsonValue();
}

namespace {
QString textOf(const QCborValue &value)
{
    return value.toString();
}
} // namespace

bool AnyCodableValue::equal(const QCborValue &a, const QCborValue &b)
{
    const Type ta = typeOf(a);
    if (ta != typeOf(b))
        return false;
    switch (ta) {
    case Type::Null:
        return true;
    case Type::Bool:
        return a.isTrue() == b.isTrue();
    case Type::Int:
        return a.toInteger() == b.toInteger();
    case Type::Double:
        return a.toDouble() == b.toDouble();
    case Type::String:
        return textEquals(textOf(a), textOf(b));
    case Type::Array: {
        const QCborArray x = a.toArray();
        const QCborArray y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!equal(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    case Type::Object: {
        const QCborMap x = a.toMap();
        const QCborMap y = b.toMap();
        if (x.size() != y.size())
            return false;
        // Maps read from JSON keep their keys sorted, so equal objects usually
        // line up member by member; anything else is looked up by key.
        auto iy = y.constBegin();
        bool aligned = true;
        for (auto ix = x.constBegin(); ix != x.constEnd(); ++ix, ++iy) {
            if (!aligned || ix.key() != iy.key()) {
                aligned = false;
                const QString key = ix.key().toString();
                auto found = y.constFind(key);
                if (found == y.constEnd()) {
                    for (found = y.constBegin(); found != y.constEnd(); ++found) {
                        if (textEquals(found.key().toString(), key))
                            break;
                    }
                    if (found == y.constEnd())
                        return false;
                }
                if (!equal(ix.value(), found.value()))
                    return false;
            } else if (!equal(ix.value(), iy.value())) {
                return false;
            }
        }
        return true;
    }
    }
    return false;
}

void AnyCodableValue::feed(ValueHasher &hasher, const QCborValue &value)
{
    const Type t = typeOf(value);
    hasher.addWord(quint64(t));
    switch (t) {
    case Type::Null:
        break;
    case Type::Bool:
        hasher.addByte(value.isTrue() ? 1 : 0);
        break;
    case Type::Int:
        hasher.addWord(quint64(value.toInteger()));
        break;
    case Type::Double: {
        const double d = value.toDouble();
        quint64 bits = 0;
        if (d != 0.0) // 0.0 and -0.0 both feed 0; NaN patterns feed as they are
            std::memcpy(&bits, &d, sizeof bits);
        hasher.addWord(bits);
        break;
    }
    case Type::String:
        hasher.addText(textOf(value));
        break;
    case Type::Array: {
        const QCborArray array = value.toArray();
        hasher.addWord(quint64(array.size()));
        for (const QCborValue &element : array)
            feed(hasher, element);
        break;
    }
    case Type::Object: {
        const QCborMap map = value.toMap();
        quint64 combined = 0;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            ValueHasher member = hasher;
            member.addText(it.key().toString());
            feed(member, it.value());
            combined ^= quint64(member.finalize());
        }
        hasher.addWord(combined);
        break;
    }
    }
}
