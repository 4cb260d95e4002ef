#pragma once

#include "model/JsonCodec.h"
#include "model/ValueHasher.h"

#include <QCborValue>
#include <QStringList>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <concepts>
#include <initializer_list>
#include <optional>
#include <utility>

// One JSON value of any kind: null, Boolean, integer (qint64), double, text,
// array or object. Carries every part of the REST API that has no fixed shape
// (custom field values, allowed values, unknown ADF attributes, request field
// maps).
//
// A number's case follows its value, not its written form: decoding 3, 3.0,
// 1e3 or -0 gives Type::Int; 3.5, 1e19 or 9223372036854775808 gives
// Type::Double. A value built from a double stays a Double (so double 3.0 is
// not equal to int 3).
//
// Equality: same case and equal payloads; doubles numerically (0.0 == -0.0,
// NaN equals nothing), text under canonical equivalence (NFC), arrays in
// order, objects whatever their member order. qHash() agrees with it.
//
// The value is immutable and implicitly shared: copies share their text and
// containers, and decoding shares text with the rest of the decoded reply.
class AnyCodableValue
{
public:
    // The discriminators are fixed: hashing feeds them first.
    enum class Type { Null = 0, Bool = 1, Int = 2, Double = 3, String = 4, Array = 5, Object = 6 };

    AnyCodableValue() noexcept : m_int(0) {} // null
    AnyCodableValue(std::nullptr_t) noexcept : m_int(0) {}
    AnyCodableValue(bool value) noexcept : m_bool(value), m_type(Type::Bool) {}
    template<std::integral I>
        requires(!std::same_as<I, bool> && (std::signed_integral<I> || sizeof(I) < sizeof(qint64)))
    AnyCodableValue(I value) noexcept : m_int(qint64(value)), m_type(Type::Int)
    {
    }
    AnyCodableValue(double value) noexcept : m_double(value), m_type(Type::Double) {}
    AnyCodableValue(const QString &value) : m_text(value), m_int(0), m_type(Type::String) {}
    AnyCodableValue(const char *utf8) : AnyCodableValue(QString::fromUtf8(utf8)) {}
    AnyCodableValue(const char16_t *text) : AnyCodableValue(QString::fromUtf16(text)) {}
    AnyCodableValue(const QList<AnyCodableValue> &elements);
    AnyCodableValue(const QMap<QString, AnyCodableValue> &members);

    AnyCodableValue(const AnyCodableValue &other) noexcept;
    AnyCodableValue(AnyCodableValue &&other) noexcept;
    AnyCodableValue &operator=(const AnyCodableValue &other) noexcept;
    AnyCodableValue &operator=(AnyCodableValue &&other) noexcept;
    ~AnyCodableValue();

    // Literals: AnyCodableValue::array({1, "a", nullptr}),
    // AnyCodableValue::object({{"key", 1}, {"other", true}}). Object keys must
    // be distinct.
    static AnyCodableValue array(std::initializer_list<AnyCodableValue> elements);
    static AnyCodableValue object(std::initializer_list<std::pair<QString, AnyCodableValue>> members);

    Type type() const noexcept { return m_type; }
    bool isNull() const noexcept { return m_type == Type::Null; }
    bool isBool() const noexcept { return m_type == Type::Bool; }
    bool isInt() const noexcept { return m_type == Type::Int; }
    bool isDouble() const noexcept { return m_type == Type::Double; }
    bool isString() const noexcept { return m_type == Type::String; }
    bool isArray() const noexcept { return m_type == Type::Array; }
    bool isObject() const noexcept { return m_type == Type::Object; }

    // Payloads; each answers the default for another case.
    bool toBool(bool defaultValue = false) const noexcept { return isBool() ? m_bool : defaultValue; }
    qint64 toInt(qint64 defaultValue = 0) const noexcept { return isInt() ? m_int : defaultValue; }
    // The Double payload; an Int converts to double.
    double toDouble(double defaultValue = 0) const noexcept
    {
        return isDouble() ? m_double : isInt() ? double(m_int) : defaultValue;
    }
    QString toString() const { return isString() ? m_text : QString(); }
    QList<AnyCodableValue> toArray() const;
    QMap<QString, AnyCodableValue> toObject() const;

    // Number of elements of an array or members of an object; 0 otherwise.
    qsizetype size() const;
    // Element of an array (null when out of range or not an array).
    AnyCodableValue at(qsizetype index) const;
    // Member keys of an object, in no particular order.
    QStringList keys() const;

    // The member under `key` when this is an object holding it (which may be
    // a null value); absent for a missing key and for every other case.
    std::optional<AnyCodableValue> member(const QString &key) const;
    std::optional<AnyCodableValue> operator[](const QString &key) const { return member(key); }

    // JSON conversion. fromJsonValue() accepts every value of a parsed
    // document; an undefined value fails. toJsonValue() throws EncodingError
    // for a double that is NaN or infinite (it has no JSON form).
    static AnyCodableValue fromJsonValue(const QJsonValue &value, const CodingPath &path = CodingPath());
    // The same from a value being decoded. Equal arrays and objects of one
    // parsed document share one copy.
    static AnyCodableValue fromJson(const JsonView &value, const CodingPath &path = CodingPath());
    // Lets go of the copies shared within the parsed document with this serial
    // (called when the document ends).
    static void forgetSharedValues(std::uint64_t documentSerial);
    QJsonValue toJsonValue(const CodingPath &path = CodingPath()) const;

    friend bool operator==(const AnyCodableValue &a, const AnyCodableValue &b) { return equal(a, b); }
    void hash(ValueHasher &hasher) const { feed(hasher, *this); }
    friend size_t qHash(const AnyCodableValue &value, size_t seed = 0)
    {
        ValueHasher hasher(seed);
        value.hash(hasher);
        return hasher.finalize();
    }

    // The elements of an array, or the members of an object (keys sorted,
    // each once), shared by copies.
    struct Container;

private:
    static AnyCodableValue fromContainer(Type type, Container *container) noexcept;
    static AnyCodableValue fromCbor(const QCborValue &value);
    static AnyCodableValue fromTape(const JsonView &value);
    static bool equal(const AnyCodableValue &a, const AnyCodableValue &b);
    static void feed(ValueHasher &hasher, const AnyCodableValue &value);
    static QJsonValue toJson(const AnyCodableValue &value, const CodingPath &path);
    const Container *container() const noexcept { return isArray() || isObject() ? m_container : nullptr; }
    void release() noexcept;

    // Text is shared with the decoded document's other copies of it.
    QString m_text;
    union {
        bool m_bool;
        qint64 m_int;
        double m_double;
        Container *m_container; // Array, Object
    };
    Type m_type = Type::Null;
};

template<>
struct JsonCodec<AnyCodableValue>
{
    static AnyCodableValue decode(const JsonView &value, const CodingPath &path)
    {
        return AnyCodableValue::fromJson(value, path);
    }
    static QJsonValue encode(const AnyCodableValue &value, const CodingPath &path)
    {
        return value.toJsonValue(path);
    }
    static bool equal(const AnyCodableValue &a, const AnyCodableValue &b) { return a == b; }
};
