#include "app/AppConfiguration.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStandardPaths>

AppConfiguration AppConfiguration::load()
{
    QHash<QString, QString> environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &key : system.keys())
        environment.insert(key, system.value(key));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return load(environment, folder + QStringLiteral("/config.json"));
}

AppConfiguration AppConfiguration::load(const QHash<QString, QString> &environment,
                                        const QString &configFilePath)
{
    QJsonObject file;
    QFile config(configFilePath);
    if (config.open(QIODevice::ReadOnly))
        file = QJsonDocument::fromJson(config.readAll()).object();

    auto pick = [&](const char *envName, const char *fileKey) {
        const QString fromEnv = environment.value(QString::fromLatin1(envName)).trimmed();
        if (!fromEnv.isEmpty())
            return fromEnv;
        const QJsonValue fromFile = file.value(QString::fromLatin1(fileKey));
        return fromFile.isString() ? fromFile.toString().trimmed() : QString();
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
