#pragma once

#include "model/UserFacingError.h"

#include <optional>

class QNetworkReply;

// A request of the sign-in got no usable HTTP answer (no connection, time-out,
// refused TLS ...). The message is a sentence for the user; the network
// layer's own description goes to the log.
class AuthNetworkError : public UserFacingError
{
public:
    explicit AuthNetworkError(QString message, bool mayHaveArrived = false)
        : UserFacingError(std::move(message)), m_mayHaveArrived(mayHaveArrived)
    {
    }

    // The request may have reached the server before its answer was lost
    // (the connection closed or timed out after it was sent): what the
    // server did with it is unknown.
    bool mayHaveArrived() const { return m_mayHaveArrived; }

    // Throws when the transfer itself failed: AuthNetworkError when no
    // answer came (timed out or unreachable), OAuthError::invalidResponse
    // when an answer was cut short. `what` names the request in the log.
    static void throwIfTransportFailed(const QNetworkReply &reply, const char *what);
    // The whole seconds a Retry-After header asks for (a number of seconds
    // or an HTTP date), when it holds one.
    static std::optional<int> retryAfterSeconds(const QNetworkReply &reply);

private:
    bool m_mayHaveArrived = false;
};
