/*
 * Looks up and edits key/value entries held in a list sorted by key, using binary search. Lookup,
 * insertion and removal start from the same search, then check whether the entry at that position
 * really has the key.
 */
#include "model/AdditionalFieldMap.h"

#include <algorithm>

qsizetype AdditionalFieldMap::lowerBound(const QString &key) const
{
    // Finds the first entry whose key is not less than the given one, or the size if there is
    // none: with keys "a" and "c", "b" gives 1.
    const auto it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), key,
                                     [](const Entry &entry, const QString &k) { return entry.key < k; });
    return it - m_entries.cbegin();
}

AdditionalFieldMap::const_iterator AdditionalFieldMap::constFind(const QString &key) const
{
    const qsizetype at = lowerBound(key);
    if (at < m_entries.size() && m_entries.at(at).key == key)
        return const_iterator(m_entries.constData() + at);
    return cend();
}

AnyCodableValue AdditionalFieldMap::value(const QString &key, const AnyCodableValue &defaultValue) const
{
    const const_iterator it = constFind(key);
    return it != cend() ? it.value() : defaultValue;
}

QStringList AdditionalFieldMap::keys() const
{
    QStringList keys;
    keys.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        keys.append(entry.key);
    return keys;
}

void AdditionalFieldMap::insert(const QString &key, const AnyCodableValue &value)
{
    // A new entry goes in at the search position, which keeps the order later searches need; an
    // existing key only has its value replaced.
    const qsizetype at = lowerBound(key);
    if (at < m_entries.size() && m_entries.at(at).key == key)
        m_entries[at].value = value;
    else
        m_entries.insert(at, Entry{key, value});
}

bool AdditionalFieldMap::remove(const QString &key)
{
    const qsizetype at = lowerBound(key);
    if (at >= m_entries.size() || m_entries.at(at).key != key)
        return false;
    m_entries.removeAt(at);
    return true;
}

bool operator==(const AdditionalFieldMap &a, const AdditionalFieldMap &b)
{
    if (a.m_entries.size() != b.m_entries.size())
        return false;
    // Both lists are in key order, so equal maps match index by index.
    for (qsizetype i = 0; i < a.m_entries.size(); ++i) {
        if (a.m_entries.at(i).key != b.m_entries.at(i).key || !(a.m_entries.at(i).value == b.m_entries.at(i).value))
            return false;
    }
    return true;
}
