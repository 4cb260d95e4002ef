#include "core/PictureAddress.h"

bool PictureAddress::isWebAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

QString PictureAddress::usable(const QString &address)
{
    if (address.isEmpty())
        return QString();
    return isWebAddress(QUrl(address, QUrl::StrictMode)) ? address : QString();
}

QString PictureAddress::usable(const std::optional<QString> &address)
{
    return address ? usable(*address) : QString();
}
