#pragma once

#include "api/PlainGetMaker.h"
#include "services/BoardIssuePages.h"

#include <QObject>

#include <memory>

class PrefetchedReplies;
class QThread;

// Fetches what the start asks for before a stored board shows, while the
// app starts (its window made, its first frame drawn), on a thread of its
// own, into replies the API client takes instead of asking again: the
// projects, the field definitions and the first page of boards at once,
// and the requests the board's load makes, in its order: the
// configuration, then page 0, then the pages after it with as many in
// flight as the load allows. So the start finds its answers waiting. The
// pages are decoded ahead too, into the memo the load looks its pages up
// in, when it is given one. Anything that fails is left to the app itself.
// Stopping (or destroying) it ends the transfers.
class BoardPrefetch : public QObject
{
    Q_OBJECT
public:
    BoardPrefetch(PlainGetMaker gets, qint64 boardId, std::shared_ptr<PrefetchedReplies> into,
                  std::shared_ptr<BoardIssuePages::PageMemo> decodeInto = {}, QObject *parent = nullptr);
    ~BoardPrefetch() override;

    void start();
    void stop();
    bool isFinished() const;

private:
    static void run(const PlainGetMaker &gets, qint64 boardId, PrefetchedReplies &into,
                    const std::shared_ptr<BoardIssuePages::PageMemo> &decodeInto, QThread *thread);

    PlainGetMaker m_gets;
    qint64 m_boardId;
    std::shared_ptr<PrefetchedReplies> m_into;
    std::shared_ptr<BoardIssuePages::PageMemo> m_decodeInto;
    QThread *m_thread = nullptr;
};
