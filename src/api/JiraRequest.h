#pragma once

#include "api/UploadSource.h"

#include <QByteArray>
#include <QNetworkRequest>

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
    // A body too big to hold (a file being uploaded), read as it goes out
    // instead of `body`: opened afresh for each send, which it may refuse by
    // throwing. Such a request is sent once; it ends only when nothing moves
    // for the idle timeout, never because the whole transfer took long.
    std::function<OneShotBody *()> openBody;
    // Told as the body goes out.
    UploadProgress uploadProgress;

    QUrl url() const { return request.url(); }
};
