#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QtEndian>

#include <array>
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
    // The length and two keyed hashes of the bytes (128 bits), with keys
    // drawn once per run. Every page of a board is digested on each load,
    // tens of MB for a big board: a cryptographic hash of them took about as
    // long as their transfer, this takes a few per cent of it. The keys are
    // known to nobody outside, so no reply can be made to match another's
    // digest; a chance match of two pages that differ would need both
    // 64-bit hashes and the length to agree.
    static QByteArray digest(const QByteArray &bytes)
    {
        static const std::array<quint64, 2> keys = [] {
            std::array<quint64, 2> drawn{};
            for (quint64 &key : drawn)
                key = QRandomGenerator::system()->generate64() | 1; // never zero
            return drawn;
        }();
        QByteArray digest(3 * qsizetype(sizeof(quint64)), Qt::Uninitialized);
        char *out = digest.data();
        qToLittleEndian<quint64>(quint64(bytes.size()), out);
        for (size_t i = 0; i < keys.size(); ++i)
            qToLittleEndian<quint64>(quint64(qHashBits(bytes.constData(), size_t(bytes.size()), size_t(keys[i]))),
                                     out + (i + 1) * sizeof(quint64));
        return digest;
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
