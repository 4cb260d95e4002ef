#pragma once

#include <QByteArray>
#include <QNetworkRequest>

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

    QUrl url() const { return request.url(); }
};
