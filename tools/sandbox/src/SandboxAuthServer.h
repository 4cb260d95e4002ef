#pragma once

#include "RecordedRequest.h"
#include "ScriptedReply.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// The sandbox's OAuth 2.0 authorization server: authorization codes bound to a
// PKCE S256 challenge, access tokens with an expiry, and refresh tokens that
// rotate on every use (a used refresh token is refused).
class SandboxAuthServer
{
public:
    struct Site
    {
        QString id;
        QString url;
        QString name;
        QString avatarUrl;
    };

    QString clientId = QStringLiteral("sandbox-client");
    QString clientSecret = QStringLiteral("sandbox-secret");
    int accessTokenLifetimeSeconds = 3600;
    // For this long after a refresh token was used, it is taken again and
    // answered with a new pair, as Jira's authorization server does (for ten
    // minutes there). 0: a used refresh token is refused at once.
    int refreshReuseLeewaySeconds = 0;

    QString issueAccessToken(int expiresInSeconds);
    bool isAccessTokenValid(const QByteArray &authorizationHeader) const;
    void revokeAllTokens();
    // The issued access and refresh tokens, for a sandbox that keeps them
    // across restarts.
    QJsonObject savedTokens() const;
    void restoreTokens(const QJsonObject &saved);

    ScriptedReply authorize(const SandboxRequest &request);
    ScriptedReply token(const SandboxRequest &request);
    ScriptedReply accessibleResources(const QList<Site> &sites) const;

    static QString challengeFor(const QString &verifier);

private:
    struct PendingCode
    {
        QString clientId;
        QString redirectUri;
        QString challenge;
        QString scope;
        QDateTime expiresAt;
    };
    struct RefreshGrant
    {
        QString scope;
        bool used = false;
        QDateTime usedAt;
    };

    ScriptedReply issueTokens(const QString &scope);
    static QString randomToken(int bytes);
    static ScriptedReply oauthError(int status, const QString &error, const QString &description);

    QHash<QString, PendingCode> m_codes;
    QHash<QString, QDateTime> m_accessTokens;
    QHash<QString, RefreshGrant> m_refreshTokens;
};
