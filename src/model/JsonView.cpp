#include "model/JsonView.h"

#include "model/AnyCodableValue.h"
#include "model/JsonCodec.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <vector>

// ---------------------------------------------------------------------------
// The reader's handles
// ---------------------------------------------------------------------------
//
// Views read the fast reader's document through its public handles: an
// element (one value), an object, an array and a place in an array. Each is a
// small value that the views keep as the bytes of a JsonDomHandle. A view
// keeps its value's kind (the reader's element type) as well, and asks the
// reader only for a value of that kind, which it gives without an error.

namespace {

using DomElement = simdjson::dom::element;
using DomArray = simdjson::dom::array;
using DomObject = simdjson::dom::object;
using DomPlace = simdjson::dom::array::iterator;

template<class T>
constexpr bool fitsHandle = sizeof(T) == sizeof(JsonDomHandle) && alignof(T) <= alignof(JsonDomHandle)
                            && std::is_trivially_copyable_v<T>;
static_assert(fitsHandle<DomElement> && fitsHandle<DomArray> && fitsHandle<DomPlace>);

template<class T>
inline JsonDomHandle toHandle(const T &value) noexcept
{
    return std::bit_cast<JsonDomHandle>(value);
}

template<class T>
inline T fromHandle(const JsonDomHandle &handle) noexcept
{
    return std::bit_cast<T>(handle);
}

inline char domKind(const DomElement &element) noexcept
{
    return char(element.type());
}

inline JsonView viewOf(const JsonDomDocument *document, const DomElement &element) noexcept
{
    return JsonView(document, toHandle(element), domKind(element));
}

inline QByteArrayView bytesOf(std::string_view text) noexcept
{
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

inline QByteArrayView stringOf(const DomElement &element) noexcept
{
    std::string_view text;
    if (element.get_string().get(text))
        return QByteArrayView();
    return bytesOf(text);
}

// A number's 64 bits as the reader holds them (an int64, a uint64 or a
// double, told apart by its kind).
inline std::uint64_t numberBits(const DomElement &element, char kind) noexcept
{
    switch (kind) {
    case 'l':
        return std::bit_cast<std::uint64_t>(element.get_int64().value_unsafe());
    case 'u':
        return element.get_uint64().value_unsafe();
    default:
        return std::bit_cast<std::uint64_t>(element.get_double().value_unsafe());
    }
}

inline bool boolOf(const DomElement &element) noexcept
{
    return element.get_bool().value_unsafe();
}

// The number of values in an array or members in an object: the reader keeps
// it up to 0xFFFFFF and says 0xFFFFFF for more.
constexpr size_t savedCountLimit = 0xFFFFFF;

// How the JSON reader stores a number it read as a double: as the integer
// when the value is whole and within qint64, else as the double.
inline std::optional<qint64> wholeValue(double d) noexcept
{
    constexpr double supremum = 9223372036854775808.0; // 2^63
    if (!std::isfinite(d) || d < -supremum || d >= supremum)
        return std::nullopt;
    const qint64 n = qint64(d);
    if (double(n) != d)
        return std::nullopt;
    return n;
}

// Byte order of UTF-8 is code point order, the order the JSON reader keeps
// object keys in.
inline bool keyLess(QByteArrayView a, QByteArrayView b) noexcept
{
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), size_t(n)) : 0;
    return c < 0 || (c == 0 && a.size() < b.size());
}

// Without a call for the short texts most values and keys hold.
inline bool sameBytes(QByteArrayView a, QByteArrayView b) noexcept
{
    const size_t n = size_t(a.size());
    if (n != size_t(b.size()))
        return false;
    const char *p = a.data();
    const char *q = b.data();
    if (n > 16)
        return std::memcmp(p, q, n) == 0;
    // The first and the last word of each (they overlap below twice the size).
    const auto sameEnds = [p, q, n](auto word) {
        constexpr size_t w = sizeof(word);
        decltype(word) p0, p1, q0, q1;
        std::memcpy(&p0, p, w);
        std::memcpy(&p1, p + n - w, w);
        std::memcpy(&q0, q, w);
        std::memcpy(&q1, q + n - w, w);
        return ((p0 ^ q0) | (p1 ^ q1)) == 0;
    };
    if (n >= 8)
        return sameEnds(std::uint64_t());
    if (n >= 4)
        return sameEnds(std::uint32_t());
    for (size_t k = 0; k < n; ++k) {
        if (p[k] != q[k])
            return false;
    }
    return true;
}

// A text's length and its first and last eight bytes, in one word.
inline std::uint64_t textSample(QByteArrayView bytes) noexcept
{
    const char *p = bytes.data();
    const size_t n = size_t(bytes.size());
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (n >= 8) {
        std::memcpy(&first, p, 8);
        std::memcpy(&last, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        first = a;
        last = b;
    } else if (n > 0) {
        first = std::uint64_t(uchar(p[0])) | (std::uint64_t(uchar(p[n / 2])) << 8) | (std::uint64_t(uchar(p[n - 1])) << 16);
    }
    return (first * 0x9FB21C651E98DF25ull) ^ ((last ^ n) * 0xC4CEB9FE1A85EC53ull);
}

QJsonValue toQt(const JsonView &view);

// A hash of a value's content: its entries in the order written, at most
// `budget` of them.
struct ContentHasher
{
    size_t h = 0x9E3779B97F4A7C15ull;
    std::uint32_t budget;

    void mix(std::uint64_t x) noexcept { h = (h ^ x) * 0x100000001B3ull; }

    void add(const DomElement &element, char kind) noexcept
    {
        if (budget == 0)
            return;
        --budget;
        mix(std::uint64_t(uchar(kind)));
        switch (kind) {
        case '"':
            // A text by its length and its first and last eight bytes:
            // values that hash alike are compared whole anyway, and this
            // costs the same for a long URL as for an id.
            mix(textSample(stringOf(element)));
            break;
        case 'l':
        case 'u':
        case 'd':
            mix(numberBits(element, kind));
            break;
        case 't':
            mix(boolOf(element));
            break;
        case '[': {
            const DomArray array = element.get_array().value_unsafe();
            mix(array.size());
            for (const DomElement value : array) {
                if (budget == 0)
                    return;
                add(value, domKind(value));
            }
            break;
        }
        case '{': {
            const DomObject object = element.get_object().value_unsafe();
            mix(object.size());
            for (auto it = object.begin(), end = object.end(); it != end; ++it) {
                if (budget == 0)
                    return;
                --budget;
                mix(textSample(bytesOf(it.key())));
                const DomElement value = it.value();
                add(value, domKind(value));
            }
            break;
        }
        default: // null
            break;
        }
    }
};

bool sameElements(const DomElement &a, const DomElement &b) noexcept
{
    const char kind = domKind(a);
    if (kind != domKind(b))
        return false;
    switch (kind) {
    case '"':
        return sameBytes(stringOf(a), stringOf(b));
    case 'l':
    case 'u':
    case 'd':
        return numberBits(a, kind) == numberBits(b, kind);
    case 't':
        return boolOf(a) == boolOf(b);
    case '[': {
        const DomArray x = a.get_array().value_unsafe();
        const DomArray y = b.get_array().value_unsafe();
        if (x.size() != y.size())
            return false;
        auto i = x.begin();
        auto j = y.begin();
        for (const auto end = x.end(); i != end; ++i, ++j) {
            if (j == y.end() || !sameElements(*i, *j))
                return false;
        }
        return j == y.end();
    }
    case '{': {
        const DomObject x = a.get_object().value_unsafe();
        const DomObject y = b.get_object().value_unsafe();
        if (x.size() != y.size())
            return false;
        auto i = x.begin();
        auto j = y.begin();
        for (const auto end = x.end(); i != end; ++i, ++j) {
            if (j == y.end() || !sameBytes(bytesOf(i.key()), bytesOf(j.key())) || !sameElements(i.value(), j.value()))
                return false;
        }
        return j == y.end();
    }
    default: // null
        return true;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// JsonView
// ---------------------------------------------------------------------------

QJsonValue::Type JsonView::type() const noexcept
{
    if (!m_doc)
        return m_qt ? m_qt->type() : QJsonValue::Undefined;
    switch (m_kind) {
    case 'n':
        return QJsonValue::Null;
    case 't':
        return QJsonValue::Bool;
    case 'l':
    case 'u':
    case 'd':
        return QJsonValue::Double;
    case '"':
        return QJsonValue::String;
    case '[':
        return QJsonValue::Array;
    case '{':
        return QJsonValue::Object;
    default:
        return QJsonValue::Undefined;
    }
}

bool JsonView::toBool(bool defaultValue) const noexcept
{
    if (!m_doc)
        return m_qt ? m_qt->toBool(defaultValue) : defaultValue;
    return m_kind == 't' ? boolOf(fromHandle<DomElement>(m_element)) : defaultValue;
}

double JsonView::toDouble(double defaultValue) const noexcept
{
    if (!m_doc)
        return m_qt ? m_qt->toDouble(defaultValue) : defaultValue;
    const DomElement element = fromHandle<DomElement>(m_element);
    switch (m_kind) {
    case 'l':
        return double(std::bit_cast<std::int64_t>(numberBits(element, 'l')));
    case 'u':
        return double(numberBits(element, 'u'));
    case 'd': {
        const double d = std::bit_cast<double>(numberBits(element, 'd'));
        if (const auto n = wholeValue(d))
            return double(*n); // -0.0 reads as the integer 0
        return d;
    }
    default:
        return defaultValue;
    }
}

std::optional<qint64> JsonView::integer() const noexcept
{
    if (!m_doc)
        return m_qt ? jsonInteger(*m_qt) : std::nullopt;
    const DomElement element = fromHandle<DomElement>(m_element);
    switch (m_kind) {
    case 'l':
        return qint64(std::bit_cast<std::int64_t>(numberBits(element, 'l')));
    case 'd':
        return wholeValue(std::bit_cast<double>(numberBits(element, 'd')));
    default:
        return std::nullopt; // 'u' is 2^63 or more
    }
}

QString JsonView::toString() const
{
    if (!m_doc)
        return m_qt && m_qt->isString() ? JsonTextInterner::intern(m_qt->toString()) : QString();
    if (m_kind != '"')
        return QString();
    return JsonTextInterner::internUtf8(stringOf(fromHandle<DomElement>(m_element)));
}

JsonObjectView JsonView::toObject() const
{
    if (!m_doc)
        return m_qt && m_qt->isObject() ? JsonObjectView(m_qt->toObject()) : JsonObjectView();
    if (m_kind != '{')
        return JsonObjectView();
    return JsonObjectView(m_doc, m_element);
}

JsonArrayView JsonView::toArray() const
{
    if (!m_doc)
        return m_qt && m_qt->isArray() ? JsonArrayView(m_qt->toArray()) : JsonArrayView();
    if (m_kind != '[')
        return JsonArrayView();
    return JsonArrayView(m_doc, toHandle(fromHandle<DomElement>(m_element).get_array().value_unsafe()));
}

QJsonValue JsonView::toQJsonValue() const
{
    if (!m_doc)
        return m_qt ? *m_qt : QJsonValue(QJsonValue::Undefined);
    return toQt(*this);
}

size_t JsonView::contentHash(std::uint32_t maxEntries) const noexcept
{
    if (!m_doc || m_kind == 0)
        return 0;
    ContentHasher hasher{.budget = maxEntries};
    hasher.add(fromHandle<DomElement>(m_element), m_kind);
    return hasher.h ^ (hasher.h >> 32);
}

bool JsonView::sameContent(const JsonView &other) const noexcept
{
    if (!m_doc || !other.m_doc || m_kind == 0 || other.m_kind == 0)
        return false;
    return sameElements(fromHandle<DomElement>(m_element), fromHandle<DomElement>(other.m_element));
}

namespace {

QJsonValue toQt(const JsonView &view)
{
    switch (view.type()) {
    case QJsonValue::Null:
        return QJsonValue(QJsonValue::Null);
    case QJsonValue::Bool:
        return view.toBool();
    case QJsonValue::Double:
        if (const auto n = view.integer())
            return QJsonValue(*n);
        return view.toDouble();
    case QJsonValue::String:
        return view.toString();
    case QJsonValue::Array:
        return view.toArray().toQJsonArray();
    case QJsonValue::Object:
        return view.toObject().toQJsonObject();
    default:
        return QJsonValue(QJsonValue::Undefined);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// JsonObjectView
// ---------------------------------------------------------------------------

JsonObjectView::JsonObjectView(const JsonDomDocument *document, const JsonDomHandle &object) : m_doc(document)
{
    const DomObject members = fromHandle<DomElement>(object).get_object().value_unsafe();
    if (const size_t count = members.size(); count < savedCountLimit)
        m_members.reserve(qsizetype(count));
    for (auto it = members.begin(), end = members.end(); it != end; ++it) {
        const std::string_view key = it.key();
        const DomElement value = it.value();
        m_members.append(Member{key.data(), std::uint32_t(key.size()), domKind(value), toHandle(value)});
    }
}

QString JsonObjectView::keyText(const Member &m) const
{
    return JsonTextInterner::internUtf8(keyBytes(m));
}

QString JsonObjectView::keyText(QByteArrayView utf8)
{
    return JsonTextInterner::internUtf8(utf8);
}

void JsonObjectView::sortMembers() const
{
    if (m_sorted)
        return;
    m_sorted = true;
    const auto less = [this](const Member &a, const Member &b) { return keyLess(keyBytes(a), keyBytes(b)); };
    if (m_members.size() <= 16) {
        // Most objects are small: a stable insertion sort, without the buffer
        // std::stable_sort allocates.
        for (qsizetype i = 1; i < m_members.size(); ++i) {
            const Member m = m_members[i];
            qsizetype j = i;
            for (; j > 0 && less(m, m_members[j - 1]); --j)
                m_members[j] = m_members[j - 1];
            m_members[j] = m;
        }
    } else {
        std::stable_sort(m_members.begin(), m_members.end(), less);
    }
    // A repeated key means its last value (the last of equal keys after a
    // stable sort).
    qsizetype out = 0;
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (i + 1 < m_members.size() && sameBytes(keyBytes(m_members[i]), keyBytes(m_members[i + 1])))
            continue;
        m_members[out++] = m_members[i];
    }
    m_members.resize(out);
}

const JsonObjectView::Member *JsonObjectView::findLast(QByteArrayView key) const
{
    if (!m_sorted && m_members.size() <= 16) {
        for (qsizetype i = m_members.size() - 1; i >= 0; --i) {
            if (sameBytes(keyBytes(m_members[i]), key))
                return &m_members[i];
        }
        return nullptr;
    }
    sortMembers();
    const auto it = std::lower_bound(m_members.cbegin(), m_members.cend(), key,
                                     [this](const Member &m, QByteArrayView k) { return keyLess(keyBytes(m), k); });
    if (it != m_members.cend() && sameBytes(keyBytes(*it), key))
        return &*it;
    return nullptr;
}

JsonView JsonObjectView::value(QLatin1String key) const
{
    if (m_qt)
        return JsonView(m_qt->value(key));
    if (!m_doc)
        return JsonView();
    for (const char c : key) {
        if (uchar(c) >= 0x80)
            return value(QString(key));
    }
    const Member *m = findLast(QByteArrayView(key.data(), key.size()));
    return m ? JsonView(m_doc, m->value, m->kind) : JsonView(m_doc, JsonDomHandle{}, 0);
}

JsonView JsonObjectView::value(const QString &key) const
{
    if (m_qt)
        return JsonView(m_qt->value(key));
    if (!m_doc)
        return JsonView();
    const QByteArray utf8 = key.toUtf8();
    const Member *m = findLast(QByteArrayView(utf8));
    return m ? JsonView(m_doc, m->value, m->kind) : JsonView(m_doc, JsonDomHandle{}, 0);
}

qsizetype JsonObjectView::size() const
{
    if (m_qt)
        return m_qt->size();
    sortMembers();
    return m_members.size();
}

QString JsonObjectView::const_iterator::key() const
{
    if (m_owner->m_qt)
        return JsonTextInterner::intern(m_qtIt.key());
    return m_owner->keyText(m_owner->m_members[m_pos]);
}

JsonView JsonObjectView::const_iterator::value() const
{
    if (m_owner->m_qt)
        return JsonView(m_qtIt.value());
    const Member &m = m_owner->m_members[m_pos];
    return JsonView(m_owner->m_doc, m.value, m.kind);
}

JsonObjectView::const_iterator JsonObjectView::constBegin() const
{
    const_iterator it;
    it.m_owner = this;
    if (m_qt)
        it.m_qtIt = m_qt->constBegin();
    else
        sortMembers();
    return it;
}

JsonObjectView::const_iterator JsonObjectView::constEnd() const
{
    const_iterator it;
    it.m_owner = this;
    if (m_qt) {
        it.m_qtIt = m_qt->constEnd();
    } else {
        sortMembers();
        it.m_pos = m_members.size();
    }
    return it;
}

QJsonObject JsonObjectView::toQJsonObject() const
{
    if (m_qt)
        return *m_qt;
    QJsonObject out;
    for (auto it = constBegin(), end = constEnd(); it != end; ++it)
        out.insert(it.key(), it.value().toQJsonValue());
    return out;
}

// ---------------------------------------------------------------------------
// JsonArrayView
// ---------------------------------------------------------------------------

qsizetype JsonArrayView::size() const noexcept
{
    if (m_qt)
        return m_qt->size();
    if (!m_doc)
        return 0;
    const size_t count = fromHandle<DomArray>(m_array).size();
    if (count < savedCountLimit)
        return qsizetype(count);
    qsizetype n = 0;
    for (auto it = constBegin(), end = constEnd(); it != end; ++it)
        ++n;
    return n;
}

bool JsonArrayView::isEmpty() const noexcept
{
    if (m_qt)
        return m_qt->isEmpty();
    if (!m_doc)
        return true;
    const DomArray array = fromHandle<DomArray>(m_array);
    return array.begin() == array.end();
}

JsonView JsonArrayView::at(qsizetype index) const
{
    if (m_qt)
        return JsonView(m_qt->at(index));
    if (!m_doc || index < 0)
        return JsonView();
    DomElement element;
    if (fromHandle<DomArray>(m_array).at(size_t(index)).get(element))
        return JsonView();
    return viewOf(m_doc, element);
}

JsonView JsonArrayView::const_iterator::domValue() const noexcept
{
    return viewOf(m_doc, *fromHandle<DomPlace>(m_place));
}

bool JsonArrayView::const_iterator::samePlace(const const_iterator &other) const noexcept
{
    return fromHandle<DomPlace>(m_place) == fromHandle<DomPlace>(other.m_place);
}

JsonArrayView::const_iterator &JsonArrayView::const_iterator::operator++() noexcept
{
    if (m_doc) {
        DomPlace place = fromHandle<DomPlace>(m_place);
        ++place;
        m_place = toHandle(place);
    } else {
        ++m_qtPos;
    }
    return *this;
}

JsonArrayView::const_iterator JsonArrayView::constBegin() const noexcept
{
    const_iterator it;
    if (m_qt) {
        it.m_qtArray = &*m_qt;
    } else if (m_doc) {
        it.m_doc = m_doc;
        it.m_place = toHandle(fromHandle<DomArray>(m_array).begin());
    } else {
        static const QJsonArray empty;
        it.m_qtArray = &empty;
    }
    return it;
}

JsonArrayView::const_iterator JsonArrayView::constEnd() const noexcept
{
    const_iterator it = constBegin();
    if (m_doc)
        it.m_place = toHandle(fromHandle<DomArray>(m_array).end());
    else
        it.m_qtPos = m_qt ? m_qt->size() : 0;
    return it;
}

QJsonArray JsonArrayView::toQJsonArray() const
{
    if (m_qt)
        return *m_qt;
    QJsonArray out;
    for (auto it = constBegin(), end = constEnd(); it != end; ++it)
        out.append((*it).toQJsonValue());
    return out;
}

// ---------------------------------------------------------------------------
// JsonParsedDocument
// ---------------------------------------------------------------------------

namespace {
// Deeper documents are left to Qt's reader, which then decides (it refuses
// nesting beyond its own limit).
constexpr size_t fastReaderMaxDepth = 512;
// A reader keeps its buffers for the next document unless they grew past this.
constexpr size_t keptCapacity = size_t(16) << 20;
} // namespace

struct JsonParsedDocument::Reader
{
    simdjson::dom::parser parser{simdjson::SIMDJSON_MAXSIZE_BYTES};
    std::unique_ptr<char[]> padded;
    size_t paddedCapacity = 0;
    // The length of text the parser's document has room for (it grows to the
    // length of the longest text parsed).
    size_t documentRoom = 0;

    Reader()
    {
        // Without room the parse below fails, and Qt's reader takes over.
        const simdjson::error_code error = parser.allocate(0, fastReaderMaxDepth);
        Q_UNUSED(error);
    }

    // The text with the padding the parser reads past its end, followed by
    // blanks up to `length` (JSON allows them after a value).
    const char *paddedCopy(const QByteArray &json, size_t length)
    {
        if (paddedCapacity < length + simdjson::SIMDJSON_PADDING) {
            paddedCapacity = length + simdjson::SIMDJSON_PADDING + length / 4;
            padded.reset(new char[paddedCapacity]);
        }
        const size_t textLength = size_t(json.size());
        std::memcpy(padded.get(), json.constData(), textLength);
        std::memset(padded.get() + textLength, ' ', length - textLength);
        std::memset(padded.get() + length, 0, simdjson::SIMDJSON_PADDING);
        return padded.get();
    }
};

namespace {

// Readers not in use, shared by all threads: a board load decodes its pages
// on several threads at once, and each reader keeps its buffers (about
// fifteen times the largest page it read) for the next page. Kept per
// thread, they stayed with every pool thread that ever decoded a page.
struct ReaderShelf
{
    std::mutex mutex;
    std::vector<std::unique_ptr<JsonParsedDocument::Reader>> readers;
};

ReaderShelf &readerShelf()
{
    static ReaderShelf shelf;
    return shelf;
}

} // namespace

void JsonParsedDocument::releaseSpareReaders()
{
    std::vector<std::unique_ptr<Reader>> spare;
    {
        ReaderShelf &shelf = readerShelf();
        const std::lock_guard lock(shelf.mutex);
        spare.swap(shelf.readers);
    }
    // Freed outside the lock.
}

int JsonParsedDocument::spareReaderCount()
{
    ReaderShelf &shelf = readerShelf();
    const std::lock_guard lock(shelf.mutex);
    return int(shelf.readers.size());
}

std::unique_ptr<JsonParsedDocument::Reader> JsonParsedDocument::takeReader()
{
    {
        ReaderShelf &shelf = readerShelf();
        const std::lock_guard lock(shelf.mutex);
        if (!shelf.readers.empty()) {
            std::unique_ptr<Reader> reader = std::move(shelf.readers.back());
            shelf.readers.pop_back();
            return reader;
        }
    }
    return std::make_unique<Reader>();
}

void JsonParsedDocument::shelve(std::unique_ptr<Reader> reader)
{
    if (reader->parser.capacity() > keptCapacity)
        return; // a very large page: do not keep its buffers
    if (reader->paddedCapacity > keptCapacity) {
        reader->padded.reset();
        reader->paddedCapacity = 0;
    }
    ReaderShelf &shelf = readerShelf();
    const std::lock_guard lock(shelf.mutex);
    shelf.readers.push_back(std::move(reader));
}

JsonParsedDocument::JsonParsedDocument(const QByteArray &json) : m_reader(takeReader())
{
    const size_t length = size_t(json.size());
    // The buffers (several MB for a page of 50 issues) grow with room to
    // spare: the next pages, mostly of about the same size, reuse them
    // instead of freeing them and allocating larger ones again. The parser
    // takes the room it is given; its document grows to the length of the
    // text parsed, so a text longer than the document has room for is parsed
    // with blanks after it, up to the room wanted.
    size_t parsedLength = length;
    if (length > m_reader->documentRoom) {
        const size_t room = std::max(length, std::min<size_t>(length + length / 2, simdjson::SIMDJSON_MAXSIZE_BYTES));
        // Without room, the parse below asks for exactly what it needs.
        bool roomy = m_reader->parser.capacity() >= room;
        if (!roomy)
            roomy = m_reader->parser.allocate(room, fastReaderMaxDepth) == simdjson::SUCCESS;
        if (roomy)
            parsedLength = room;
    }
    const char *input = json.constData();
    if (parsedLength != length || size_t(json.capacity()) < length + simdjson::SIMDJSON_PADDING)
        input = m_reader->paddedCopy(json, parsedLength);
    thread_local std::uint64_t serial = 0;
    m_dom.serial = ++serial;
    simdjson::dom::element root;
    const simdjson::error_code error = m_reader->parser.parse(input, parsedLength, false).get(root);
    if (!error) {
        m_reader->documentRoom = std::max(m_reader->documentRoom, parsedLength);
        m_root = toHandle(root);
        m_rootKind = domKind(root);
        return;
    }
    // Text the fast reader refuses: Qt's reader reads it, or says why it is
    // not JSON.
    shelve(std::move(m_reader));
    m_qt = JsonDocumentIO::parse(json);
}

JsonParsedDocument::~JsonParsedDocument()
{
    if (!m_reader)
        return;
    AnyCodableValue::forgetSharedValues(m_dom.serial);
    JsonSharing::forget(m_dom.serial);
    shelve(std::move(m_reader));
}

JsonView JsonParsedDocument::root() const
{
    if (m_qt)
        return JsonView(*m_qt);
    return JsonView(&m_dom, m_root, m_rootKind);
}
