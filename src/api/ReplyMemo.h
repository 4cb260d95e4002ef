#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

// Decoded replies kept by a digest of their bytes, so that a reply that comes
// back byte for byte as before (a page of a board that did not change) is not
// decoded again: the value decoded last time is handed out instead. Read and
// filled on the decoding threads.
//
// It holds what a load used: a load begins a round and ends it, and what the
// round neither found nor added is let go of at its end. A round that never
// ends (its load failed) is cleared two rounds later.
template<class T>
class ReplyMemo
{
public:
    static QByteArray digest(const QByteArray &bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
    }

    std::optional<T> find(const QByteArray &digest)
    {
        const QMutexLocker locker(&m_mutex);
        const auto it = m_entries.find(digest);
        if (it == m_entries.end())
            return std::nullopt;
        it->round = m_round;
        return it->value;
    }

    void keep(const QByteArray &digest, const T &value)
    {
        const QMutexLocker locker(&m_mutex);
        m_entries.insert(digest, Entry{value, m_round});
    }

    void beginRound()
    {
        const QMutexLocker locker(&m_mutex);
        ++m_round;
        m_entries.removeIf([this](const auto &entry) { return entry.value().round + 1 < m_round; });
    }

    void endRound()
    {
        const QMutexLocker locker(&m_mutex);
        m_entries.removeIf([this](const auto &entry) { return entry.value().round != m_round; });
    }

    void clear()
    {
        const QMutexLocker locker(&m_mutex);
        m_entries.clear();
    }

private:
    struct Entry
    {
        T value;
        quint64 round = 0;
    };

    QMutex m_mutex;
    QHash<QByteArray, Entry> m_entries;
    quint64 m_round = 0;
};
