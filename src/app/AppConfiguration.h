#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

class ConfigSource;

// Addresses and keys of the outside services the shell talks to besides
// Jira. None is built into the source: each comes from the environment,
// else from "config.json" in the app's config folder, else stays empty,
// which switches the service off.
//
// | environment                 | config.json key       |
// |-----------------------------|-----------------------|
// | TAVOLIN_ANALYTICS_KEY       | "analyticsProjectKey" |
// | TAVOLIN_ANALYTICS_ENDPOINT  | "analyticsEndpoint"   |
// | TAVOLIN_UPDATE_FEED_URL     | "updateFeedUrl"       |
struct AppConfiguration
{
    QString analyticsProjectKey;
    QUrl analyticsEndpoint;
    QUrl updateFeedUrl;

    static AppConfiguration load();
    // For tests: reads the given environment and file instead of the real ones.
    static AppConfiguration load(const QHash<QString, QString> &environment, const QString &configFilePath);
    static AppConfiguration load(const ConfigSource &source);

    // Only https addresses with a host may be used; plain http only to this
    // machine (tests and local tools).
    static bool isAllowedServiceUrl(const QUrl &url);
};
