#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFuture>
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
        return findLocked(digest);
    }

    void keep(const QByteArray &digest, const T &value)
    {
        const QMutexLocker locker(&m_mutex);
        m_entries.insert(digest, Entry{value, m_round});
        m_expected.remove(digest);
    }

    // The value of these bytes is being decoded by `decoding`, which keeps
    // it here when it can.
    void expect(const QByteArray &digest, QFuture<void> decoding)
    {
        const QMutexLocker locker(&m_mutex);
        if (!m_entries.contains(digest))
            m_expected.insert(digest, std::move(decoding));
    }

    // As find, but a value expected and not in yet is waited for first.
    std::optional<T> findOrWait(const QByteArray &digest)
    {
        QFuture<void> decoding;
        {
            const QMutexLocker locker(&m_mutex);
            if (!m_expected.contains(digest))
                return findLocked(digest);
            decoding = m_expected.take(digest);
        }
        // Runs the decoding on this thread when it has not started.
        decoding.waitForFinished();
        return find(digest);
    }

    void beginRound()
    {
        const QMutexLocker locker(&m_mutex);
        m_expected.removeIf([](const auto &entry) { return entry.value().isFinished(); });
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
        m_expected.clear();
    }

private:
    std::optional<T> findLocked(const QByteArray &digest)
    {
        const auto it = m_entries.find(digest);
        if (it == m_entries.end())
            return std::nullopt;
        it->round = m_round;
        return it->value;
    }

    struct Entry
    {
        T value;
        quint64 round = 0;
    };

    QMutex m_mutex;
    QHash<QByteArray, Entry> m_entries;
    QHash<QByteArray, QFuture<void>> m_expected;
    quint64 m_round = 0;
};
