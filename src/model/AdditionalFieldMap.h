#pragma once

#include "model/AnyCodableValue.h"

#include <QList>
#include <QString>
#include <QStringList>

// The untyped fields of an issue by key: a flat list kept sorted by key,
// implicitly shared like the hash it stands in for, with the part of its
// interface the app uses (find, value, insert, remove, iteration with
// key() and value()).
//
// An issue from Jira carries a couple of dozen such fields. A hash table
// sets aside room for about twice that many entries and a bucket table on
// top; this holds each entry once, which halves what a decoded issue's
// extra fields cost.
class AdditionalFieldMap
{
public:
    struct Entry
    {
        QString key;
        AnyCodableValue value;
    };

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using difference_type = qsizetype;
        using value_type = AnyCodableValue;
        using pointer = const AnyCodableValue *;
        using reference = const AnyCodableValue &;

        const_iterator() = default;
        const QString &key() const { return m_entry->key; }
        const AnyCodableValue &value() const { return m_entry->value; }
        const AnyCodableValue &operator*() const { return m_entry->value; }
        const AnyCodableValue *operator->() const { return &m_entry->value; }
        const_iterator &operator++()
        {
            ++m_entry;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_entry;
            return before;
        }
        friend bool operator==(const_iterator a, const_iterator b) { return a.m_entry == b.m_entry; }
        friend bool operator!=(const_iterator a, const_iterator b) { return a.m_entry != b.m_entry; }

    private:
        friend class AdditionalFieldMap;
        explicit const_iterator(const Entry *entry) : m_entry(entry) {}
        const Entry *m_entry = nullptr;
    };
    using iterator = const_iterator;

    AdditionalFieldMap() = default;

    qsizetype size() const noexcept { return m_entries.size(); }
    qsizetype count() const noexcept { return m_entries.size(); }
    bool isEmpty() const noexcept { return m_entries.isEmpty(); }
    bool empty() const noexcept { return m_entries.isEmpty(); }
    void reserve(qsizetype size) { m_entries.reserve(size); }
    void squeeze() { m_entries.squeeze(); }
    void clear() { m_entries.clear(); }

    const_iterator cbegin() const noexcept { return const_iterator(m_entries.constData()); }
    const_iterator cend() const noexcept { return const_iterator(m_entries.constData() + m_entries.size()); }
    const_iterator begin() const noexcept { return cbegin(); }
    const_iterator end() const noexcept { return cend(); }
    const_iterator constBegin() const noexcept { return cbegin(); }
    const_iterator constEnd() const noexcept { return cend(); }

    const_iterator constFind(const QString &key) const;
    const_iterator find(const QString &key) const { return constFind(key); }
    bool contains(const QString &key) const { return constFind(key) != cend(); }
    // The value under `key`, or `defaultValue` (null) when there is none.
    AnyCodableValue value(const QString &key, const AnyCodableValue &defaultValue = AnyCodableValue()) const;
    // The keys in order.
    QStringList keys() const;

    // Sets the value under `key`, replacing one that was there.
    void insert(const QString &key, const AnyCodableValue &value);
    // Removes the value under `key`; false when there was none.
    bool remove(const QString &key);

    // Same keys with equal values.
    friend bool operator==(const AdditionalFieldMap &a, const AdditionalFieldMap &b);
    friend bool operator!=(const AdditionalFieldMap &a, const AdditionalFieldMap &b) { return !(a == b); }

private:
    qsizetype lowerBound(const QString &key) const;

    QList<Entry> m_entries; // sorted by key, each key once
};

Q_DECLARE_TYPEINFO(AdditionalFieldMap::Entry, Q_RELOCATABLE_TYPE);
