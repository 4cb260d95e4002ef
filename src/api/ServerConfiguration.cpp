#include "api/ServerConfiguration.h"

#include "api/ConfigSource.h"

namespace {

bool isLoopbackHostName(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")
           || host == QLatin1String("::1");
}

} // namespace

bool ServerConfiguration::gatewayIsLocal() const
{
    return gatewayBaseUrl.scheme() == QLatin1String("http") && isLoopbackHostName(gatewayBaseUrl.host());
}

bool ServerConfiguration::hasClientCredentials() const
{
    return !clientId.isEmpty() && clientId != QLatin1String(placeholderClientId);
}

ServerConfiguration ServerConfiguration::load()
{
    return load(ConfigSource::system());
}

ServerConfiguration ServerConfiguration::load(const QHash<QString, QString> &environment,
                                              const QString &configFilePath)
{
    return load(ConfigSource(environment, configFilePath));
}

ServerConfiguration ServerConfiguration::load(const ConfigSource &source)
{
    ServerConfiguration result;
    auto pick = [&](const char *envName, const char *fileKey, const QString &fallback) {
        const QString value = source.value(envName, fileKey);
        return value.isEmpty() ? fallback : value;
    };
    result.gatewayBaseUrl = QUrl(pick("TAVOLIN_GATEWAY_URL", "gatewayUrl", result.gatewayBaseUrl.toString()));
    result.authBaseUrl = QUrl(pick("TAVOLIN_AUTH_URL", "authUrl", result.authBaseUrl.toString()));
    result.clientId = pick("TAVOLIN_OAUTH_CLIENT_ID", "clientId", result.clientId);
    result.clientSecret = pick("TAVOLIN_OAUTH_CLIENT_SECRET", "clientSecret", result.clientSecret);
    result.configFileProblem = source.fileProblem();
    return result;
}
