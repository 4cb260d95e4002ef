#pragma once

#include <QtQml/qqmlregistration.h>

#include "auth/CloudSite.h"

#include <QAbstractListModel>

// The sites offered while the user chooses one, for the site list screen.
// `avatarSource` is the picture's address only when it is a valid http(s)
// address; otherwise it is empty and no request is made.
class CloudSiteListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, UrlRole, DisplayUrlRole, AvatarSourceRole };

    using QAbstractListModel::QAbstractListModel;

    void setSites(const QList<CloudSite> &sites);
    const QList<CloudSite> &sites() const { return m_sites; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<CloudSite> m_sites;
};
