#include "api/PlainGetMaker.h"

#include "api/JiraAPIClient.h"

PlainGetMaker::PlainGetMaker(ServerConfiguration configuration, QString cloudId, QString accessToken,
                             std::chrono::milliseconds idleTimeout)
    : m_configuration(std::move(configuration)),
      m_cloudId(std::move(cloudId)),
      m_accessToken(std::move(accessToken)),
      m_idleTimeout(idleTimeout)
{
}

std::optional<QNetworkRequest> PlainGetMaker::make(const JiraEndpoint &endpoint) const
{
    if (endpoint.httpMethod() != "GET")
        return std::nullopt;
    const std::optional<QUrl> url = endpoint.url(m_cloudId, m_configuration.gatewayBaseUrl);
    if (!url || !JiraAPIClient::mayCarryToken(*url, m_configuration))
        return std::nullopt;
    return JiraAPIClient::apiRequest(*url, m_accessToken, m_idleTimeout);
}
