#include "api/ServerConfiguration.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")
           || host == QLatin1String("::1");
}

} // namespace

bool ServerConfiguration::gatewayIsLocal() const
{
    return gatewayBaseUrl.scheme() == QLatin1String("http") && isLoopbackHost(gatewayBaseUrl.host());
}

bool ServerConfiguration::hasClientCredentials() const
{
    return !clientId.isEmpty() && clientId != QLatin1String(placeholderClientId);
}

ServerConfiguration ServerConfiguration::load()
{
    QHash<QString, QString> environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &key : system.keys())
        environment.insert(key, system.value(key));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return load(environment, folder + QStringLiteral("/config.json"));
}

ServerConfiguration ServerConfiguration::load(const QHash<QString, QString> &environment,
                                              const QString &configFilePath)
{
    QJsonObject file;
    QFile config(configFilePath);
    if (config.open(QIODevice::ReadOnly))
        file = QJsonDocument::fromJson(config.readAll()).object();

    auto pick = [&](const char *envName, const char *fileKey, const QString &fallback) {
        const QString fromEnv = environment.value(QString::fromLatin1(envName));
        if (!fromEnv.isEmpty())
            return fromEnv;
        const QJsonValue fromFile = file.value(QString::fromLatin1(fileKey));
        if (fromFile.isString() && !fromFile.toString().isEmpty())
            return fromFile.toString();
        return fallback;
    };

    ServerConfiguration result;
    result.gatewayBaseUrl = QUrl(pick("TAVOLIN_GATEWAY_URL", "gatewayUrl", result.gatewayBaseUrl.toString()));
    result.authBaseUrl = QUrl(pick("TAVOLIN_AUTH_URL", "authUrl", result.authBaseUrl.toString()));
    result.clientId = pick("TAVOLIN_OAUTH_CLIENT_ID", "clientId", result.clientId);
    result.clientSecret = pick("TAVOLIN_OAUTH_CLIENT_SECRET", "clientSecret", result.clientSecret);
    return result;
}
