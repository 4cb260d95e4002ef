#include "app/AppConfiguration.h"

#include "api/ConfigSource.h"

AppConfiguration AppConfiguration::load()
{
    return load(ConfigSource::system());
}

AppConfiguration AppConfiguration::load(const QHash<QString, QString> &environment,
                                        const QString &configFilePath)
{
    return load(ConfigSource(environment, configFilePath));
}

AppConfiguration AppConfiguration::load(const ConfigSource &source)
{
    auto pick = [&](const char *envName, const char *fileKey) {
        return source.value(envName, fileKey, ConfigSource::Whitespace::Trim);
    };

    AppConfiguration result;
    result.analyticsProjectKey = pick("TAVOLIN_ANALYTICS_KEY", "analyticsProjectKey");
    result.analyticsEndpoint = QUrl(pick("TAVOLIN_ANALYTICS_ENDPOINT", "analyticsEndpoint"), QUrl::StrictMode);
    result.updateFeedUrl = QUrl(pick("TAVOLIN_UPDATE_FEED_URL", "updateFeedUrl"), QUrl::StrictMode);
    return result;
}

bool AppConfiguration::isAllowedServiceUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QString host = url.host();
    return url.scheme() == QLatin1String("http")
           && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")
               || host == QLatin1String("::1"));
}
