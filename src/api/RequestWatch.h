#pragma once

#include <QObject>
#include <QtGlobal>

class QNetworkReply;

// The requests of one piece of work that is watched as a whole and may be
// given up as a whole (a board load with its pages). The client hands every
// reply it sends under a watch to it: the watch tells whenever bytes arrive
// on any of them, and abort() ends those still in transfer and refuses any
// further send (or resend) under it. Destroying the watch aborts it too.
// The work itself tells how far it has got with reportProgress.
class RequestWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~RequestWatch() override;

    // Ends the replies in transfer (their sends fail as cancelled) and
    // refuses any later send. Once given up, a watch stays given up.
    void abort();
    bool isAborted() const { return m_aborted; }

    // Called by the client for each reply it sends under this watch.
    void watchReply(QNetworkReply *reply);

    // How far the work has got: `done` of `total` (-1: not known).
    void reportProgress(qint64 done, qint64 total);

signals:
    // Bytes came in on one of the replies (headers or body), or one ended.
    void activity();
    void progressed(qint64 done, qint64 total);
    void aborted();

private:
    bool m_aborted = false;
};
