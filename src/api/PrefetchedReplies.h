#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

// Bodies of GET requests made ahead, on a thread of their own, for a client
// that will send the very same requests soon (a stored board while the app
// starts). The client takes an entry instead of sending its request: the
// URL and the Authorization header must be the same, an entry is taken
// once, and nothing is handed out once the store has aged or was closed. An
// entry still in transfer is handed out as well: its taker waits for it.
// An entry that failed (anything but a 200, or no answer) hands out
// nothing, and the taker sends its own request. Safe to use from any thread.
class PrefetchedReplies
{
public:
    // A 200's body, with the digest a reply memo keeps its decoded value
    // under (ReplyMemo::digest), when the prefetch worked it out.
    struct Answer
    {
        Answer(QByteArray bytes, QByteArray memoDigest = {})
            : body(std::move(bytes)), digest(std::move(memoDigest))
        {
        }
        friend bool operator==(const Answer &, const Answer &) = default;
        QByteArray body;
        QByteArray digest;
    };
    using Body = std::optional<Answer>;

    // One request on its way. Whoever holds the last reference to an entry
    // never given a body ends it with nothing, so no taker waits for ever.
    class Entry
    {
    public:
        Entry();
        ~Entry();
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;
        void fulfil(Body body);
        QFuture<Body> future() { return m_promise.future(); }

    private:
        QMutex m_mutex;
        QPromise<Body> m_promise;
        bool m_done = false;
    };

    static constexpr std::chrono::milliseconds defaultLifetime{60'000};

    explicit PrefetchedReplies(std::chrono::milliseconds lifetime = defaultLifetime);
    ~PrefetchedReplies();

    // The prefetching side: a request on its way, to fulfil once its answer
    // is in; nothing when the store takes no more.
    std::shared_ptr<Entry> announce(const QUrl &url, const QByteArray &authorization);

    // The client's side: the answer to this request, when it was made ahead.
    std::optional<QFuture<Body>> take(const QUrl &url, const QByteArray &authorization);

    // Ends every entry not taken and takes no more (the session ended).
    void close();

private:
    static QString keyOf(const QUrl &url, const QByteArray &authorization);

    QMutex m_mutex;
    QHash<QString, std::shared_ptr<Entry>> m_entries;
    QDeadlineTimer m_expiry;
    bool m_closed = false;
};
