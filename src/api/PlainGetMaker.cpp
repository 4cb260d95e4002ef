#include "api/PlainGetMaker.h"

#include "api/JiraAPIClient.h"

#include <algorithm>
#include <limits>

PlainGetMaker::PlainGetMaker(ServerConfiguration configuration, QString cloudId, QString accessToken,
                             std::chrono::milliseconds idleTimeout)
    : m_configuration(std::move(configuration)),
      m_cloudId(std::move(cloudId)),
      m_authorization("Bearer " + accessToken.toUtf8()),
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
    QNetworkRequest request(*url);
    request.setTransferTimeout(static_cast<int>(std::min<qint64>(m_idleTimeout.count(), std::numeric_limits<int>::max())));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Authorization", m_authorization);
    request.setRawHeader("Accept", "application/json");
    return request;
}
