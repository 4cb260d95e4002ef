#pragma once

#include "model/AgileBoardIssuesResponse.h"
#include "model/JiraIssue.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class JiraAPIClient;

// Loads all issue pages of one board over the agile API. Page 0 tells the
// total; the remaining pages are then requested together, a bounded number
// at a time, each decoded on the client's worker pool as it arrives, and put
// together in page order.
//
// What comes out is what a page-after-page loop gives: the same issues in the
// same order and the same stops (a page that reaches the total it reports, an
// empty page, the page cap), judged page by page in order with each page's
// own total, so a total that shrinks ends the load early and one that grows
// extends it. A page that comes back shorter than asked moves the following
// starts; requests already made for starts that no longer line up are left
// unused. A failure counts only for a page the load needs.
class BoardIssuePages
{
public:
    static constexpr int maxInFlight = 6;

    // `stillWanted` is asked after every page: false ends the load with a
    // cancellation and starts no further request.
    static QCoro::Task<QList<JiraIssue>> fetchAll(QPointer<JiraAPIClient> client, qint64 boardId,
                                                  std::optional<QString> jql, int pageSize, int maxPages,
                                                  std::function<bool()> stillWanted);
};
