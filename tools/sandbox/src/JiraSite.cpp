#include "JiraSite.h"

#include <QJsonObject>

JiraSite::JiraSite(QString cloudId, QString name, std::function<QString()> gatewayBase, std::function<QString()> serverBase)
    : m_cloudId(std::move(cloudId)), m_name(std::move(name)), m_gatewayBase(std::move(gatewayBase)),
      m_serverBase(std::move(serverBase))
{
}

QString JiraSite::siteUrl() const
{
    return m_serverBase() + QStringLiteral("/site/") + m_name;
}

QString JiraSite::avatarUrl() const
{
    return m_serverBase() + QStringLiteral("/avatars/site/") + m_name + QStringLiteral(".png");
}

const QList<JiraSite::RouteSpec> &JiraSite::routes()
{
    static const QList<RouteSpec> table = {
        {"GET", QStringLiteral("api/3/myself"), &JiraSite::myself},
    };
    return table;
}

const QList<JiraSite::RouteSpec> &JiraSite::publicRoutes()
{
    static const QList<RouteSpec> table;
    return table;
}

ScriptedReply JiraSite::myself(const SandboxRequest &)
{
    return ScriptedReply::json(QJsonObject{{QStringLiteral("accountId"), QStringLiteral("sandbox")}});
}
