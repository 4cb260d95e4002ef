#pragma once

#include "model/JsonCodec.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>

// Feeds words into one in-memory hash value. Used by the values of the data
// model whose hashing is fixed as a sequence of words (AnyCodableValue,
// JiraIssueType); the mixing function itself carries no meaning. Hash values
// are never stored or sent.
class ValueHasher
{
public:
    explicit ValueHasher(size_t seed = 0) noexcept : m_state(quint64(seed) ^ 0x9e3779b97f4a7c15ULL) {}

    void addWord(quint64 word) noexcept
    {
        m_state ^= word + 0x9e3779b97f4a7c15ULL + (m_state << 6) + (m_state >> 2);
        m_state *= 0xff51afd7ed558ccdULL;
    }
    void addByte(quint8 byte) noexcept { addWord(byte); }
    // The text's own hash, which agrees with textEquals().
    void addText(const QString &text) { addWord(quint64(textHash(text, 0))); }

    size_t finalize() const noexcept
    {
        quint64 h = m_state;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return size_t(h);
    }

private:
    quint64 m_state;
};
