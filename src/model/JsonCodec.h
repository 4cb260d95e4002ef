#pragma once

// The one strict JSON decoding layer of the data model.
//
// Every reply of the Jira REST API goes through decodeJson<T>(), and every
// request body through encodeJson<T>(). Decoding is strict:
//   * text only from a JSON string, a Boolean only from true/false,
//   * an integer only from a number whose value is whole and fits qint64
//     (3, 3.0 and 3e0 all read as 3; 3.5, 1e19 and "3" fail),
//   * a required key that is missing fails with Kind::KeyNotFound,
//     a required key holding null fails with Kind::ValueNotFound,
//   * an optional key (a std::optional member) that is missing or null gives
//     an absent member; any other value must still have the right type,
//   * keys a record does not name are ignored.
// The first failure throws DecodingError naming its kind and the coding path,
// e.g. "issues[3].fields.priority.name". Nothing is defaulted or repaired.
//
// Encoding writes compact JSON: required members always, optional members
// only when present (never null). A non-finite double cannot be written: it
// throws EncodingError instead of silently turning into null.
//
// ---------------------------------------------------------------------------
// Declaring a record
// ---------------------------------------------------------------------------
// A record is a plain struct with public members. It declares its fields once,
// in declaration order, in a static jsonFields() function; decoding, encoding
// and equality are all derived from that list:
//
//     struct JiraPriority {
//         QString id;                         // required: not std::optional
//         QString name;
//         std::optional<QString> description; // optional: missing/null -> absent
//         std::optional<qint64> avatarId;
//         std::optional<JiraUser> lead;       // nested record
//         std::optional<QList<JiraStatus>> statuses; // absent list != empty list
//
//         static constexpr auto jsonFields()
//         {
//             return std::tuple{
//                 jsonField("id", &JiraPriority::id),
//                 jsonField("name", &JiraPriority::name),
//                 jsonField("description", &JiraPriority::description),
//                 jsonField("avatarId", &JiraPriority::avatarId),
//                 jsonField("lead", &JiraPriority::lead),
//                 jsonField("statuses", &JiraPriority::statuses),
//             };
//         }
//         friend bool operator==(const JiraPriority &a, const JiraPriority &b)
//         { return jsonEquals(a, b); }
//     };
//
// A member is required unless its type is std::optional<...>. Supported member
// types: QString, bool, qint64, int, double, AnyCodableValue (see
// AnyCodableValue.h), any record, QList<T>/std::vector<T> of any of these,
// QMap<QString, T> (a JSON object used as a map), and std::optional of all of
// them. Equality compares every field; fields of cheap types (integers,
// Booleans, doubles) are compared first, text by canonical equivalence
// (textEquals()).
//
// Odd fields: a custom codec. Pass a codec type as the template argument:
//
//     jsonField<NumberOrStringTextCodec>("id", &EpicLink::id)
//
// A codec is a struct with
//     using Value = <member type, or its inner type for a std::optional member>;
//     static Value decode(const JsonView &value, const CodingPath &path);
//     static QJsonValue encode(const Value &value, const CodingPath &path);
// JsonView (JsonView.h) reads the parsed reply in place and answers like a
// QJsonValue (isString(), toObject().value(key), ...); a decode() written
// against const QJsonValue & still works, through a slower conversion.
// and optionally
//     static bool equal(const Value &a, const Value &b);       // else the default equality
//     static constexpr bool decodesAbsence = true;  // decode() is also called for a
//                                                   // missing key (value undefined) or null,
//                                                   // and decides the member itself
// An encode() returning an undefined QJsonValue writes no member at all.
// TextOrIntegerCodec (below) is a ready-made one: text that the server may
// also send as a whole number (an epic's id).
//
// A type that is not a JSON object (a bare top-level array, a string enum)
// specialises JsonCodec<T> with static decode/encode/equal instead; one that
// has a second JSON shape can derive from JsonRecordCodec<T> and override
// decode() (see JiraProjectsResponse.h). The records nested in an issue's
// fields are top-level types (IssueResolution, IssueComponent,
// IssueCommentContainer, ParentIssue, IssueLink, IssueWatches, IssueVotes,
// WorklogContainer, TimeTracking, EpicLink); JiraIssueFields aliases them.
//
// decodeJson(bytes) reads the text with simdjson and decodes the records
// straight from its parse (JsonParsedDocument); text it refuses goes to Qt's
// reader, so values and errors are the same either way. Within one
// decodeJson() call equal texts share one QString (JsonTextInterner), converted
// from UTF-8 once, which keeps a decoded page small.
//
// Calling it:
//     const auto user = decodeJson<JiraUser>(replyBytes);          // throws DecodingError
//     const auto users = decodeJson<QList<JiraUser>>(replyBytes);   // bare array reply
//     QByteArray body = encodeJson(request);                       // throws EncodingError
//     QJsonValue v = encodeJsonValue(request);

#include "model/JsonView.h"
#include "model/SharedOptional.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QList>
#include <QMap>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <concepts>
#include <limits>
#include <exception>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

class DecodingError : public std::exception
{
public:
    enum class Kind { KeyNotFound, ValueNotFound, TypeMismatch, DataCorrupted };

    DecodingError(Kind kind, QString codingPath, QString description);

    Kind kind() const noexcept { return m_kind; }
    // Dotted path of the offending value ("issues[3].fields.priority.name");
    // empty for the top-level value.
    const QString &codingPath() const noexcept { return m_codingPath; }
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

    static QString kindName(Kind kind);

private:
    Kind m_kind;
    QString m_codingPath;
    QString m_description;
    QByteArray m_what;
};

// Thrown when a value has no JSON form (a double that is NaN or infinite).
class EncodingError : public std::exception
{
public:
    EncodingError(QString codingPath, QString description);

    const QString &codingPath() const noexcept { return m_codingPath; }
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_codingPath;
    QString m_description;
    QByteArray m_what;
};

// ---------------------------------------------------------------------------
// Coding path: a chain of stack frames, turned into text only on failure.
// ---------------------------------------------------------------------------

class CodingPath
{
public:
    CodingPath() = default;
    CodingPath(const CodingPath &parent, QLatin1String key) noexcept
        : m_parent(&parent), m_kind(Kind::Latin1Key), m_latin1(key)
    {
    }
    // The key must outlive this frame.
    CodingPath(const CodingPath &parent, const QString &key) noexcept
        : m_parent(&parent), m_kind(Kind::TextKey), m_text(&key)
    {
    }
    CodingPath(const CodingPath &parent, qsizetype index) noexcept
        : m_parent(&parent), m_kind(Kind::Index), m_index(index)
    {
    }
    CodingPath(const CodingPath &) = delete;
    CodingPath &operator=(const CodingPath &) = delete;

    QString toString() const;

private:
    enum class Kind { Root, Latin1Key, TextKey, Index };
    const CodingPath *m_parent = nullptr;
    Kind m_kind = Kind::Root;
    QLatin1String m_latin1;
    const QString *m_text = nullptr;
    qsizetype m_index = 0;
};

namespace JsonErrors {
// Throws ValueNotFound when `found` is null, else TypeMismatch.
[[noreturn]] void typeMismatch(const JsonView &found, const char *expected, const CodingPath &path);
[[noreturn]] void keyNotFound(const CodingPath &path);
[[noreturn]] void dataCorrupted(const CodingPath &path, const QString &description);
[[noreturn]] void invalidValue(const CodingPath &path, const QString &description);
QString describe(const JsonView &value);
} // namespace JsonErrors

// ---------------------------------------------------------------------------
// Text under canonical equivalence, and numbers
// ---------------------------------------------------------------------------

// Equal raw text is equal; otherwise the NFC forms are compared. Text made
// only of code units below U+0300 is already in NFC, so it skips normalising.
bool textEquals(const QString &a, const QString &b);
// Hash that agrees with textEquals (hashes the NFC form).
size_t textHash(const QString &text, size_t seed = 0);

// The integer value of a JSON number, exactly as written, when it is whole and
// fits qint64 (never goes through toDouble()). Absent for anything else.
std::optional<qint64> jsonInteger(const QJsonValue &value);
inline std::optional<qint64> jsonInteger(const JsonView &value)
{
    return value.integer();
}

// ---------------------------------------------------------------------------
// Codecs
// ---------------------------------------------------------------------------

template<class T, class Enable = void>
struct JsonCodec; // specialised below and beside the types that need one

template<class T>
concept JsonRecord = requires { T::jsonFields(); };

template<class T>
struct IsStdOptional : std::false_type
{
};
template<class T>
struct IsStdOptional<std::optional<T>> : std::true_type
{
    using Inner = T;
};

// A SharedOptional member is optional like a std::optional one: absent when
// the key is missing or null, written only when present.
template<class T>
struct IsStdOptional<SharedOptional<T>> : std::true_type
{
    using Inner = T;
};
template<class T>
struct IsSharedOptional : std::false_type
{
};
template<class T>
struct IsSharedOptional<SharedOptional<T>> : std::true_type
{
};

template<class T>
inline constexpr bool isCheapJsonType =
    std::is_arithmetic_v<T> || std::is_enum_v<T>;
template<class T>
inline constexpr bool isCheapJsonType<std::optional<T>> = isCheapJsonType<T>;

// Equality of one decoded value by the data model's rules.
template<class T>
bool jsonEquals(const T &a, const T &b)
{
    if constexpr (IsStdOptional<T>::value) {
        if (a.has_value() != b.has_value())
            return false;
        return !a.has_value() || jsonEquals(*a, *b);
    } else if constexpr (requires { JsonCodec<T>::equal(a, b); }) {
        return JsonCodec<T>::equal(a, b);
    } else {
        return a == b;
    }
}

// Shares equal texts within one decodeJson() call: a reply repeats the same
// users, URLs, status names and timestamps many times, and one shared copy
// keeps the decoded records small. Installed per thread by decodeJson().
class JsonTextInterner
{
public:
    JsonTextInterner();
    ~JsonTextInterner();
    JsonTextInterner(const JsonTextInterner &) = delete;
    JsonTextInterner &operator=(const JsonTextInterner &) = delete;

    // The shared copy of `text` in the current decode, or `text` itself.
    static QString intern(QString text);
    // The shared text of these UTF-8 bytes in the current decode, converted
    // the first time they occur.
    static QString internUtf8(QByteArrayView utf8);
    // The hash texts are kept by: cheap for the short texts most JSON holds
    // (ids, keys, names, URLs); never 0.
    static inline size_t hashOf(QByteArrayView utf8) noexcept;

    struct Table;

private:
    Table *m_table = nullptr;
};

size_t JsonTextInterner::hashOf(QByteArrayView utf8) noexcept
{
    // Eight bytes at a time, each step a multiply and a shift; the last step
    // reads the final eight bytes (overlapping the previous ones when the
    // length is not a multiple of eight).
    constexpr std::uint64_t k = 0x9FB21C651E98DF25ull;
    const auto load = [](const char *p, size_t n) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        return w;
    };
    const char *p = utf8.data();
    const size_t n = size_t(utf8.size());
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * k);
    const auto step = [&h](std::uint64_t w) {
        h = (h ^ w) * k;
        h ^= h >> 32;
    };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            step(load(p + i, 8));
        step(load(p + n - 8, 8));
    } else if (n >= 4) {
        step(load(p, 4) | (load(p + n - 4, 4) << 32));
    } else if (n > 0) {
        step(std::uint64_t(uchar(p[0])) | (std::uint64_t(uchar(p[n / 2])) << 8) | (std::uint64_t(uchar(p[n - 1])) << 16));
    }
    h = (h ^ (h >> 29)) * k;
    h ^= h >> 32;
    return h ? size_t(h) : 1;
}

template<>
struct JsonCodec<QString>
{
    static QString decode(const JsonView &value, const CodingPath &path)
    {
        if (!value.isString())
            JsonErrors::typeMismatch(value, "String", path);
        return value.toString(); // shared through the interner
    }
    static QJsonValue encode(const QString &value, const CodingPath &) { return value; }
    static bool equal(const QString &a, const QString &b) { return textEquals(a, b); }
};

template<>
struct JsonCodec<bool>
{
    static bool decode(const JsonView &value, const CodingPath &path)
    {
        if (!value.isBool())
            JsonErrors::typeMismatch(value, "Bool", path);
        return value.toBool();
    }
    static QJsonValue encode(bool value, const CodingPath &) { return value; }
    static bool equal(bool a, bool b) { return a == b; }
};

template<>
struct JsonCodec<qint64>
{
    static qint64 decode(const JsonView &value, const CodingPath &path)
    {
        if (!value.isDouble())
            JsonErrors::typeMismatch(value, "Int64", path);
        if (const auto n = jsonInteger(value))
            return *n;
        JsonErrors::dataCorrupted(path, QStringLiteral("Parsed JSON number <%1> does not fit in Int64.")
                                            .arg(JsonErrors::describe(value)));
    }
    static QJsonValue encode(qint64 value, const CodingPath &) { return value; }
    static bool equal(qint64 a, qint64 b) { return a == b; }
};

template<>
struct JsonCodec<int>
{
    static int decode(const JsonView &value, const CodingPath &path)
    {
        const qint64 n = JsonCodec<qint64>::decode(value, path);
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            JsonErrors::dataCorrupted(path, QStringLiteral("Parsed JSON number <%1> does not fit in Int32.").arg(n));
        return int(n);
    }
    static QJsonValue encode(int value, const CodingPath &) { return value; }
    static bool equal(int a, int b) { return a == b; }
};

template<>
struct JsonCodec<double>
{
    static double decode(const JsonView &value, const CodingPath &path)
    {
        if (!value.isDouble())
            JsonErrors::typeMismatch(value, "Double", path);
        return value.toDouble();
    }
    static QJsonValue encode(double value, const CodingPath &path)
    {
        if (!std::isfinite(value))
            JsonErrors::invalidValue(path, QStringLiteral("Unable to encode %1 directly in JSON.")
                                               .arg(std::isnan(value) ? QStringLiteral("Double.nan")
                                                                      : QStringLiteral("Double.infinity")));
        return value;
    }
    // Numeric equality: 0.0 == -0.0, NaN equals nothing.
    static bool equal(double a, double b) { return a == b; }
};

namespace JsonSequence {
template<class List, class Element>
List decode(const JsonView &value, const CodingPath &path)
{
    if (!value.isArray())
        JsonErrors::typeMismatch(value, "Array", path);
    const JsonArrayView array = value.toArray();
    List out;
    out.reserve(array.size());
    qsizetype index = 0;
    for (auto it = array.constBegin(), end = array.constEnd(); it != end; ++it, ++index)
        out.push_back(JsonCodec<Element>::decode(*it, CodingPath(path, index)));
    return out;
}

template<class List, class Element>
QJsonValue encode(const List &list, const CodingPath &path)
{
    QJsonArray array;
    qsizetype index = 0;
    for (const Element &element : list) {
        array.append(JsonCodec<Element>::encode(element, CodingPath(path, index)));
        ++index;
    }
    return array;
}

template<class List, class Element>
bool equal(const List &a, const List &b)
{
    if (a.size() != b.size())
        return false;
    auto ib = b.begin();
    for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
        if (!jsonEquals<Element>(*ia, *ib))
            return false;
    }
    return true;
}
} // namespace JsonSequence

template<class E>
struct JsonCodec<QList<E>>
{
    static QList<E> decode(const JsonView &value, const CodingPath &path)
    {
        return JsonSequence::decode<QList<E>, E>(value, path);
    }
    static QJsonValue encode(const QList<E> &value, const CodingPath &path)
    {
        return JsonSequence::encode<QList<E>, E>(value, path);
    }
    static bool equal(const QList<E> &a, const QList<E> &b)
    {
        // Unchanged copies share their data.
        if (a.constData() == b.constData() && a.size() == b.size())
            return true;
        return JsonSequence::equal<QList<E>, E>(a, b);
    }
};

template<class E>
struct JsonCodec<std::vector<E>>
{
    static std::vector<E> decode(const JsonView &value, const CodingPath &path)
    {
        return JsonSequence::decode<std::vector<E>, E>(value, path);
    }
    static QJsonValue encode(const std::vector<E> &value, const CodingPath &path)
    {
        return JsonSequence::encode<std::vector<E>, E>(value, path);
    }
    static bool equal(const std::vector<E> &a, const std::vector<E> &b)
    {
        return JsonSequence::equal<std::vector<E>, E>(a, b);
    }
};

// A JSON object used as a map from text keys; member order carries no meaning.
template<class E>
struct JsonCodec<QMap<QString, E>>
{
    static QMap<QString, E> decode(const JsonView &value, const CodingPath &path)
    {
        if (!value.isObject())
            JsonErrors::typeMismatch(value, "Dictionary", path);
        const JsonObjectView object = value.toObject();
        QMap<QString, E> out;
        for (auto it = object.constBegin(), end = object.constEnd(); it != end; ++it) {
            const QString key = it.key();
            out.insert(key, JsonCodec<E>::decode(it.value(), CodingPath(path, key)));
        }
        return out;
    }
    static QJsonValue encode(const QMap<QString, E> &value, const CodingPath &path)
    {
        QJsonObject object;
        for (auto it = value.constBegin(), end = value.constEnd(); it != end; ++it)
            object.insert(it.key(), JsonCodec<E>::encode(it.value(), CodingPath(path, it.key())));
        return object;
    }
    static bool equal(const QMap<QString, E> &a, const QMap<QString, E> &b)
    {
        if (a.size() != b.size())
            return false;
        // Fast path: the same keys in the same (sorted) order.
        bool sameKeys = true;
        for (auto ia = a.constBegin(), ib = b.constBegin(); ia != a.constEnd(); ++ia, ++ib) {
            if (ia.key() != ib.key()) {
                sameKeys = false;
                break;
            }
            if (!jsonEquals<E>(ia.value(), ib.value()))
                return false;
        }
        if (sameKeys)
            return true;
        // Keys that differ only in Unicode normalisation.
        for (auto ia = a.constBegin(); ia != a.constEnd(); ++ia) {
            bool found = false;
            for (auto ib = b.constBegin(); ib != b.constEnd(); ++ib) {
                if (textEquals(ia.key(), ib.key())) {
                    if (!jsonEquals<E>(ia.value(), ib.value()))
                        return false;
                    found = true;
                    break;
                }
            }
            if (!found)
                return false;
        }
        return true;
    }
};

// ---------------------------------------------------------------------------
// Field declarations
// ---------------------------------------------------------------------------

// The codec used for a member type when none is named.
template<class Member>
struct DefaultJsonCodec
{
    using Value = Member;
    static Value decode(const JsonView &value, const CodingPath &path)
    {
        return JsonCodec<Value>::decode(value, path);
    }
    static QJsonValue encode(const Value &value, const CodingPath &path)
    {
        return JsonCodec<Value>::encode(value, path);
    }
};
template<class Inner>
struct DefaultJsonCodec<std::optional<Inner>> : DefaultJsonCodec<Inner>
{
};
template<class Inner>
struct DefaultJsonCodec<SharedOptional<Inner>> : DefaultJsonCodec<Inner>
{
};

template<class Codec>
concept JsonCodecDecodesAbsence = requires {
    requires Codec::decodesAbsence;
};

template<class Record, class Member, class Codec>
struct JsonField
{
    QLatin1String key;
    Member Record::*member;

    static constexpr bool optional = IsStdOptional<Member>::value;
    static constexpr bool cheap = isCheapJsonType<Member>;

    void decodeInto(Record &record, const JsonObjectView &object, const CodingPath &parent) const
    {
        const JsonView value = object.value(key);
        const CodingPath path(parent, key);
        if constexpr (JsonCodecDecodesAbsence<Codec>) {
            record.*member = Codec::decode(value, path);
        } else if constexpr (IsSharedOptional<Member>::value) {
            if (value.isUndefined() || value.isNull())
                return;
            // Equal values of one document share one copy.
            record.*member = JsonSharing::decode<typename IsStdOptional<Member>::Inner, Codec>(value, path);
        } else if constexpr (optional) {
            if (value.isUndefined() || value.isNull())
                return;
            record.*member = Codec::decode(value, path);
        } else {
            if (value.isUndefined())
                JsonErrors::keyNotFound(path);
            record.*member = Codec::decode(value, path);
        }
    }

    void encodeInto(const Record &record, QJsonObject &object, const CodingPath &parent) const
    {
        const Member &m = record.*member;
        const CodingPath path(parent, key);
        QJsonValue value;
        if constexpr (optional && !std::is_same_v<typename Codec::Value, Member>) {
            if (!m.has_value())
                return;
            value = Codec::encode(*m, path);
        } else {
            value = Codec::encode(m, path);
        }
        if (!value.isUndefined())
            object.insert(key, value);
    }

    bool equal(const Record &a, const Record &b) const
    {
        const Member &ma = a.*member;
        const Member &mb = b.*member;
        if constexpr (requires(const typename Codec::Value &x) { Codec::equal(x, x); }) {
            if constexpr (optional && !std::is_same_v<typename Codec::Value, Member>) {
                if (ma.has_value() != mb.has_value())
                    return false;
                return !ma.has_value() || Codec::equal(*ma, *mb);
            } else {
                return Codec::equal(ma, mb);
            }
        } else {
            return jsonEquals<Member>(ma, mb);
        }
    }
};

// jsonField("key", &Record::member) or jsonField<Codec>("key", &Record::member).
template<class Codec = void, class Record, class Member>
constexpr auto jsonField(const char *key, Member Record::*member)
{
    using UsedCodec = std::conditional_t<std::is_void_v<Codec>, DefaultJsonCodec<Member>, Codec>;
    return JsonField<Record, Member, UsedCodec>{QLatin1String(key), member};
}

// The codec derived from a record's jsonFields(). A hand-written JsonCodec<T>
// specialisation may delegate to it (e.g. to accept a second JSON shape).
template<JsonRecord T>
struct JsonRecordCodec
{
    static T decode(const JsonView &value, const CodingPath &path)
    {
        if (!value.isObject())
            JsonErrors::typeMismatch(value, "Dictionary", path);
        const JsonObjectView object = value.toObject();
        T record;
        std::apply([&](const auto &...field) { (field.decodeInto(record, object, path), ...); },
                   T::jsonFields());
        return record;
    }

    static QJsonValue encode(const T &record, const CodingPath &path)
    {
        QJsonObject object;
        std::apply([&](const auto &...field) { (field.encodeInto(record, object, path), ...); },
                   T::jsonFields());
        return object;
    }

    // Every field equal; cheap fields are compared first.
    static bool equal(const T &a, const T &b)
    {
        if (&a == &b)
            return true;
        return std::apply(
            [&](const auto &...field) {
                return ((!field.cheap || field.equal(a, b)) && ...)
                    && ((field.cheap || field.equal(a, b)) && ...);
            },
            T::jsonFields());
    }
};

template<JsonRecord T>
struct JsonCodec<T> : JsonRecordCodec<T>
{
};

// A text field that the server sometimes sends as a JSON number: a string is
// kept as it is, a whole number becomes its decimal text; anything else fails.
// Written back as a string.
struct TextOrIntegerCodec
{
    using Value = QString;
    static QString decode(const JsonView &value, const CodingPath &path);
    static QJsonValue encode(const QString &value, const CodingPath &) { return value; }
};

// ---------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------

namespace JsonDocumentIO {
// Parses any JSON text, a bare top-level scalar included; throws
// DecodingError(DataCorrupted) for text that is not valid JSON.
QJsonValue parse(const QByteArray &json);
// Compact JSON text of one value, a bare scalar included.
QByteArray write(const QJsonValue &value);
} // namespace JsonDocumentIO

template<class T>
T decodeJson(const QJsonValue &value)
{
    const JsonTextInterner interner;
    const CodingPath root;
    return JsonCodec<T>::decode(JsonView(value), root);
}

// Reads the records straight from the parsed text (see JsonView.h); the same
// values and errors as decoding JsonDocumentIO::parse(json).
template<class T>
T decodeJson(const QByteArray &json)
{
    const JsonParsedDocument document(json);
    const JsonTextInterner interner;
    const CodingPath root;
    return JsonCodec<T>::decode(document.root(), root);
}

template<class T>
QJsonValue encodeJsonValue(const T &value)
{
    const CodingPath root;
    return JsonCodec<T>::encode(value, root);
}

template<class T>
QByteArray encodeJson(const T &value)
{
    return JsonDocumentIO::write(encodeJsonValue(value));
}
