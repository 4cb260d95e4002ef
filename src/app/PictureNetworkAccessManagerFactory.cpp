#include "app/PictureNetworkAccessManagerFactory.h"

#include "app/PictureNetworkAccessManager.h"
#include "core/PictureAddress.h"

#include <QHostAddress>
#include <QUrl>

QNetworkAccessManager *PictureNetworkAccessManagerFactory::create(QObject *parent)
{
    return new PictureNetworkAccessManager(m_allowLoopbackHttp, parent);
}

bool PictureNetworkAccessManagerFactory::isAllowed(const QUrl &url, bool allowLoopbackHttp)
{
    if (!PictureAddress::isWebAddress(url))
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http") || !allowLoopbackHttp)
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
