#include "api/RequestWatch.h"

#include <QNetworkReply>

RequestWatch::~RequestWatch()
{
    // Replies still in transfer end with the watch.
    abort();
}

void RequestWatch::abort()
{
    if (m_aborted)
        return;
    m_aborted = true;
    emit aborted();
}

void RequestWatch::watchReply(QNetworkReply *reply)
{
    if (m_aborted) {
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        return;
    }
    // At the next turn of the event loop: the reply's end resumes whoever
    // awaits it, which must not run inside the code that gives the work up.
    connect(this, &RequestWatch::aborted, reply, &QNetworkReply::abort, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::metaDataChanged, this, &RequestWatch::activity);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > 0)
            emit activity();
    });
    connect(reply, &QNetworkReply::finished, this, &RequestWatch::activity);
}

void RequestWatch::reportProgress(qint64 done, qint64 total)
{
    if (m_aborted)
        return;
    emit progressed(done, total);
}
