#include "api/PrefetchedReplies.h"

#include <QMutexLocker>

PrefetchedReplies::Entry::Entry()
{
    m_promise.start();
}

PrefetchedReplies::Entry::~Entry()
{
    fulfil(std::nullopt);
}

void PrefetchedReplies::Entry::fulfil(Body body)
{
    const QMutexLocker locker(&m_mutex);
    if (m_done)
        return;
    m_done = true;
    m_promise.addResult(std::move(body));
    m_promise.finish();
}

PrefetchedReplies::PrefetchedReplies(std::chrono::milliseconds lifetime) : m_expiry(lifetime) {}

PrefetchedReplies::~PrefetchedReplies() = default;

QString PrefetchedReplies::keyOf(const QUrl &url, const QByteArray &authorization)
{
    return url.toString(QUrl::FullyEncoded) + u'\n' + QString::fromLatin1(authorization);
}

std::shared_ptr<PrefetchedReplies::Entry> PrefetchedReplies::announce(const QUrl &url, const QByteArray &authorization)
{
    const QMutexLocker locker(&m_mutex);
    if (m_closed || m_expiry.hasExpired())
        return nullptr;
    auto entry = std::make_shared<Entry>();
    m_entries.insert(keyOf(url, authorization), entry);
    return entry;
}

std::optional<QFuture<PrefetchedReplies::Body>> PrefetchedReplies::take(const QUrl &url,
                                                                        const QByteArray &authorization)
{
    std::shared_ptr<Entry> entry;
    {
        const QMutexLocker locker(&m_mutex);
        if (m_entries.isEmpty())
            return std::nullopt;
        if (m_expiry.hasExpired()) {
            m_closed = true;
            m_entries.clear();
            return std::nullopt;
        }
        entry = m_entries.take(keyOf(url, authorization));
    }
    if (!entry)
        return std::nullopt;
    // The prefetch holds the entry too while it is in transfer, and
    // fulfils it; if it let go of it already, the body is in.
    return entry->future();
}

void PrefetchedReplies::close()
{
    QHash<QString, std::shared_ptr<Entry>> entries;
    {
        const QMutexLocker locker(&m_mutex);
        m_closed = true;
        entries.swap(m_entries);
    }
    // Ended outside the lock: an entry's last holder ends it.
    for (const auto &entry : std::as_const(entries))
        entry->fulfil(std::nullopt);
}
