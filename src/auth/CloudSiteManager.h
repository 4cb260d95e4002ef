#pragma once

#include "auth/CloudSite.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

class QNetworkAccessManager;

// Lists the Jira Cloud sites an access token reaches, from the gateway's
// accessible-resources endpoint. Keeps no state between calls.
class CloudSiteManager
{
public:
    CloudSiteManager(QNetworkAccessManager *network, QUrl gatewayBaseUrl);

    // Sites in the order of the reply. Throws AuthNetworkError (no answer),
    // OAuthError::sitesFetchFailed (status other than 200) or the decoding
    // layer's error (a 200 reply that is not a list of sites).
    QCoro::Task<QList<CloudSite>> fetchAccessibleSites(QString accessToken);

private:
    QNetworkAccessManager *m_network;
    QUrl m_gatewayBaseUrl;
};
