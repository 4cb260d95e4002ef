#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

#include "api/ConfigSource.h"

#include <optional>

// Where the app signs in and which OAuth client it signs in as. Nothing here
// is built into the source beyond the public defaults: each value comes from
// the environment (TAVOLIN_GATEWAY_URL, TAVOLIN_AUTH_URL,
// TAVOLIN_OAUTH_CLIENT_ID, TAVOLIN_OAUTH_CLIENT_SECRET), else from the
// "config.json" file in the app's config folder, else the default.
struct ServerConfiguration
{
    static constexpr char placeholderClientId[] = "YOUR_CLIENT_ID";

    QUrl gatewayBaseUrl = QUrl(QStringLiteral("https://api.atlassian.com"));
    QUrl authBaseUrl = QUrl(QStringLiteral("https://auth.atlassian.com"));
    QString clientId = QString::fromLatin1(placeholderClientId);
    QString clientSecret = QString::fromLatin1(placeholderClientId);
    // The config file exists but could not be used; its values are missing.
    std::optional<ConfigSource::FileProblem> configFileProblem;

    // True when the gateway is this machine (the sandbox): only then may a
    // bearer token travel over plain http.
    bool gatewayIsLocal() const;
    bool hasClientCredentials() const;

    static ServerConfiguration load();
    // For tests: reads the given environment and file instead of the real ones.
    static ServerConfiguration load(const QHash<QString, QString> &environment,
                                    const QString &configFilePath);
    static ServerConfiguration load(const ConfigSource &source);
};
