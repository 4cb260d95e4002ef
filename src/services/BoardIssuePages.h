#pragma once

#include "api/ReplyMemo.h"
#include "api/RequestWatch.h"
#include "model/AgileBoardIssuesResponse.h"
#include "model/JiraIssue.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class JiraAPIClient;

// Loads all issue pages of one board over the agile API. Page 0 tells the
// total; the remaining pages are then requested together, a bounded number
// of transfers at a time, each decoded on the client's worker pool as it
// arrives (a page being decoded no longer holds a transfer's place), and put
// together in page order. When the caller knows how the board paged last
// time (a reload), the pages after page 0 are asked for together with it,
// and more as transfers end, up to that total, instead of waiting for page 0
// to be in and read to tell it.
//
// What comes out is what a page-after-page loop gives: the same issues in the
// same order and the same stops (a page that reaches the total it reports, an
// empty page, the page cap), judged page by page in order with each page's
// own total, so a total that shrinks ends the load early and one that grows
// extends it. A page that comes back shorter than asked moves the following
// starts; requests already made for starts that no longer line up are left
// unused. A failure counts only for a page the load needs.
//
// With a memo, a page that comes back byte for byte as in the load before is
// not decoded again: its issues are the ones decoded then (shared, so that
// comparing them with the board shown is quick). Each load is one round of
// the memo: it keeps the pages of the last load that ended.
class BoardIssuePages
{
public:
    static constexpr int maxInFlight = 6;

    // How a load paged: the total its last page reported and the server's
    // page size (what page 0 brought).
    struct Layout
    {
        qint64 total = 0;
        qint64 step = 0;
    };

    struct Loaded
    {
        QList<JiraIssue> issues;
        Layout layout;
    };

    // `expected`, when given, is how the board paged last time: a guess only
    // (what the pages say rules; requests that turn out not to line up are
    // left unused). `stillWanted` is asked after every page: false ends the
    // load with a cancellation and starts no further request. `watch`, when
    // given, watches every page request (and can give them up) and is told
    // the issues put together so far of the total the latest page reports.
    using PageMemo = ReplyMemo<AgileBoardIssuesResponse>;
    static QCoro::Task<Loaded> fetchAll(QPointer<JiraAPIClient> client, qint64 boardId, std::optional<QString> jql,
                                        int pageSize, int maxPages, std::optional<Layout> expected,
                                        std::function<bool()> stillWanted, std::shared_ptr<PageMemo> memo = {},
                                        QPointer<RequestWatch> watch = {});
};
