#include "auth/CloudSiteListModel.h"

#include "core/PictureAddress.h"

#include <QUrl>

void CloudSiteListModel::setSites(const QList<CloudSite> &sites)
{
    if (sites == m_sites)
        return;
    const bool countChanges = sites.size() != m_sites.size();
    beginResetModel();
    m_sites = sites;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int CloudSiteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sites.size());
}

QVariant CloudSiteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_sites.size())
        return {};
    const CloudSite &site = m_sites.at(index.row());
    switch (role) {
    case IdRole:
        return site.id;
    case NameRole:
        return site.name;
    case UrlRole:
        return site.url;
    case DisplayUrlRole:
        return site.displayUrl();
    case AvatarSourceRole: {
        if (!site.avatarUrl)
            return QUrl();
        const QUrl url(*site.avatarUrl, QUrl::StrictMode);
        return PictureAddress::isWebAddress(url) ? url : QUrl();
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> CloudSiteListModel::roleNames() const
{
    return {
        {IdRole, "siteId"},
        {NameRole, "name"},
        {UrlRole, "url"},
        {DisplayUrlRole, "displayUrl"},
        {AvatarSourceRole, "avatarSource"},
    };
}
