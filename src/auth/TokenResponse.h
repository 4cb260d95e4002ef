/*
 * Ties the members of the reply to their JSON names through jsonFields(), a tuple of name and
 * member pointer in the same form that TokenStore::AuthData gives to decodeJson().
 */
#pragma once

#include "model/JsonCodec.h"

#include <QByteArray>
#include <QString>

// The token endpoint's reply. Every member is required.
struct TokenResponse
{
    QString accessToken;  // "access_token"
    QString refreshToken; // "refresh_token"
    // A length of time, not a clock time.
    qint64 expiresIn = 0; // "expires_in", seconds
    QString tokenType;    // "token_type"
    QString scope;        // "scope"

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("access_token", &TokenResponse::accessToken),
            jsonField("refresh_token", &TokenResponse::refreshToken),
            jsonField("expires_in", &TokenResponse::expiresIn),
            jsonField("token_type", &TokenResponse::tokenType),
            jsonField("scope", &TokenResponse::scope),
        };
    }
};
