#pragma once

// Read-only views of one parsed JSON value, as the decoders read them.
//
// A view reads either a document parsed by the fast reader (JsonParsedDocument,
// which walks the parser's flat tape of values in place) or a QJsonValue (when a
// caller hands one over, or when the fast reader refused the text and Qt's
// parser read it instead). Both answer exactly as QJsonValue would for the same
// text:
//   * a number that is whole and within qint64 reads as that integer, any
//     other as a double (3, 3.0, 1e3 and -0 are all the integer),
//   * an object's members iterate in key order (code point order), and a key
//     written twice means its last value,
//   * a missing member reads as an undefined value.
// Text is converted from the document's UTF-8 once per distinct string and
// shared through the current JsonTextInterner.
//
// Views are cheap to copy but borrow the document: they must not outlive the
// decodeJson() call that made them. A view converts to a QJsonValue when a
// caller needs one (kept members, codecs written against QJsonValue).

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <QVarLengthArray>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

// The parsed tape of the fast reader: 64-bit words (a type tag in the top
// byte) and the unescaped strings they point into.
struct JsonTape
{
    const std::uint64_t *words = nullptr;
    const std::uint8_t *strings = nullptr;
    std::uint64_t serial = 0; // tells the documents parsed on a thread apart
};

class JsonObjectView;
class JsonArrayView;

class JsonView
{
public:
    JsonView() = default; // undefined
    JsonView(const QJsonValue &value) : m_qt(value) {}
    JsonView(const JsonTape *tape, std::uint32_t index) noexcept : m_tape(tape), m_index(index) {}

    operator QJsonValue() const { return toQJsonValue(); }

    QJsonValue::Type type() const noexcept;
    bool isUndefined() const noexcept { return m_tape ? m_index == 0 : (!m_qt || m_qt->isUndefined()); }
    bool isNull() const noexcept { return m_tape ? (m_index != 0 && tag() == 'n') : (m_qt && m_qt->isNull()); }
    bool isBool() const noexcept { return type() == QJsonValue::Bool; }
    bool isDouble() const noexcept { return type() == QJsonValue::Double; }
    bool isString() const noexcept { return m_tape ? (m_index != 0 && tag() == '"') : (m_qt && m_qt->isString()); }
    bool isArray() const noexcept { return m_tape ? (m_index != 0 && tag() == '[') : (m_qt && m_qt->isArray()); }
    bool isObject() const noexcept { return m_tape ? (m_index != 0 && tag() == '{') : (m_qt && m_qt->isObject()); }

    bool toBool(bool defaultValue = false) const noexcept;
    double toDouble(double defaultValue = 0) const noexcept;
    // The value of a number that is whole and fits qint64; absent otherwise.
    std::optional<qint64> integer() const noexcept;
    // The text of a string (shared through the current interner); empty otherwise.
    QString toString() const;
    JsonObjectView toObject() const;
    JsonArrayView toArray() const;
    QJsonValue toQJsonValue() const;
    // Values of a parsed tape (0 and false otherwise): the document's serial,
    // a hash of the value's content, and whether two values hold the same
    // content (whatever their place in the document). The hash reads the
    // value's size and at most its first `maxEntries` entries of the tape
    // (an entry: a bracket, a key, a text, a number, a literal).
    std::uint64_t documentSerial() const noexcept { return m_tape ? m_tape->serial : 0; }
    size_t contentHash(std::uint32_t maxEntries = std::numeric_limits<std::uint32_t>::max()) const noexcept;
    bool sameContent(const JsonView &other) const noexcept;
    // The QJsonValue this view reads, when it reads one (not a parsed tape).
    const QJsonValue *qtValue() const noexcept { return m_tape ? nullptr : (m_qt ? &*m_qt : nullptr); }

private:
    friend class JsonObjectView;
    friend class JsonArrayView;
    char tag() const noexcept { return char(m_tape->words[m_index] >> 56); }

    const JsonTape *m_tape = nullptr;
    std::uint32_t m_index = 0; // 0: undefined (the tape's root word)
    std::optional<QJsonValue> m_qt;
};

class JsonObjectView
{
    struct Member
    {
        std::uint32_t key;   // tape index of the key string
        std::uint32_t value; // tape index of the value
    };

public:
    JsonObjectView() = default; // empty
    JsonObjectView(const QJsonObject &object) : m_qt(object) {}
    JsonObjectView(const JsonTape *tape, std::uint32_t index);

    // The member under `key` (its last occurrence); undefined when missing.
    JsonView value(QLatin1String key) const;
    JsonView value(const QString &key) const;
    bool contains(QLatin1String key) const { return !value(key).isUndefined(); }
    bool isEmpty() const noexcept { return m_qt ? m_qt->isEmpty() : m_members.isEmpty(); }
    qsizetype size() const;

    // Members in key order, each key once.
    class const_iterator
    {
    public:
        QString key() const;
        JsonView value() const;
        JsonView operator*() const { return value(); }
        const_iterator &operator++()
        {
            if (m_owner->m_qt)
                ++m_qtIt;
            else
                ++m_pos;
            return *this;
        }
        bool operator==(const const_iterator &other) const
        {
            return m_owner->m_qt ? m_qtIt == other.m_qtIt : m_pos == other.m_pos;
        }
        bool operator!=(const const_iterator &other) const { return !(*this == other); }

    private:
        friend class JsonObjectView;
        const JsonObjectView *m_owner = nullptr;
        qsizetype m_pos = 0;
        QJsonObject::const_iterator m_qtIt;
    };
    const_iterator constBegin() const;
    const_iterator constEnd() const;
    const_iterator begin() const { return constBegin(); }
    const_iterator end() const { return constEnd(); }

    // Every member in the order written, repeated keys included (the later
    // one is meant), or in key order once the object was iterated or searched
    // in key order: f(key, value). Cheaper than iterating in key order.
    template<class F>
    void forEachWritten(F &&f) const
    {
        if (m_qt) {
            for (auto it = m_qt->constBegin(), end = m_qt->constEnd(); it != end; ++it)
                f(it.key(), JsonView(it.value()));
            return;
        }
        for (const Member &m : m_members)
            f(keyText(m), JsonView(m_tape, m.value));
    }
    // The same, with the key's UTF-8 bytes unconverted (tape) or its text
    // (QJsonValue); `f(keyBytes, keyText, value)` gets one of them, the other empty.
    template<class F>
    void forEachWrittenRaw(F &&f) const
    {
        if (m_qt) {
            for (auto it = m_qt->constBegin(), end = m_qt->constEnd(); it != end; ++it)
                f(QByteArrayView(), it.key(), JsonView(it.value()));
            return;
        }
        for (const Member &m : m_members)
            f(keyBytes(m), QString(), JsonView(m_tape, m.value));
    }
    // The text of a key given as UTF-8 bytes of this view's document.
    static QString keyText(QByteArrayView utf8);

    QJsonObject toQJsonObject() const;

private:
    QByteArrayView keyBytes(const Member &m) const noexcept;
    QString keyText(const Member &m) const;
    void sortMembers() const;
    const Member *findLast(QByteArrayView key) const;

    const JsonTape *m_tape = nullptr;
    mutable QVarLengthArray<Member, 24> m_members;
    mutable bool m_sorted = false;
    std::optional<QJsonObject> m_qt;
};

class JsonArrayView
{
public:
    JsonArrayView() = default; // empty
    JsonArrayView(const QJsonArray &array) : m_qt(array) {}
    JsonArrayView(const JsonTape *tape, std::uint32_t index) noexcept : m_tape(tape), m_index(index) {}

    qsizetype size() const noexcept;
    bool isEmpty() const noexcept;
    JsonView at(qsizetype index) const;

    class const_iterator
    {
    public:
        JsonView operator*() const
        {
            return m_tape ? JsonView(m_tape, m_pos) : JsonView(m_qtArray->at(m_qtPos));
        }
        const_iterator &operator++() noexcept;
        bool operator==(const const_iterator &other) const noexcept
        {
            return m_tape ? m_pos == other.m_pos : m_qtPos == other.m_qtPos;
        }
        bool operator!=(const const_iterator &other) const noexcept { return !(*this == other); }

    private:
        friend class JsonArrayView;
        const JsonTape *m_tape = nullptr;
        std::uint32_t m_pos = 0;
        const QJsonArray *m_qtArray = nullptr;
        qsizetype m_qtPos = 0;
    };
    const_iterator constBegin() const noexcept;
    const_iterator constEnd() const noexcept;
    const_iterator begin() const noexcept { return constBegin(); }
    const_iterator end() const noexcept { return constEnd(); }

    QJsonArray toQJsonArray() const;

private:
    const JsonTape *m_tape = nullptr;
    std::uint32_t m_index = 0; // the '[' word
    std::optional<QJsonArray> m_qt;
};

// One JSON text parsed for decoding: by the fast reader when it accepts the
// text, else by Qt's reader (JsonDocumentIO::parse), which also gives the
// error for text that is not JSON. Each document has a fast reader of its own
// while it lives, taken from the readers other documents left, with the
// buffers they grew.
class JsonParsedDocument
{
public:
    explicit JsonParsedDocument(const QByteArray &json);
    ~JsonParsedDocument();
    JsonParsedDocument(const JsonParsedDocument &) = delete;
    JsonParsedDocument &operator=(const JsonParsedDocument &) = delete;

    JsonView root() const;

    // Frees the readers no document uses, with their buffers: for the quiet
    // moment after a burst of decoding, such as a board load. Any thread.
    static void releaseSpareReaders();
    static int spareReaderCount();

    struct Reader;

private:
    static std::unique_ptr<Reader> takeReader();
    static void shelve(std::unique_ptr<Reader> reader);

    std::unique_ptr<Reader> m_reader;
    JsonTape m_tape;
    std::optional<QJsonValue> m_qt;
};
