#pragma once

#include "api/JiraEndpoint.h"
#include "api/ServerConfiguration.h"

#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <optional>

// Makes authorised GET requests the way JiraAPIClient does (same address,
// headers and redirect policy), as a value another thread can keep: for a
// prefetch that runs while the client's thread is busy. The token is the one
// given: it refreshes nothing.
class PlainGetMaker
{
public:
    PlainGetMaker(ServerConfiguration configuration, QString cloudId, QString accessToken,
                  std::chrono::milliseconds idleTimeout);

    // Nothing when the endpoint has no valid address, or one the token must
    // not be sent to.
    std::optional<QNetworkRequest> make(const JiraEndpoint &endpoint) const;

private:
    ServerConfiguration m_configuration;
    QString m_cloudId;
    QString m_accessToken;
    std::chrono::milliseconds m_idleTimeout;
};
