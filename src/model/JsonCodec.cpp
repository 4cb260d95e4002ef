/*
 * Supplies the non-template half of the JSON layer: error texts, text comparison, string sharing,
 * and whole-document reading and writing through Qt. The JsonErrors helpers turn a chain of
 * CodingPath frames into text at the moment they throw, so a successful decode builds no path
 * strings. String sharing depends on per-thread state: a JsonTextInterner object installs a table
 * when constructed, the static intern functions look it up, and the destructor empties it for
 * reuse or frees it. Without an installed table those functions simply return unshared text.
 */
#include "model/JsonCodec.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QHashFunctions>
#include <QSet>
#include <QVarLengthArray>

#include <cstring>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

DecodingError::DecodingError(Kind kind, QString codingPath, QString description)
    : m_kind(kind), m_codingPath(std::move(codingPath)), m_description(std::move(description))
{
    // Reads the member, because the codingPath parameter has already been moved from.
    const QString where = m_codingPath.isEmpty() ? QStringLiteral("the top-level value") : m_codingPath;
    // The three-argument arg() substitutes in one pass, so a "%1" inside a path or description
    // stays literal. The UTF-8 bytes are kept as a member because what() returns a pointer into
    // them.
    m_what = QStringLiteral("%1 at %2: %3").arg(kindName(m_kind), where, m_description).toUtf8();
}

QString DecodingError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::KeyNotFound:
        return QStringLiteral("Key not found");
    case Kind::ValueNotFound:
        return QStringLiteral("Value not found");
    case Kind::TypeMismatch:
        return QStringLiteral("Type mismatch");
    case Kind::DataCorrupted:
        return QStringLiteral("Data corrupted");
    }
    return QString();
}

EncodingError::EncodingError(QString codingPath, QString description)
    : m_codingPath(std::move(codingPath)), m_description(std::move(description))
{
    const QString where = m_codingPath.isEmpty() ? QStringLiteral("the top-level value") : m_codingPath;
    m_what = QStringLiteral("Invalid value at %1: %2").arg(where, m_description).toUtf8();
}

QString CodingPath::toString() const
{
    // Collect the frames root-first.
    QVarLengthArray<const CodingPath *, 16> frames;
    // Walks from the innermost frame outwards. Frames hold plain pointers to their parents, so the
    // whole chain must still be alive here.
    for (const CodingPath *p = this; p && p->m_kind != Kind::Root; p = p->m_parent)
        frames.append(p);
    QString out;
    // Frames were gathered innermost first, hence the reverse loop: "issues", index 3, "fields"
    // comes out as "issues[3].fields".
    for (qsizetype i = frames.size() - 1; i >= 0; --i) {
        const CodingPath *f = frames[i];
        switch (f->m_kind) {
        case Kind::Root:
            break;
        case Kind::Latin1Key:
            if (!out.isEmpty())
                out += QLatin1Char('.');
            out += f->m_latin1;
            break;
        case Kind::TextKey:
            if (!out.isEmpty())
                out += QLatin1Char('.');
            out += *f->m_text;
            break;
        case Kind::Index:
            // An index attaches without a dot, even at the start, so a top-level array gives
            // "[0].name".
            out += QLatin1Char('[') + QString::number(f->m_index) + QLatin1Char(']');
            break;
        }
    }
    return out;
}

namespace JsonErrors {

QString describe(const JsonView &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        if (const auto n = value.integer())
            return QString::number(*n);
        // 17 significant digits identify a double exactly, at the price of texts such as
        // 0.10000000000000001 for 0.1.
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("a dictionary");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Names just the type, where describe() also gives the value of Booleans and numbers.
static QString kindOf(const JsonView &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("a Bool");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("a dictionary");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

void typeMismatch(const JsonView &found, const char *expected, const CodingPath &path)
{
    // An undefined value is reported the same way as null.
    if (found.isNull() || found.isUndefined()) {
        throw DecodingError(DecodingError::Kind::ValueNotFound, path.toString(),
                            QStringLiteral("Expected %1 value but found null instead.")
                                .arg(QLatin1String(expected)));
    }
    throw DecodingError(DecodingError::Kind::TypeMismatch, path.toString(),
                        QStringLiteral("Expected to decode %1 but found %2 instead.")
                            .arg(QLatin1String(expected), kindOf(found)));
}

void keyNotFound(const CodingPath &path)
{
    const QString p = path.toString();
    const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
    // The missing key is the last path component: "issues[3].fields.priority" yields "priority",
    // and a path without a dot is used whole.
    const QString key = dot < 0 ? p : p.mid(dot + 1);
    throw DecodingError(DecodingError::Kind::KeyNotFound, p,
                        QStringLiteral("No value associated with key \"%1\".").arg(key));
}

void dataCorrupted(const CodingPath &path, const QString &description)
{
    throw DecodingError(DecodingError::Kind::DataCorrupted, path.toString(), description);
}

void invalidValue(const CodingPath &path, const QString &description)
{
    throw EncodingError(path.toString(), description);
}

} // namespace JsonErrors

// ---------------------------------------------------------------------------
// Text and numbers
// ---------------------------------------------------------------------------

namespace {
// Every code point below U+0300 is stable under NFC and composes with
// nothing before it, so text made only of such code units is already NFC.
bool mayNeedNormalization(const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = p + text.size();
    for (; p != end; ++p) {
        // True means only that normalising might change the text. Surrogates also lie above this
        // limit, so characters outside the BMP take the slow path too.
        if (*p >= 0x300)
            return true;
    }
    return false;
}
} // namespace

bool textEquals(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // When NFC would change neither text, the raw inequality above is final.
    if (!mayNeedNormalization(a) && !mayNeedNormalization(b))
        return false;
    // One text over the limit is enough to get here: U+00E9 against "e" plus U+0301 differs raw,
    // but both normalise to U+00E9.
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

size_t textHash(const QString &text, size_t seed)
{
    // Such text equals its own NFC form, so both branches give equal hashes for texts that
    // textEquals() accepts. Changing one of the two functions means checking the other.
    if (!mayNeedNormalization(text))
        return qHash(text, seed);
    return qHash(text.normalized(QString::NormalizationForm_C), seed);
}

std::optional<qint64> jsonInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() is exact for numbers stored as integers and accepts a
    // double only when it is whole and in range; two defaults tell a real
    // result from the fallback.
    const qint64 first = value.toInteger(0);
    if (first != 0)
        return first;
    // Here the value is either a real zero or not an integer. With default 1, a stored 0 still
    // gives 0, while 3.5 gives 1 and ends up absent.
    if (value.toInteger(1) == 0)
        return qint64(0);
    return std::nullopt;
}

QString TextOrIntegerCodec::decode(const JsonView &value, const CodingPath &path)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        if (const auto n = value.integer())
            return QString::number(*n);
        // Does not return, so a fractional number never reaches the type mismatch below.
        JsonErrors::dataCorrupted(path, QStringLiteral("Parsed JSON number <%1> is not a whole number.")
                                            .arg(JsonErrors::describe(value)));
    }
    JsonErrors::typeMismatch(value, "String", path);
}

// Two independent stores: intern() uses the set, internUtf8() the slots. A text arriving by both
// routes is held once in each.
struct JsonTextInterner::Table
{
    QSet<QString> texts;

    // Texts by their UTF-8 bytes (which live as long as the decode): open
    // addressing, a power-of-two number of entries, at most half of them used.
    struct Slot
    {
        // Kept so that grow() can place the slot again without rereading its bytes, and so that
        // most unequal texts are rejected without a memcmp.
        size_t hash = 0;
        // Borrowed, not owned: the bytes must stay valid until the table is cleared.
        const char *bytes = nullptr;
        qsizetype size = -1; // -1: empty slot
        QString text;
    };
    std::vector<Slot> entries;
    qsizetype used = 0;

    QString internUtf8(QByteArrayView utf8);
    void grow();
    // Forgets every text, keeping the room for the next decode.
    void clear();
};

void JsonTextInterner::Table::clear()
{
    texts.clear();
    if (used > 0) {
        for (Slot &slot : entries) {
            // Drops the text and the borrowed pointer, while the vector keeps its size.
            if (slot.size >= 0)
                slot = Slot();
        }
    }
    used = 0;
}

void JsonTextInterner::Table::grow()
{
    std::vector<Slot> old = std::move(entries);
    // Starting at 1024 and doubling keeps the size a power of two, which the hash mask relies on.
    entries.assign(old.empty() ? 1024 : old.size() * 2, Slot());
    const size_t mask = entries.size() - 1;
    for (Slot &slot : old) {
        if (slot.size < 0)
            continue;
        size_t i = slot.hash & mask;
        // Old slots hold distinct texts, so finding a free place needs no comparison.
        while (entries[i].size >= 0)
            i = (i + 1) & mask;
        entries[i] = std::move(slot);
    }
}

QString JsonTextInterner::Table::internUtf8(QByteArrayView utf8)
{
    // Growing comes before probing, since it moves the slots. With 1024 slots, a call made when
    // 512 are used doubles the table. The free half guarantees that the probe below meets an empty
    // slot and ends.
    if (2 * (used + 1) > qsizetype(entries.size()))
        grow();
    const size_t hash = hashOf(utf8);
    const size_t mask = entries.size() - 1;
    size_t i = hash & mask;
    for (;;) {
        Slot &slot = entries[i];
        // Slots are never removed singly, so an empty one proves the text is absent, and it is
        // also the place to insert it.
        if (slot.size < 0)
            break;
        if (slot.hash == hash && slot.size == utf8.size()
            && std::memcmp(slot.bytes, utf8.data(), size_t(utf8.size())) == 0)
            return slot.text;
        i = (i + 1) & mask;
    }
    Slot &slot = entries[i];
    slot.hash = hash;
    slot.bytes = utf8.data();
    slot.size = utf8.size();
    slot.text = QString::fromUtf8(utf8);
    ++used;
    return slot.text;
}

namespace {
// Does not own the table; null whenever no interner is active on this thread.
thread_local JsonTextInterner::Table *currentTextTable = nullptr;
// The table of the thread's last decode, emptied: the next decode on the
// thread starts with its room instead of growing a new table step by step.
thread_local std::unique_ptr<JsonTextInterner::Table> spareTextTable;
// A table larger than this (in slots, about 48 bytes each) is not kept.
constexpr size_t keptTextSlots = 16384;
}

JsonTextInterner::JsonTextInterner()
{
    // An interner created while another is active leaves m_table null: it uses the outer table,
    // and its destructor does nothing.
    if (!currentTextTable) {
        m_table = spareTextTable ? spareTextTable.release() : new Table;
        currentTextTable = m_table;
    }
}

JsonTextInterner::~JsonTextInterner()
{
    if (m_table) {
        currentTextTable = nullptr;
        // Sizes are powers of two, so a table of 16384 slots is kept and one of 32768 is freed.
        if (m_table->entries.size() <= keptTextSlots) {
            // Must happen before the table is stored, because its slots point into the bytes of
            // the decode now ending.
            m_table->clear();
            spareTextTable.reset(m_table);
        } else {
            delete m_table;
        }
    }
}

QString JsonTextInterner::intern(QString text)
{
    Table *table = currentTextTable;
    if (!table || text.isEmpty())
        return text;
    // Matches exact code units, so canonically equivalent spellings keep their separate forms.
    const auto it = table->texts.constFind(text);
    if (it != table->texts.constEnd())
        return *it;
    table->texts.insert(text);
    return text;
}

QString JsonTextInterner::internUtf8(QByteArrayView utf8)
{
    Table *table = currentTextTable;
    if (!table || utf8.isEmpty()) // empty text costs nothing to convert
        return QString::fromUtf8(utf8);
    return table->internUtf8(utf8);
}

// ---------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------

namespace JsonDocumentIO {

QJsonValue parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error == QJsonParseError::NoError) {
        if (document.isArray())
            return document.array();
        return document.object();
    }
    // A bare top-level scalar is valid JSON that QJsonDocument refuses: read
    // it as the only element of an array.
    qsizetype first = 0;
    while (first < json.size() && (json[first] == ' ' || json[first] == '\t' || json[first] == '\n' || json[first] == '\r'))
        ++first;
    // Text that opens an object or array was already refused for a real error, so it is not
    // retried. Empty or blank input is stopped here too, as there is no scalar to wrap.
    if (first < json.size() && json[first] != '{' && json[first] != '[') {
        QJsonParseError wrappedError;
        const QJsonDocument wrapped =
            QJsonDocument::fromJson(QByteArray("[") + json + QByteArray("]"), &wrappedError);
        // The size check rejects input such as "1,2", which becomes the valid array [1,2] once
        // wrapped.
        if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
            return wrapped.array().at(0);
    }
    // Reports the first parse's error, whose offset refers to the caller's text and not to the
    // wrapped copy.
    throw DecodingError(DecodingError::Kind::DataCorrupted, QString(),
                        QStringLiteral("The given data was not valid JSON (%1 at offset %2).")
                            .arg(error.errorString())
                            .arg(error.offset));
}

QByteArray write(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    QJsonArray wrapper;
    wrapper.append(value);
    const QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    // Strips the two brackets: the string a is written as ["a"], five bytes, and mid(1, 3) leaves
    // "a" with its quotes. This relies on the compact format adding no spaces or newline.
    return text.mid(1, text.size() - 2);
}

} // namespace JsonDocumentIO
