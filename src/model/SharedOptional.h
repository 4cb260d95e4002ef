#pragma once

#include "model/JsonView.h"

#include <QAtomicInt>

#include <cstdint>
#include <limits>

#include <optional>
#include <stdexcept>
#include <utility>

// An optional value kept out of line: one pointer when absent or present,
// with std::optional's interface (has_value, *, ->, value_or, reset,
// emplace, comparison with std::nullopt), so that a record with many optional
// members that are mostly absent stays small.
//
// The value is implicitly shared: copying is a reference-count increment,
// and changing it through a non-const accessor first copies a value that is
// shared. Decoding (through a record's jsonFields() or JsonSharing::decode)
// shares one value between the equal JSON values of one document: the same
// user, status or project across the issues of a page is held once.
//
// Converts to and from std::optional<T>; equality compares the values (two
// absent values are equal).
template<class T>
class SharedOptional
{
    struct Box
    {
        template<class... Args>
        explicit Box(Args &&...args) : value(std::forward<Args>(args)...)
        {
        }
        QAtomicInt ref{1};
        T value;
    };

public:
    using value_type = T;

    SharedOptional() noexcept = default;
    SharedOptional(std::nullopt_t) noexcept {}
    SharedOptional(const T &value) : m_box(new Box(value)) {}
    SharedOptional(T &&value) : m_box(new Box(std::move(value))) {}
    SharedOptional(const std::optional<T> &value) : m_box(value ? new Box(*value) : nullptr) {}
    SharedOptional(std::optional<T> &&value) : m_box(value ? new Box(std::move(*value)) : nullptr) {}
    SharedOptional(const SharedOptional &other) noexcept : m_box(other.m_box)
    {
        if (m_box)
            m_box->ref.ref();
    }
    SharedOptional(SharedOptional &&other) noexcept : m_box(std::exchange(other.m_box, nullptr)) {}
    ~SharedOptional() { release(); }

    SharedOptional &operator=(const SharedOptional &other) noexcept
    {
        if (other.m_box)
            other.m_box->ref.ref();
        release();
        m_box = other.m_box;
        return *this;
    }
    SharedOptional &operator=(SharedOptional &&other) noexcept
    {
        if (this != &other) {
            release();
            m_box = std::exchange(other.m_box, nullptr);
        }
        return *this;
    }
    SharedOptional &operator=(std::nullopt_t) noexcept
    {
        reset();
        return *this;
    }
    SharedOptional &operator=(const T &value) { return *this = SharedOptional(value); }
    SharedOptional &operator=(T &&value) { return *this = SharedOptional(std::move(value)); }
    SharedOptional &operator=(const std::optional<T> &value) { return *this = SharedOptional(value); }
    SharedOptional &operator=(std::optional<T> &&value) { return *this = SharedOptional(std::move(value)); }

    bool has_value() const noexcept { return m_box != nullptr; }
    explicit operator bool() const noexcept { return m_box != nullptr; }

    const T &operator*() const noexcept { return m_box->value; }
    T &operator*() { return detached(); }
    const T *operator->() const noexcept { return &m_box->value; }
    T *operator->() { return &detached(); }

    const T &value() const
    {
        if (!m_box)
            throw std::bad_optional_access();
        return m_box->value;
    }
    T &value()
    {
        if (!m_box)
            throw std::bad_optional_access();
        return detached();
    }
    template<class U>
    T value_or(U &&fallback) const
    {
        return m_box ? m_box->value : T(std::forward<U>(fallback));
    }

    void reset() noexcept
    {
        release();
        m_box = nullptr;
    }
    template<class... Args>
    T &emplace(Args &&...args)
    {
        reset();
        m_box = new Box(std::forward<Args>(args)...);
        return m_box->value;
    }

    std::optional<T> toStdOptional() const { return m_box ? std::optional<T>(m_box->value) : std::nullopt; }
    operator std::optional<T>() const { return toStdOptional(); }

    // True when both hold the very same value (or both none).
    bool isSharedWith(const SharedOptional &other) const noexcept { return m_box == other.m_box; }

    friend bool operator==(const SharedOptional &a, const SharedOptional &b)
    {
        if (a.m_box == b.m_box)
            return true;
        if (!a.m_box || !b.m_box)
            return false;
        return a.m_box->value == b.m_box->value;
    }
    friend bool operator==(const SharedOptional &a, std::nullopt_t) noexcept { return !a.m_box; }
    friend bool operator==(const SharedOptional &a, const std::optional<T> &b)
    {
        if (a.has_value() != b.has_value())
            return false;
        return !b || a.m_box->value == *b;
    }
    friend bool operator==(const SharedOptional &a, const T &b) { return a.m_box && a.m_box->value == b; }

private:
    void release() noexcept
    {
        if (m_box && !m_box->ref.deref())
            delete m_box;
    }
    T &detached()
    {
        if (m_box->ref.loadRelaxed() != 1) {
            Box *copy = new Box(std::as_const(m_box->value));
            release();
            m_box = copy;
        }
        return m_box->value;
    }

    Box *m_box = nullptr;
};

class CodingPath;

namespace JsonSharing {

// The key equal values of a type are found by: a hash of the value, read
// whole or up to `entries` entries of the tape (see hashEntries()).
size_t keyOf(const void *type, const JsonView &value, std::uint32_t entries);
// The decoded value already made for an equal JSON value of the same parsed
// document (same type), or nothing; `remember` keeps one for the rest of
// the document. Values read from a QJsonValue are never shared.
const void *find(const void *type, const JsonView &value, size_t key);
void remember(const void *type, const JsonView &value, size_t key, const void *shared, void (*release)(const void *));
// Lets go of what was kept for the document with this serial.
void forget(std::uint64_t documentSerial);

template<class T>
const void *typeTag()
{
    static const char tag = 0;
    return &tag;
}

// How much of a T's JSON its key reads: all of it, unless T says
// (`static constexpr std::uint32_t sharingHashEntries`) that its first
// entries and its size tell its values apart well enough. Values with the
// same key are still compared whole.
template<class T>
constexpr std::uint32_t hashEntries()
{
    if constexpr (requires { T::sharingHashEntries; })
        return T::sharingHashEntries;
    else
        return std::numeric_limits<std::uint32_t>::max();
}

// Decodes a present, non-null value as T, sharing one copy between equal
// values of the document being decoded.
template<class T, class Codec>
SharedOptional<T> decode(const JsonView &value, const CodingPath &path)
{
    if (value.qtValue())
        return SharedOptional<T>(Codec::decode(value, path));
    const void *tag = typeTag<std::pair<T, Codec>>();
    const size_t key = keyOf(tag, value, hashEntries<T>());
    if (const void *found = find(tag, value, key))
        return *static_cast<const SharedOptional<T> *>(found);
    auto *read = new SharedOptional<T>(Codec::decode(value, path));
    remember(tag, value, key, read, [](const void *p) { delete static_cast<const SharedOptional<T> *>(p); });
    return *read;
}

} // namespace JsonSharing
