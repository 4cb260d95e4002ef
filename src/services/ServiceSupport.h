#pragma once

#include "api/APIError.h"
#include "api/JiraAPIClient.h"
#include "model/UserFacingError.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QString>

#include <exception>

// Small pieces every service shares.
namespace ServiceSupport {

// The error a service throws when it, or the client it was given, was
// destroyed while a call was in flight (a cancellation, as the client does).
inline APIError cancelled()
{
    return APIError::networkError(QCoreApplication::translate("JiraAPIClient", "The request was cancelled."),
                                  QNetworkReply::OperationCanceledError);
}

// The client, or the cancellation error when it is gone.
inline JiraAPIClient &client(const QPointer<JiraAPIClient> &client)
{
    if (!client)
        throw cancelled();
    return *client;
}

// A textual description of an error for log lines.
inline QString describe(const std::exception &error)
{
    return UserFacingError::describe(error);
}

inline bool isUnauthorized(const std::exception &error)
{
    const auto *api = dynamic_cast<const APIError *>(&error);
    return api && api->kind() == APIError::Kind::Unauthorized;
}

// A failure that says nothing about whether the site has the agile API: a
// server error, a time-out or a cut reply (after the client's retries), the
// rate limit, or a token that could not be renewed (the sign-in's own
// errors pass through the client unchanged; the agile API was not even
// asked). A load that meets one has failed; falling back to the platform
// API would show something else than the board.
inline bool isTransient(const std::exception &error)
{
    const auto *api = dynamic_cast<const APIError *>(&error);
    if (!api)
        return true;
    switch (api->kind()) {
    case APIError::Kind::ServerError:
    case APIError::Kind::NetworkError:
    case APIError::Kind::RateLimited:
    case APIError::Kind::TokenRefreshFailed:
        return true;
    default:
        return false;
    }
}

} // namespace ServiceSupport
