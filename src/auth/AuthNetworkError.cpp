#include "auth/AuthNetworkError.h"

#include "api/RetryAfter.h"
#include "auth/AuthLogging.h"
#include "auth/OAuthError.h"
#include "auth/SignInMessages.h"

#include <QNetworkReply>

#include <algorithm>
#include <cmath>

void AuthNetworkError::throwIfTransportFailed(const QNetworkReply &reply, const char *what)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply.error();
    // error() is also set for 4xx/5xx; a connection-level code (below 200)
    // means the transfer itself failed, even after a status line arrived.
    const bool transportFailure = !status.isValid() || (error != QNetworkReply::NoError && error < 200);
    if (!transportFailure)
        return;
    qCWarning(lcAuth, "%s request failed: %s (network error %d, HTTP status %s)", what,
              qPrintable(reply.errorString()), int(error),
              status.isValid() ? qPrintable(status.toString()) : "none");
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw AuthNetworkError(SignInMessages::timedOut(), true);
    if (status.isValid())
        throw OAuthError::invalidResponse(); // the answer broke off midway
    // Refused or unknown hosts never saw the request; a connection that
    // closed without an answer may have delivered it.
    const bool neverSent = error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError
                           || error == QNetworkReply::ProxyConnectionRefusedError
                           || error == QNetworkReply::ProxyNotFoundError
                           || error == QNetworkReply::SslHandshakeFailedError
                           || error == QNetworkReply::NetworkSessionFailedError;
    throw AuthNetworkError(SignInMessages::unreachable(), !neverSent);
}

std::optional<int> AuthNetworkError::retryAfterSeconds(const QNetworkReply &reply)
{
    if (!reply.hasRawHeader("Retry-After"))
        return std::nullopt;
    const std::optional<double> seconds =
        RetryAfter::seconds(reply.rawHeader("Retry-After").trimmed(), QDateTime::currentDateTimeUtc());
    if (!seconds || !(*seconds >= 0))
        return std::nullopt;
    // Whole seconds, a part of one counting as one, and a day at most.
    return int(std::min(std::ceil(*seconds), 24.0 * 3600));
}
