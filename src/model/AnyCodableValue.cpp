/*
 * Stores, reads, writes, compares and hashes JSON values of any kind in one small tagged value.
 * Scalars sit in a union and text in a string, while arrays and objects live in a
 * reference-counted container that copies share. Decoding alternates between fromJson(), which
 * looks up equal containers in a per-thread cache for the current document, and fromTape(), which
 * builds new ones. Object keys are kept in QString order, which lookup, equality and key-list
 * sharing build on. The cache serves one document serial at a time and is emptied when another
 * takes over or its own is forgotten.
 */
#include "model/AnyCodableValue.h"

#include <QAtomicInt>
#include <QCborArray>
#include <QCborMap>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <unordered_map>
#include <cmath>
#include <cstring>
#include <vector>

struct AnyCodableValue::Container
{
    // Starts at 1 for the creator, whose reference passes to the first value that holds the
    // container; the last value to let go deletes it.
    QAtomicInt ref{1};
    QList<QString> keys; // objects only: sorted, each once
    // Runs parallel to keys for an object: the value at index i belongs to the key at index i. For
    // an array, keys stays empty.
    QList<AnyCodableValue> values;
};

// --- lifetime -----------------------------------------------------------------------

AnyCodableValue::AnyCodableValue(const AnyCodableValue &other) noexcept
    : m_text(other.m_text), m_int(0), m_type(other.m_type)
{
    // Copies the bytes of the union whichever member is active, so one line serves Bool, Int,
    // Double and the container pointer. m_type is already set here, so container() can tell
    // whether there is a reference to count.
    std::memcpy(static_cast<void *>(&m_int), &other.m_int, sizeof m_int);
    if (container())
        m_container->ref.ref();
}

AnyCodableValue::AnyCodableValue(AnyCodableValue &&other) noexcept
    : m_text(std::move(other.m_text)), m_int(0), m_type(other.m_type)
{
    std::memcpy(static_cast<void *>(&m_int), &other.m_int, sizeof m_int);
    // The reference moves along without touching the count; turning the source into Null keeps its
    // destructor from dropping that same reference.
    other.m_type = Type::Null;
    other.m_int = 0;
}

AnyCodableValue &AnyCodableValue::operator=(const AnyCodableValue &other) noexcept
{
    if (this != &other) {
        // The copy takes its own reference before the old container is released, so this holds
        // even if other lives inside the container about to go.
        AnyCodableValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

AnyCodableValue &AnyCodableValue::operator=(AnyCodableValue &&other) noexcept
{
    if (this != &other) {
        release();
        m_text = std::move(other.m_text);
        m_type = other.m_type;
        std::memcpy(static_cast<void *>(&m_int), &other.m_int, sizeof m_int);
        other.m_type = Type::Null;
        other.m_int = 0;
    }
    return *this;
}

AnyCodableValue::~AnyCodableValue()
{
    release();
}

void AnyCodableValue::release() noexcept
{
    if (const Container *c = container()) {
        // deref() answers false when the count reaches 0, so the last holder deletes; nested
        // values then release their own containers in turn.
        if (!m_container->ref.deref())
            delete c;
    }
    // Leaves a null behind, so a second release() finds no container. m_text may keep its old
    // text, which stays unseen because toString() checks the type first.
    m_type = Type::Null;
    m_int = 0;
}

AnyCodableValue AnyCodableValue::fromContainer(Type type, Container *container) noexcept
{
    // Takes over the creator's reference without adding one, so a given container may be passed
    // here only once.
    AnyCodableValue value;
    value.m_type = type;
    value.m_container = container;
    return value;
}

// --- building -----------------------------------------------------------------------

namespace {

// An object's container: members sorted by key, the last of equal keys kept.
AnyCodableValue::Container *objectContainer(std::vector<std::pair<QString, AnyCodableValue>> members)
{
    const auto byKey = [](const auto &a, const auto &b) { return a.first < b.first; };
    // Equal keys count as sorted, and the stable sort keeps them in input order, so the later one
    // comes last. For b=1, a=2, b=3 the order becomes a=2, b=1, b=3, and the loop below leaves
    // a=2, b=3.
    if (!std::is_sorted(members.begin(), members.end(), byKey))
        std::stable_sort(members.begin(), members.end(), byKey);
    auto *c = new AnyCodableValue::Container;
    c->keys.reserve(qsizetype(members.size()));
    c->values.reserve(qsizetype(members.size()));
    for (auto &member : members) {
        if (!c->keys.isEmpty() && c->keys.constLast() == member.first) {
            c->values.last() = std::move(member.second); // a repeated key: its last value
            continue;
        }
        c->keys.append(std::move(member.first));
        c->values.append(std::move(member.second));
    }
    return c;
}

} // namespace

AnyCodableValue::AnyCodableValue(const QList<AnyCodableValue> &elements) : m_int(0)
{
    auto *c = new Container;
    c->values = elements;
    m_type = Type::Array;
    m_container = c;
}

AnyCodableValue::AnyCodableValue(const QMap<QString, AnyCodableValue> &members) : m_int(0)
{
    auto *c = new Container;
    c->keys.reserve(members.size());
    c->values.reserve(members.size());
    // QMap walks its keys in ascending order, each once, which is already the order the container
    // needs, so no sort is done.
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        c->keys.append(it.key());
        c->values.append(it.value());
    }
    m_type = Type::Object;
    m_container = c;
}

AnyCodableValue AnyCodableValue::array(std::initializer_list<AnyCodableValue> elements)
{
    auto *c = new Container;
    c->values = QList<AnyCodableValue>(elements);
    return fromContainer(Type::Array, c);
}

AnyCodableValue AnyCodableValue::object(std::initializer_list<std::pair<QString, AnyCodableValue>> members)
{
    std::vector<std::pair<QString, AnyCodableValue>> list(members.begin(), members.end());
    Container *c = objectContainer(std::move(list));
    // objectContainer() folds repeated keys together, so fewer keys than members means a repeat.
    // Where assertions are compiled out, the last value of the key stands.
    Q_ASSERT_X(c->keys.size() == qsizetype(members.size()), "AnyCodableValue::object", "repeated key");
    return fromContainer(Type::Object, c);
}

// --- reading ------------------------------------------------------------------------

QList<AnyCodableValue> AnyCodableValue::toArray() const
{
    return isArray() ? m_container->values : QList<AnyCodableValue>();
}

QMap<QString, AnyCodableValue> AnyCodableValue::toObject() const
{
    QMap<QString, AnyCodableValue> out;
    if (!isObject())
        return out;
    for (qsizetype i = 0; i < m_container->keys.size(); ++i)
        out.insert(m_container->keys.at(i), m_container->values.at(i));
    return out;
}

qsizetype AnyCodableValue::size() const
{
    const Container *c = container();
    return c ? c->values.size() : 0;
}

AnyCodableValue AnyCodableValue::at(qsizetype index) const
{
    if (!isArray() || index < 0 || index >= m_container->values.size())
        return AnyCodableValue();
    return m_container->values.at(index);
}

QStringList AnyCodableValue::keys() const
{
    return isObject() ? QStringList(m_container->keys) : QStringList();
}

std::optional<AnyCodableValue> AnyCodableValue::member(const QString &key) const
{
    if (!isObject())
        return std::nullopt;
    const QList<QString> &keys = m_container->keys;
    // Keys are sorted by the same operator<, so an exact spelling is found by binary search and
    // wins over an equivalent one.
    const auto it = std::lower_bound(keys.cbegin(), keys.cend(), key);
    if (it != keys.cend() && *it == key)
        return m_container->values.at(it - keys.cbegin());
    // A key spelled in another canonically equivalent form.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // For example, é stored as U+00E9 is found when asked for as e followed by U+0301. A key
        // that is not there at all costs this whole scan too.
        if (textEquals(keys.at(i), key))
            return m_container->values.at(i);
    }
    return std::nullopt;
}

// --- JSON ---------------------------------------------------------------------------

AnyCodableValue AnyCodableValue::fromCbor(const QCborValue &value)
{
    switch (value.type()) {
    case QCborValue::False:
        return false;
    case QCborValue::True:
        return true;
    case QCborValue::Integer:
        return value.toInteger();
    case QCborValue::Double:
        return value.toDouble();
    case QCborValue::String:
        return JsonTextInterner::intern(value.toString());
    case QCborValue::Array: {
        const QCborArray array = value.toArray();
        auto *c = new Container;
        c->values.reserve(array.size());
        for (const QCborValue &element : array)
            c->values.append(fromCbor(element));
        return fromContainer(Type::Array, c);
    }
    case QCborValue::Map: {
        const QCborMap map = value.toMap();
        std::vector<std::pair<QString, AnyCodableValue>> members;
        members.reserve(size_t(map.size()));
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            members.emplace_back(JsonTextInterner::intern(it.key().toString()), fromCbor(it.value()));
        return fromContainer(Type::Object, objectContainer(std::move(members)));
    }
    default:
        return AnyCodableValue();
    }
}

AnyCodableValue AnyCodableValue::fromJsonValue(const QJsonValue &value, const CodingPath &path)
{
    // The JSON reader stores every whole number within the qint64 range as an
    // integer (3.0 and 1e3 included) and every other number as a double; a
    // value built in code keeps the case it was built with.
    if (value.isUndefined())
        JsonErrors::dataCorrupted(path, QStringLiteral("Unable to decode AnyCodableValue"));
    // Only a number at the top is handled here; numbers inside arrays and objects take the case
    // that the CBOR conversion gives them.
    if (value.isDouble()) {
        if (const auto n = jsonInteger(value))
            return *n;
        return value.toDouble();
    }
    return fromCbor(QCborValue::fromJsonValue(value));
}

namespace {
// Values already read from the document being decoded on this thread, by
// content: equal custom-field values (the same people, options, progress)
// share one copy across the issues of a page.
struct SharedValues
{
    // 0 stands for no current document, in which case shareKeyList() caches nothing.
    std::uint64_t serial = 0;
    // Several entries may have one hash, so a hit must also pass sameContent(); the view is stored
    // to make that comparison possible.
    std::unordered_multimap<size_t, std::pair<JsonView, AnyCodableValue>> byContent;
    // The key lists of the objects read so far: objects of one shape (every
    // "watches", every text node of a document) share one list.
    std::unordered_multimap<size_t, QList<QString>> keyLists;

    void clear()
    {
        byContent.clear();
        keyLists.clear();
        serial = 0;
    }
};
thread_local SharedValues sharedValues;

// The shared copy of an object's key list in the current document.
void shareKeyList(QList<QString> &keys)
{
    SharedValues &shared = sharedValues;
    if (shared.serial == 0)
        return;
    // Keys arrive sorted, so objects with the same keys give the same hash whatever order they
    // were written in.
    size_t hash = 0;
    for (const QString &key : std::as_const(keys))
        hash = qHashMulti(hash, key);
    const auto [first, last] = shared.keyLists.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (it->second == keys) {
            keys = it->second;
            return;
        }
    }
    shared.keyLists.emplace(hash, keys);
}

// How deep the value being read from a document nests. Containers in the
// first levels are shared by content like top-level values (options, people
// and small records inside a custom field recur); deeper ones are read
// plainly: every shared level hashes its whole subtree again, and sharing
// down to a rich-text document's marks cost a third more decoding time on a
// board page for about 3% less memory.
thread_local int readDepth = 0;
// Depths 0, 1 and 2 use the cache: in [[[[1]]]] the outer three arrays are looked up by content,
// and the fourth is read directly.
constexpr int sharedDepth = 3;

// Counts one container level for as long as it lives. The destructor restores the depth even when
// an exception leaves fromTape(); otherwise later reads on this thread would seem nested and skip
// sharing.
struct ReadLevel
{
    ReadLevel() { ++readDepth; }
    ~ReadLevel() { --readDepth; }
};
} // namespace

void AnyCodableValue::forgetSharedValues(std::uint64_t documentSerial)
{
    SharedValues &shared = sharedValues;
    // Another serial means this thread has moved on to a different document, whose cache must
    // stay. Values already handed out keep their own references.
    if (shared.serial == documentSerial)
        shared.clear();
}

AnyCodableValue AnyCodableValue::fromJson(const JsonView &value, const CodingPath &path)
{
    if (const QJsonValue *qt = value.qtValue())
        return fromJsonValue(*qt, path);
    if (value.isUndefined())
        JsonErrors::dataCorrupted(path, QStringLiteral("Unable to decode AnyCodableValue"));
    if (!value.isArray() && !value.isObject())
        return fromTape(value);
    if (readDepth >= sharedDepth)
        return fromTape(value);
    SharedValues &shared = sharedValues;
    if (shared.serial != value.documentSerial()) {
        shared.clear();
        shared.serial = value.documentSerial();
    }
    const size_t hash = value.contentHash();
    const auto [first, last] = shared.byContent.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (it->second.first.sameContent(value))
            return it->second.second;
    }
    // Nested reads add entries to byContent and may rehash it, so first and last must not be used
    // from here on.
    AnyCodableValue read = fromTape(value);
    shared.byContent.emplace(hash, std::make_pair(value, read));
    return read;
}

AnyCodableValue AnyCodableValue::fromTape(const JsonView &value)
{
    switch (value.type()) {
    case QJsonValue::Array: {
        const ReadLevel level;
        const JsonArrayView array = value.toArray();
        auto *c = new Container;
        c->values.reserve(array.size());
        for (const JsonView &element : array)
            c->values.append(fromJson(element));
        return fromContainer(Type::Array, c);
    }
    case QJsonValue::Object: {
        const ReadLevel level;
        const JsonObjectView object = value.toObject();
        auto *c = new Container;
        const qsizetype n = object.size(); // each key once, in code point order
        c->keys.reserve(n);
        c->values.reserve(n);
        bool sorted = true;
        for (auto it = object.constBegin(), end = object.constEnd(); it != end; ++it) {
            QString key = it.key();
            // For instance, U+FF5E comes before U+1F600 by code point but after it in UTF-16,
            // where the latter starts with the unit D83D. Keys left in that order would break the
            // binary search in member().
            if (sorted && !c->keys.isEmpty() && !(c->keys.constLast() < key))
                sorted = false; // code point order differs from UTF-16 order here
            c->keys.append(std::move(key));
            c->values.append(fromJson(it.value()));
        }
        if (!sorted) {
            std::vector<std::pair<QString, AnyCodableValue>> members;
            for (qsizetype i = 0; i < c->keys.size(); ++i)
                members.emplace_back(c->keys.at(i), c->values.at(i));
            delete c;
            return fromContainer(Type::Object, objectContainer(std::move(members)));
        }
        // Done only once all keys are in and known to be sorted; an object sorted again above
        // keeps a key list of its own.
        shareKeyList(c->keys);
        return fromContainer(Type::Object, c);
    }
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        if (const auto n = value.integer())
            return *n;
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return AnyCodableValue();
}

QJsonValue AnyCodableValue::toJson(const AnyCodableValue &value, const CodingPath &path)
{
    switch (value.m_type) {
    case Type::Null:
        return QJsonValue(QJsonValue::Null);
    case Type::Bool:
        return value.m_bool;
    case Type::Int:
        return QJsonValue(value.m_int);
    case Type::Double:
        if (!std::isfinite(value.m_double)) {
            JsonErrors::invalidValue(path, QStringLiteral("Unable to encode %1 directly in JSON.")
                                               .arg(std::isnan(value.m_double) ? QStringLiteral("Double.nan")
                                                                               : QStringLiteral("Double.infinity")));
        }
        return value.m_double;
    case Type::String:
        return value.m_text;
    case Type::Array: {
        QJsonArray array;
        const QList<AnyCodableValue> &values = value.m_container->values;
        // Each step extends the path, so a NaN at index 1 of an array is reported at that index
        // and not at the array.
        for (qsizetype i = 0; i < values.size(); ++i)
            array.append(toJson(values.at(i), CodingPath(path, i)));
        return array;
    }
    case Type::Object: {
        QJsonObject object;
        const Container &c = *value.m_container;
        for (qsizetype i = 0; i < c.keys.size(); ++i)
            object.insert(c.keys.at(i), toJson(c.values.at(i), CodingPath(path, c.keys.at(i))));
        return object;
    }
    }
    return QJsonValue(QJsonValue::Null);
}

QJsonValue AnyCodableValue::toJsonValue(const CodingPath &path) const
{
    return toJson(*this, path);
}

// --- equality and hashing -----------------------------------------------------------

bool AnyCodableValue::equal(const AnyCodableValue &a, const AnyCodableValue &b)
{
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case Type::Null:
        return true;
    case Type::Bool:
        return a.m_bool == b.m_bool;
    case Type::Int:
        return a.m_int == b.m_int;
    case Type::Double:
        return a.m_double == b.m_double;
    case Type::String:
        return textEquals(a.m_text, b.m_text);
    case Type::Array: {
        if (a.m_container == b.m_container)
            return true;
        const QList<AnyCodableValue> &x = a.m_container->values;
        const QList<AnyCodableValue> &y = b.m_container->values;
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!equal(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    case Type::Object: {
        if (a.m_container == b.m_container)
            return true;
        const Container &x = *a.m_container;
        const Container &y = *b.m_container;
        // Needed because the loop only asks for the members of x: {a} against {a, b} would
        // otherwise pass.
        if (x.keys.size() != y.keys.size())
            return false;
        // Keys are sorted, so equal objects usually line up member by member;
        // anything else is looked up by key.
        for (qsizetype i = 0; i < x.keys.size(); ++i) {
            if (x.keys.at(i) == y.keys.at(i)) {
                if (!equal(x.values.at(i), y.values.at(i)))
                    return false;
                continue;
            }
            const std::optional<AnyCodableValue> found = b.member(x.keys.at(i));
            if (!found || !equal(x.values.at(i), *found))
                return false;
        }
        return true;
    }
    }
    return false;
}

void AnyCodableValue::feed(ValueHasher &hasher, const AnyCodableValue &value)
{
    const Type t = value.m_type;
    // The type goes in first, so Int 1 and Bool true feed different data, in step with equal(),
    // which tells them apart.
    hasher.addWord(quint64(t));
    switch (t) {
    case Type::Null:
        break;
    case Type::Bool:
        hasher.addByte(value.m_bool ? 1 : 0);
        break;
    case Type::Int:
        hasher.addWord(quint64(value.m_int));
        break;
    case Type::Double: {
        const double d = value.m_double;
        quint64 bits = 0;
        if (d != 0.0) // 0.0 and -0.0 both feed 0; NaN patterns feed as they are
            std::memcpy(&bits, &d, sizeof bits);
        hasher.addWord(bits);
        break;
    }
    case Type::String:
        hasher.addText(value.m_text);
        break;
    case Type::Array: {
        const QList<AnyCodableValue> &values = value.m_container->values;
        // The length marks where a nested array ends: without it [[1], 2] and [[1, 2]] would feed
        // the same sequence.
        hasher.addWord(quint64(values.size()));
        for (const AnyCodableValue &element : values)
            feed(hasher, element);
        break;
    }
    case Type::Object: {
        const Container &c = *value.m_container;
        quint64 combined = 0;
        for (qsizetype i = 0; i < c.keys.size(); ++i) {
            // Each member is hashed on its own copy of the state and the results are XORed, so
            // member order does not matter. Equivalent keys can sort differently, which makes this
            // necessary: é as U+00E9 comes after f, but as e plus U+0301 before it.
            ValueHasher member = hasher;
            member.addText(c.keys.at(i));
            feed(member, c.values.at(i));
            combined ^= quint64(member.finalize());
        }
        hasher.addWord(combined);
        break;
    }
    }
}
