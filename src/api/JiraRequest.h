#pragma once

#include "api/RequestWatch.h"
#include "api/UploadSource.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>

#include <functional>

class OneShotBody;

// A request ready to send, complete with its method and body (a
// QNetworkRequest carries neither), so the retry routine can send exactly
// the same bytes again.
struct JiraRequest
{
    QNetworkRequest request;
    QByteArray verb;
    QByteArray body;
    // Sent at most once whatever its method (see JiraAPIClient::mustNotRepeat).
    bool sentOnce = false;
    // A 401 to this request judges the token itself. The agile API's does
    // not: Jira Cloud refuses it when the site's OAuth app lacks the agile
    // scopes ("scope does not match") while the platform API takes the same
    // token, so a renewed token refused there does not end the session.
    bool judgesToken = true;
    // The work this request belongs to, when it is watched (see
    // RequestWatch); `watched` tells a watch that is gone from none.
    QPointer<RequestWatch> watch = nullptr;
    bool watched = false;

    void setWatch(RequestWatch *by)
    {
        watch = by;
        watched = by != nullptr;
    }
    // The work was given up: the request is not sent (again).
    bool givenUp() const { return watched && (!watch || watch->isAborted()); }
    // A body too big to hold (a file being uploaded), read as it goes out
    // instead of `body`: opened afresh for each send, which it may refuse by
    // throwing. Such a request is sent once; it ends only when nothing moves
    // for the idle timeout, never because the whole transfer took long.
    std::function<OneShotBody *()> openBody;
    // Told as the body goes out.
    UploadProgress uploadProgress;

    QUrl url() const { return request.url(); }
};
