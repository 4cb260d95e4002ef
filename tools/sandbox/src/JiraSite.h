#pragma once

#include "RecordedRequest.h"
#include "ScriptedReply.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// One seeded Jira Cloud site.
class JiraSite
{
public:
    using Call = std::function<ScriptedReply(JiraSite &, const SandboxRequest &)>;
    struct RouteSpec
    {
        QByteArray method;
        QString pattern; // below /ex/jira/{cloudId}/rest/ for routes(), absolute for publicRoutes()
        Call call;
    };

    JiraSite(QString cloudId, QString name, std::function<QString()> gatewayBase, std::function<QString()> serverBase);

    QString cloudId() const { return m_cloudId; }
    QString name() const { return m_name; }
    QString siteUrl() const;
    QString avatarUrl() const;

    static const QList<RouteSpec> &routes();
    static const QList<RouteSpec> &publicRoutes();

private:
    ScriptedReply myself(const SandboxRequest &request);

    QString m_cloudId;
    QString m_name;
    std::function<QString()> m_gatewayBase;
    std::function<QString()> m_serverBase;
};
