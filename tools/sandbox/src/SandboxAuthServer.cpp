#include "SandboxAuthServer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

const QStringList kGrantedScopes = {
    QStringLiteral("read:jira-work"), QStringLiteral("write:jira-work"), QStringLiteral("read:jira-user"),
    QStringLiteral("read:issue-details:jira"), QStringLiteral("read:project:jira"), QStringLiteral("read:jql:jira"),
    QStringLiteral("read:board-scope.admin:jira-software"), QStringLiteral("read:board-scope:jira-software"),
    QStringLiteral("read:issue:jira-software"), QStringLiteral("read:sprint:jira-software"),
    QStringLiteral("write:issue:jira-software"), QStringLiteral("offline_access")};

// Reads the token request's parameters from a JSON object or a form body.
QHash<QString, QString> bodyParameters(const SandboxRequest &request)
{
    QHash<QString, QString> parameters;
    const QByteArray contentType = request.header("content-type").toLower();
    if (contentType.startsWith("application/x-www-form-urlencoded")) {
        QByteArray form = request.body;
        form.replace('+', "%20");
        const QUrlQuery query{QString::fromLatin1(form)};
        for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
            parameters.insert(name, value);
        return parameters;
    }
    const QJsonObject object = QJsonDocument::fromJson(request.body).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            parameters.insert(it.key(), it.value().toString());
    }
    return parameters;
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

QString SandboxAuthServer::randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        raw[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString SandboxAuthServer::challengeFor(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

ScriptedReply SandboxAuthServer::oauthError(int status, const QString &error, const QString &description)
{
    return ScriptedReply::json(QJsonObject{{QStringLiteral("error"), error},
                                           {QStringLiteral("error_description"), description}},
                               status);
}

QString SandboxAuthServer::issueAccessToken(int expiresInSeconds)
{
    const QString token = randomToken(32);
    m_accessTokens.insert(token, QDateTime::currentDateTimeUtc().addSecs(expiresInSeconds));
    return token;
}

bool SandboxAuthServer::isAccessTokenValid(const QByteArray &authorizationHeader) const
{
    if (!authorizationHeader.startsWith("Bearer "))
        return false;
    const QString token = QString::fromLatin1(authorizationHeader.mid(7));
    const auto it = m_accessTokens.constFind(token);
    return it != m_accessTokens.constEnd() && QDateTime::currentDateTimeUtc() < it.value();
}

void SandboxAuthServer::revokeAllTokens()
{
    m_accessTokens.clear();
    m_refreshTokens.clear();
    m_codes.clear();
}

QJsonObject SandboxAuthServer::savedTokens() const
{
    QJsonObject access;
    for (auto it = m_accessTokens.cbegin(); it != m_accessTokens.cend(); ++it)
        access.insert(it.key(), it.value().toString(Qt::ISODate));
    QJsonObject refresh;
    for (auto it = m_refreshTokens.cbegin(); it != m_refreshTokens.cend(); ++it)
        refresh.insert(it.key(), QJsonObject{{QStringLiteral("scope"), it->scope}, {QStringLiteral("used"), it->used}});
    return QJsonObject{{QStringLiteral("accessTokens"), access}, {QStringLiteral("refreshTokens"), refresh}};
}

void SandboxAuthServer::restoreTokens(const QJsonObject &saved)
{
    const QJsonObject access = saved.value(QStringLiteral("accessTokens")).toObject();
    for (auto it = access.begin(); it != access.end(); ++it) {
        const QDateTime expiry = QDateTime::fromString(it.value().toString(), Qt::ISODate);
        if (expiry.isValid())
            m_accessTokens.insert(it.key(), expiry);
    }
    const QJsonObject refresh = saved.value(QStringLiteral("refreshTokens")).toObject();
    for (auto it = refresh.begin(); it != refresh.end(); ++it) {
        const QJsonObject grant = it.value().toObject();
        m_refreshTokens.insert(it.key(), RefreshGrant{grant.value(QStringLiteral("scope")).toString(),
                                                      grant.value(QStringLiteral("used")).toBool(), {}});
    }
}

ScriptedReply SandboxAuthServer::authorize(const SandboxRequest &request)
{
    auto value = [&](const char *name) {
        return request.query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    };
    const QString redirectUri = value("redirect_uri");
    const QUrl redirect(redirectUri, QUrl::StrictMode);
    if (value("client_id") != clientId)
        return oauthError(400, QStringLiteral("unauthorized_client"), QStringLiteral("Unknown client_id."));
    if (redirectUri.isEmpty() || !redirect.isValid() || redirect.scheme().isEmpty())
        return oauthError(400, QStringLiteral("invalid_request"), QStringLiteral("Missing or invalid redirect_uri."));
    if (value("response_type") != QLatin1String("code"))
        return oauthError(400, QStringLiteral("unsupported_response_type"), QStringLiteral("response_type must be code."));
    static const QRegularExpression challengeShape(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    if (value("code_challenge_method") != QLatin1String("S256") || !challengeShape.match(value("code_challenge")).hasMatch())
        return oauthError(400, QStringLiteral("invalid_request"), QStringLiteral("A code_challenge with method S256 is required."));

    const QString code = randomToken(24);
    m_codes.insert(code, PendingCode{clientId, redirectUri, value("code_challenge"),
                                     value("scope").isEmpty() ? kGrantedScopes.join(QLatin1Char(' ')) : value("scope"),
                                     QDateTime::currentDateTimeUtc().addSecs(600)});

    // The sandbox consents at once and sends the browser back to the client.
    QUrl target = redirect;
    QUrlQuery targetQuery(redirect);
    targetQuery.addQueryItem(QStringLiteral("code"), code);
    const QString state = value("state");
    if (!state.isEmpty())
        targetQuery.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(state)));
    target.setQuery(targetQuery);
    ScriptedReply reply;
    reply.status = 302;
    reply.addHeader("Location", target.toEncoded());
    reply.addHeader("Content-Type", "text/html;charset=UTF-8");
    reply.body = "<html><body>Signed in to the Tavolin sandbox. Returning to the application.</body></html>";
    return reply;
}

ScriptedReply SandboxAuthServer::token(const SandboxRequest &request)
{
    const QHash<QString, QString> parameters = bodyParameters(request);
    if (parameters.value(QStringLiteral("client_id")) != clientId
        || !constantTimeEquals(parameters.value(QStringLiteral("client_secret")).toUtf8(), clientSecret.toUtf8()))
        return oauthError(401, QStringLiteral("invalid_client"), QStringLiteral("Unknown client or wrong client secret."));

    const QString grantType = parameters.value(QStringLiteral("grant_type"));
    if (grantType == QLatin1String("authorization_code")) {
        const QString code = parameters.value(QStringLiteral("code"));
        const auto it = m_codes.constFind(code);
        if (code.isEmpty() || it == m_codes.constEnd())
            return oauthError(400, QStringLiteral("invalid_grant"), QStringLiteral("Invalid authorization code"));
        const PendingCode pending = it.value();
        m_codes.remove(code); // single use, whatever the outcome
        if (QDateTime::currentDateTimeUtc() >= pending.expiresAt)
            return oauthError(400, QStringLiteral("invalid_grant"), QStringLiteral("Invalid authorization code"));
        if (parameters.value(QStringLiteral("redirect_uri")) != pending.redirectUri)
            return oauthError(400, QStringLiteral("invalid_grant"), QStringLiteral("redirect_uri does not match."));
        const QString verifier = parameters.value(QStringLiteral("code_verifier"));
        static const QRegularExpression verifierShape(QStringLiteral("^[A-Za-z0-9._~-]{43,128}$"));
        if (!verifierShape.match(verifier).hasMatch()
            || !constantTimeEquals(challengeFor(verifier).toLatin1(), pending.challenge.toLatin1()))
            return oauthError(400, QStringLiteral("invalid_grant"), QStringLiteral("PKCE verification failed."));
        return issueTokens(pending.scope);
    }
    if (grantType == QLatin1String("refresh_token")) {
        const QString refreshToken = parameters.value(QStringLiteral("refresh_token"));
        auto it = m_refreshTokens.find(refreshToken);
        const bool withinLeeway = it != m_refreshTokens.end() && it->used && it->usedAt.isValid()
                                  && it->usedAt.secsTo(QDateTime::currentDateTimeUtc()) < refreshReuseLeewaySeconds;
        if (refreshToken.isEmpty() || it == m_refreshTokens.end() || (it->used && !withinLeeway))
            return oauthError(403, QStringLiteral("invalid_grant"), QStringLiteral("Unknown or invalid refresh token."));
        if (!it->used)
            it->usedAt = QDateTime::currentDateTimeUtc();
        it->used = true;
        return issueTokens(it->scope);
    }
    return oauthError(400, QStringLiteral("unsupported_grant_type"), QStringLiteral("Unsupported grant type."));
}

ScriptedReply SandboxAuthServer::issueTokens(const QString &scope)
{
    const QString accessToken = issueAccessToken(accessTokenLifetimeSeconds);
    const QString refreshToken = randomToken(32);
    m_refreshTokens.insert(refreshToken, RefreshGrant{scope, false, {}});
    ScriptedReply reply = ScriptedReply::json(QJsonObject{
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("expires_in"), accessTokenLifetimeSeconds},
        {QStringLiteral("token_type"), QStringLiteral("Bearer")},
        {QStringLiteral("scope"), scope},
    });
    reply.addHeader("Cache-Control", "no-store");
    return reply;
}

ScriptedReply SandboxAuthServer::accessibleResources(const QList<Site> &sites) const
{
    QJsonArray array;
    for (const Site &site : sites) {
        array.append(QJsonObject{
            {QStringLiteral("id"), site.id},
            {QStringLiteral("url"), site.url},
            {QStringLiteral("name"), site.name},
            {QStringLiteral("scopes"), QJsonArray::fromStringList(kGrantedScopes)},
            {QStringLiteral("avatarUrl"), site.avatarUrl},
        });
    }
    return ScriptedReply::json(array);
}
