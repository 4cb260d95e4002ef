#include "model/JsonView.h"

#include "model/AnyCodableValue.h"
#include "model/JsonCodec.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

// ---------------------------------------------------------------------------
// The tape
// ---------------------------------------------------------------------------
//
// Each word holds a type tag in its top byte and a 56-bit payload:
//   '{' '[': low 32 bits of the payload: the index just after the matching
//            '}' or ']'; the members or elements follow the opening word
//   '"'    : offset into the string buffer (a 32-bit length, the bytes, a NUL)
//   'l' 'u' 'd': the int64, uint64 or double bits are the next word
//   'n' 't' 'f': null, true, false

namespace {

constexpr std::uint64_t payloadMask = 0x00FFFFFFFFFFFFFFull;

inline char tagAt(const JsonTape *tape, std::uint32_t index) noexcept
{
    return char(tape->words[index] >> 56);
}

inline std::uint64_t payloadAt(const JsonTape *tape, std::uint32_t index) noexcept
{
    return tape->words[index] & payloadMask;
}

// The index of the value after the one at `index`.
inline std::uint32_t after(const JsonTape *tape, std::uint32_t index) noexcept
{
    switch (tagAt(tape, index)) {
    case '{':
    case '[':
        return std::uint32_t(payloadAt(tape, index));
    case 'l':
    case 'u':
    case 'd':
        return index + 2;
    default:
        return index + 1;
    }
}

inline QByteArrayView stringAt(const JsonTape *tape, std::uint32_t index) noexcept
{
    const std::uint8_t *p = tape->strings + payloadAt(tape, index);
    std::uint32_t length;
    std::memcpy(&length, p, sizeof length);
    return QByteArrayView(reinterpret_cast<const char *>(p + sizeof length), qsizetype(length));
}

template<class T>
inline T nextWord(const JsonTape *tape, std::uint32_t index) noexcept
{
    T value;
    std::memcpy(&value, &tape->words[index + 1], sizeof value);
    return value;
}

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

QJsonValue toQt(const JsonTape *tape, std::uint32_t index);

} // namespace

// ---------------------------------------------------------------------------
// JsonView
// ---------------------------------------------------------------------------

QJsonValue::Type JsonView::type() const noexcept
{
    if (!m_tape)
        return m_qt ? m_qt->type() : QJsonValue::Undefined;
    if (m_index == 0)
        return QJsonValue::Undefined;
    switch (tag()) {
    case 'n':
        return QJsonValue::Null;
    case 't':
    case 'f':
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
    if (!m_tape)
        return m_qt ? m_qt->toBool(defaultValue) : defaultValue;
    if (m_index == 0)
        return defaultValue;
    const char t = tag();
    return t == 't' ? true : t == 'f' ? false : defaultValue;
}

double JsonView::toDouble(double defaultValue) const noexcept
{
    if (!m_tape)
        return m_qt ? m_qt->toDouble(defaultValue) : defaultValue;
    if (m_index == 0)
        return defaultValue;
    switch (tag()) {
    case 'l':
        return double(nextWord<std::int64_t>(m_tape, m_index));
    case 'u':
        return double(nextWord<std::uint64_t>(m_tape, m_index));
    case 'd': {
        const double d = nextWord<double>(m_tape, m_index);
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
    if (!m_tape)
        return m_qt ? jsonInteger(*m_qt) : std::nullopt;
    if (m_index == 0)
        return std::nullopt;
    switch (tag()) {
    case 'l':
        return qint64(nextWord<std::int64_t>(m_tape, m_index));
    case 'd':
        return wholeValue(nextWord<double>(m_tape, m_index));
    default:
        return std::nullopt; // 'u' is 2^63 or more
    }
}

QString JsonView::toString() const
{
    if (!m_tape)
        return m_qt && m_qt->isString() ? JsonTextInterner::intern(m_qt->toString()) : QString();
    if (m_index == 0 || tag() != '"')
        return QString();
    return JsonTextInterner::internUtf8(stringAt(m_tape, m_index));
}

JsonObjectView JsonView::toObject() const
{
    if (!m_tape)
        return m_qt && m_qt->isObject() ? JsonObjectView(m_qt->toObject()) : JsonObjectView();
    if (m_index == 0 || tag() != '{')
        return JsonObjectView();
    return JsonObjectView(m_tape, m_index);
}

JsonArrayView JsonView::toArray() const
{
    if (!m_tape)
        return m_qt && m_qt->isArray() ? JsonArrayView(m_qt->toArray()) : JsonArrayView();
    if (m_index == 0 || tag() != '[')
        return JsonArrayView();
    return JsonArrayView(m_tape, m_index);
}

QJsonValue JsonView::toQJsonValue() const
{
    if (!m_tape)
        return m_qt ? *m_qt : QJsonValue(QJsonValue::Undefined);
    if (m_index == 0)
        return QJsonValue(QJsonValue::Undefined);
    return toQt(m_tape, m_index);
}

size_t JsonView::contentHash(std::uint32_t maxEntries) const noexcept
{
    if (!m_tape || m_index == 0)
        return 0;
    size_t h = 0x9E3779B97F4A7C15ull;
    const auto mix = [&h](std::uint64_t x) { h = (h ^ x) * 0x100000001B3ull; };
    const std::uint32_t size = after(m_tape, m_index) - m_index;
    mix(size);
    const std::uint32_t end = m_index + std::min(size, maxEntries);
    for (std::uint32_t i = m_index; i < end;) {
        const char t = tagAt(m_tape, i);
        mix(std::uint64_t(uchar(t)));
        switch (t) {
        case '"': {
            // A text by its length and its first and last eight bytes:
            // values that hash alike are compared whole anyway, and this
            // costs the same for a long URL as for an id.
            mix(textSample(stringAt(m_tape, i)));
            ++i;
            break;
        }
        case 'l':
        case 'u':
        case 'd':
            mix(m_tape->words[i + 1]);
            i += 2;
            break;
        default: // brackets (their payloads are places), null, true, false
            ++i;
            break;
        }
    }
    return h ^ (h >> 32);
}

bool JsonView::sameContent(const JsonView &other) const noexcept
{
    if (!m_tape || !other.m_tape || m_index == 0 || other.m_index == 0)
        return false;
    const std::uint32_t end = after(m_tape, m_index);
    if (end - m_index != after(other.m_tape, other.m_index) - other.m_index)
        return false;
    for (std::uint32_t i = m_index, j = other.m_index; i < end;) {
        const char t = tagAt(m_tape, i);
        if (t != tagAt(other.m_tape, j))
            return false;
        switch (t) {
        case '"':
            if (!sameBytes(stringAt(m_tape, i), stringAt(other.m_tape, j)))
                return false;
            ++i, ++j;
            break;
        case 'l':
        case 'u':
        case 'd':
            if (m_tape->words[i + 1] != other.m_tape->words[j + 1])
                return false;
            i += 2, j += 2;
            break;
        default:
            ++i, ++j;
            break;
        }
    }
    return true;
}

namespace {

QJsonValue toQt(const JsonTape *tape, std::uint32_t index)
{
    const JsonView view(tape, index);
    switch (tagAt(tape, index)) {
    case 'n':
        return QJsonValue(QJsonValue::Null);
    case 't':
        return true;
    case 'f':
        return false;
    case 'l':
    case 'u':
    case 'd':
        if (const auto n = view.integer())
            return QJsonValue(*n);
        return view.toDouble();
    case '"':
        return view.toString();
    case '[':
        return view.toArray().toQJsonArray();
    case '{':
        return view.toObject().toQJsonObject();
    default:
        return QJsonValue(QJsonValue::Undefined);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// JsonObjectView
// ---------------------------------------------------------------------------

JsonObjectView::JsonObjectView(const JsonTape *tape, std::uint32_t index) : m_tape(tape)
{
    const std::uint32_t end = std::uint32_t(payloadAt(tape, index)) - 1; // the '}'
    const std::uint32_t count = std::uint32_t(payloadAt(tape, index) >> 32) & 0xFFFFFFu;
    if (count < 0xFFFFFFu)
        m_members.reserve(count);
    for (std::uint32_t i = index + 1; i < end;) {
        const std::uint32_t value = i + 1;
        m_members.append(Member{i, value});
        i = after(tape, value);
    }
}

QByteArrayView JsonObjectView::keyBytes(const Member &m) const noexcept
{
    return stringAt(m_tape, m.key);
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
    if (!m_tape)
        return JsonView();
    for (const char c : key) {
        if (uchar(c) >= 0x80)
            return value(QString(key));
    }
    const Member *m = findLast(QByteArrayView(key.data(), key.size()));
    return m ? JsonView(m_tape, m->value) : JsonView(m_tape, 0);
}

JsonView JsonObjectView::value(const QString &key) const
{
    if (m_qt)
        return JsonView(m_qt->value(key));
    if (!m_tape)
        return JsonView();
    const QByteArray utf8 = key.toUtf8();
    const Member *m = findLast(QByteArrayView(utf8));
    return m ? JsonView(m_tape, m->value) : JsonView(m_tape, 0);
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
    return JsonView(m_owner->m_tape, m_owner->m_members[m_pos].value);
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
    if (!m_tape)
        return 0;
    const std::uint32_t count = std::uint32_t(payloadAt(m_tape, m_index) >> 32) & 0xFFFFFFu;
    if (count < 0xFFFFFFu)
        return count;
    qsizetype n = 0;
    for (auto it = constBegin(), end = constEnd(); it != end; ++it)
        ++n;
    return n;
}

bool JsonArrayView::isEmpty() const noexcept
{
    if (m_qt)
        return m_qt->isEmpty();
    if (!m_tape)
        return true;
    return std::uint32_t(payloadAt(m_tape, m_index)) == m_index + 2;
}

JsonView JsonArrayView::at(qsizetype index) const
{
    if (m_qt)
        return JsonView(m_qt->at(index));
    if (!m_tape || index < 0)
        return JsonView();
    qsizetype i = 0;
    for (auto it = constBegin(), end = constEnd(); it != end; ++it, ++i) {
        if (i == index)
            return *it;
    }
    return JsonView();
}

JsonArrayView::const_iterator &JsonArrayView::const_iterator::operator++() noexcept
{
    if (m_tape)
        m_pos = after(m_tape, m_pos);
    else
        ++m_qtPos;
    return *this;
}

JsonArrayView::const_iterator JsonArrayView::constBegin() const noexcept
{
    const_iterator it;
    if (m_qt) {
        it.m_qtArray = &*m_qt;
    } else if (m_tape) {
        it.m_tape = m_tape;
        it.m_pos = m_index + 1;
    } else {
        it.m_tape = nullptr;
        static const QJsonArray empty;
        it.m_qtArray = &empty;
    }
    return it;
}

JsonArrayView::const_iterator JsonArrayView::constEnd() const noexcept
{
    const_iterator it = constBegin();
    if (m_qt || !m_tape)
        it.m_qtPos = m_qt ? m_qt->size() : 0;
    else
        it.m_pos = std::uint32_t(payloadAt(m_tape, m_index)) - 1; // the ']'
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

    Reader()
    {
        // Without room the parse below fails, and Qt's reader takes over.
        const simdjson::error_code error = parser.allocate(0, fastReaderMaxDepth);
        Q_UNUSED(error);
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
    const char *input = json.constData();
    if (size_t(json.capacity()) < length + simdjson::SIMDJSON_PADDING) {
        if (m_reader->paddedCapacity < length + simdjson::SIMDJSON_PADDING) {
            m_reader->paddedCapacity = length + simdjson::SIMDJSON_PADDING + length / 4;
            m_reader->padded.reset(new char[m_reader->paddedCapacity]);
        }
        std::memcpy(m_reader->padded.get(), json.constData(), length);
        std::memset(m_reader->padded.get() + length, 0, simdjson::SIMDJSON_PADDING);
        input = m_reader->padded.get();
    }
    // The buffers (several MB for a page of 50 issues) grow with room to
    // spare: the next pages, mostly of about the same size, reuse them
    // instead of freeing them and allocating larger ones again.
    if (m_reader->parser.capacity() < length || m_reader->parser.doc.capacity() < length) {
        const size_t capacity = std::max(length, std::min<size_t>(length + length / 2, simdjson::SIMDJSON_MAXSIZE_BYTES));
        // Without room, the parse below asks for exactly what it needs.
        simdjson::error_code error = m_reader->parser.allocate(capacity, fastReaderMaxDepth);
        if (!error)
            error = m_reader->parser.doc.allocate(capacity);
        Q_UNUSED(error);
    }
    thread_local std::uint64_t serial = 0;
    m_tape.serial = ++serial;
    simdjson::dom::element root;
    const simdjson::error_code error = m_reader->parser.parse(input, length, false).get(root);
    if (!error) {
        m_tape.words = m_reader->parser.doc.tape.get();
        m_tape.strings = m_reader->parser.doc.string_buf.get();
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
    AnyCodableValue::forgetSharedValues(m_tape.serial);
    JsonSharing::forget(m_tape.serial);
    shelve(std::move(m_reader));
}

JsonView JsonParsedDocument::root() const
{
    if (m_qt)
        return JsonView(*m_qt);
    return JsonView(&m_tape, 1);
}
