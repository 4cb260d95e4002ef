#pragma once

#include "api/APIError.h"
#include "api/JiraAPIClient.h"
#include "model/UserFacingError.h"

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
    return APIError::networkError(QStringLiteral("The request was cancelled."),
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

} // namespace ServiceSupport
