#include "auth/CloudSiteManager.h"

#include "auth/AuthLogging.h"
#include "auth/AuthNetworkError.h"
#include "auth/OAuthError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoro/QCoroNetworkReply>
#include <memory>

CloudSiteManager::CloudSiteManager(QNetworkAccessManager *network, QUrl gatewayBaseUrl)
    : m_network(network), m_gatewayBaseUrl(std::move(gatewayBaseUrl))
{
}

QCoro::Task<QList<CloudSite>> CloudSiteManager::fetchAccessibleSites(QString accessToken)
{
    QUrl url = m_gatewayBaseUrl;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/oauth/token/accessible-resources"));

    QNetworkRequest request(url);
    request.setTransferTimeout(60000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.setRawHeader("Accept", "application/json");
    qCDebug(lcAuth, "Fetching accessible resources");

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        m_network->get(request), [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    AuthNetworkError::throwIfTransportFailed(*reply, "Site list");
    if (status.toInt() != 200) {
        qCCritical(lcAuth, "Failed to fetch sites: HTTP %d", status.toInt());
        throw OAuthError::sitesFetchFailed(status.toInt(), AuthNetworkError::retryAfterSeconds(*reply));
    }
    QList<CloudSite> sites;
    try {
        sites = decodeJson<QList<CloudSite>>(reply->readAll());
    } catch (const DecodingError &error) {
        qCCritical(lcAuth, "The site list could not be read: %s", error.what());
        throw OAuthError::invalidResponse();
    }
    qCInfo(lcAuth, "Found %lld accessible Jira Cloud sites", qlonglong(sites.size()));
    co_return sites;
}
