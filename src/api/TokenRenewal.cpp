#include "api/TokenRenewal.h"

#include "api/APIError.h"

#include <QCoreApplication>
#include <QPointer>

#include <exception>

TokenRenewal::TokenRenewal(QObject *parent) : QObject(parent) {}

APIError TokenRenewal::gone()
{
    return APIError::networkError(QCoreApplication::translate("JiraAPIClient", "The request was cancelled."),
                                  QNetworkReply::OperationCanceledError);
}

QCoro::Task<QString> TokenRenewal::freshToken()
{
    QPointer<TokenRenewal> self(this);
    if (TokenProvider *provider = m_provider) {
        QCoro::Task<void> refreshing = provider->ensureValidToken();
        co_await std::move(refreshing);
        if (!self)
            throw gone();
    }
    // A sign-out may have cleared the provider while the refresh ran.
    QCoro::Task<QString> reading = self->storedToken();
    co_return co_await std::move(reading);
}

QCoro::Task<QString> TokenRenewal::storedToken()
{
    QPointer<TokenRenewal> self(this);
    TokenProvider *provider = m_provider;
    if (!provider)
        throw APIError::unauthorized();
    QCoro::Task<QString> reading = provider->currentAccessToken();
    QString token = co_await std::move(reading);
    if (!self)
        throw gone();
    co_return token;
}

QCoro::Task<std::optional<QString>> TokenRenewal::tokenAfterRejection(QByteArray authorization, bool renewedBefore)
{
    QPointer<TokenRenewal> self(this);
    TokenProvider *provider = m_provider;
    if (!provider)
        co_return std::nullopt;
    const QByteArray bearerPrefix("Bearer ");
    const QString rejected = QString::fromUtf8(
        authorization.startsWith(bearerPrefix) ? authorization.mid(bearerPrefix.size()) : authorization);
    std::optional<QString> token;
    try {
        QCoro::Task<std::optional<QString>> asking = provider->tokenAfterRejection(rejected, renewedBefore);
        token = co_await std::move(asking);
    } catch (const APIError &) {
        throw;
    } catch (const UserFacingError &error) {
        throw APIError::tokenRefreshFailed(error.message(), std::current_exception());
    }
    if (!self)
        throw gone();
    co_return token;
}

QCoro::Task<std::optional<QByteArray>> TokenRenewal::renewedAuthorization(QByteArray authorization, bool renewedBefore)
{
    QCoro::Task<std::optional<QString>> renewing = tokenAfterRejection(std::move(authorization), renewedBefore);
    const std::optional<QString> token = co_await std::move(renewing);
    if (!token)
        co_return std::nullopt;
    co_return bearer(*token);
}

QCoro::Task<void> TokenRenewal::endSession(QByteArray authorization, bool renewedBefore)
{
    try {
        QCoro::Task<std::optional<QString>> ending = tokenAfterRejection(std::move(authorization), renewedBefore);
        co_await std::move(ending);
    } catch (const std::exception &) {
        // The 401 says what happened to the request.
    }
}
