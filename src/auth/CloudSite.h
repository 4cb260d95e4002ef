#pragma once

#include "model/JsonCodec.h"

#include <QString>
#include <QStringList>
#include <optional>

// A Jira Cloud site the signed-in account can reach, as the gateway's
// accessible-resources endpoint lists it. `id` is the cloud id that addresses
// every REST request; `url` is the site address issue links are made from.
struct CloudSite
{
    QString id;
    QString url;
    QString name;
    QStringList scopes;
    std::optional<QString> avatarUrl;

    // The address as the site list shows it: every "https://" and then every
    // "http://" removed (exact, case-sensitive), nothing else changed.
    QString displayUrl() const;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &CloudSite::id),
            jsonField("url", &CloudSite::url),
            jsonField("name", &CloudSite::name),
            jsonField("scopes", &CloudSite::scopes),
            jsonField("avatarUrl", &CloudSite::avatarUrl),
        };
    }

    friend bool operator==(const CloudSite &, const CloudSite &) = default;
};
