#pragma once

#include "model/UserFacingError.h"

#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

// Every failure the API client detects itself, each with its user-facing
// message. Callers (and the retry routine) decide by kind(); errors of the
// sign-in manager and of the JSON encoder pass through the client unchanged.
class APIError : public UserFacingError
{
public:
    enum class Kind {
        HttpError,
        DecodingError,
        RateLimited,
        TokenRefreshFailed,
        NoValidTransition,
        InvalidRequest,
        NetworkError,
        NotFound,
        ServerError,
        Unauthorized,
        InvalidCloudId,
        // A change was sent but its reply never came whole (the connection
        // dropped or the wait ran out): the server may or may not have made it.
        OutcomeUnknown,
    };

    // `errorMessages` and `fieldErrors` (field key → message) are the parts of
    // Jira's error body that `message` joins, kept apart for callers that
    // show a refused field beside it.
    static APIError httpError(int statusCode, std::optional<QString> message, QStringList errorMessages = {},
                              QList<QPair<QString, QString>> fieldErrors = {});
    static APIError decodingError(QString underlyingDescription, std::exception_ptr underlying = {});
    static APIError rateLimited(std::optional<double> retryAfter);
    static APIError tokenRefreshFailed(std::optional<QString> underlyingDescription = std::nullopt,
                                       std::exception_ptr underlying = {});
    static APIError noValidTransition(QString issueKey, QString targetStatusId);
    static APIError invalidRequest(QString reason);
    // `code` is the transport failure; `timedOut` marks an idle or whole-transfer timeout;
    // `sentNothing` says no byte of the request's body left the client.
    static APIError networkError(QString underlyingDescription,
                                 QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError,
                                 bool timedOut = false, bool sentNothing = false);
    // A request that must not be repeated was sent, and no whole reply came.
    static APIError outcomeUnknown(QString underlyingDescription,
                                   QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError,
                                   bool timedOut = false);
    static APIError notFound(QString resource);
    static APIError serverError(int statusCode, std::optional<QString> message);
    static APIError unauthorized();
    // The agile API refused a token the platform API takes (the site's OAuth
    // app lacks the agile scopes): unauthorized, but the session is sound.
    static APIError agileRefused();
    static APIError invalidCloudId();

    Kind kind() const noexcept { return m_kind; }
    // httpError, serverError: the HTTP status; 0 otherwise.
    int statusCode() const noexcept { return m_statusCode; }
    // httpError, serverError: Jira's combined error message, when the body had one.
    const std::optional<QString> &serverMessage() const noexcept { return m_serverMessage; }
    // httpError: the messages of Jira's error body that name no field, and
    // those it gives per field (field key → message), in the body's order.
    const QStringList &errorMessages() const noexcept { return m_errorMessages; }
    const QList<QPair<QString, QString>> &fieldErrors() const noexcept { return m_fieldErrors; }
    // The message with each refused field named by `nameOf` (its name as the
    // user knows it) before its message, as in "HTTP 400: Release notes: …";
    // the plain message when the body named no field.
    QString messageNamingFields(const std::function<QString(const QString &fieldKey)> &nameOf) const;
    // rateLimited: the Retry-After seconds as parsed (may be negative or not finite).
    std::optional<double> retryAfter() const noexcept { return m_retryAfter; }
    // decodingError, networkError, tokenRefreshFailed, outcomeUnknown: the underlying error's description.
    const std::optional<QString> &underlyingDescription() const noexcept { return m_underlyingDescription; }
    std::exception_ptr underlying() const noexcept { return m_underlying; }
    // noValidTransition
    const QString &issueKey() const noexcept { return m_issueKey; }
    const QString &targetStatusId() const noexcept { return m_targetStatusId; }
    // invalidRequest
    const QString &reason() const noexcept { return m_reason; }
    // notFound
    const QString &resource() const noexcept { return m_resource; }
    // networkError, outcomeUnknown
    QNetworkReply::NetworkError networkErrorCode() const noexcept { return m_networkErrorCode; }
    bool timedOut() const noexcept { return m_timedOut; }
    // networkError: true when the connection failed before anything was sent,
    // so even a request that must not be repeated can safely be sent again.
    bool failedBeforeSending() const noexcept;
    // Is `error` (or the error held by `error`) an outcomeUnknown APIError?
    static bool isOutcomeUnknown(const std::exception &error) noexcept;
    static bool isOutcomeUnknown(const std::exception_ptr &error) noexcept;
    // Did the site answer 404 (what the request names is not there)?
    static bool isNotFound(const std::exception_ptr &error) noexcept;

private:
    APIError(Kind kind, const QString &message);

    Kind m_kind;
    int m_statusCode = 0;
    std::optional<QString> m_serverMessage;
    QStringList m_errorMessages;
    QList<QPair<QString, QString>> m_fieldErrors;
    std::optional<double> m_retryAfter;
    std::optional<QString> m_underlyingDescription;
    std::exception_ptr m_underlying;
    QString m_issueKey;
    QString m_targetStatusId;
    QString m_reason;
    QString m_resource;
    QNetworkReply::NetworkError m_networkErrorCode = QNetworkReply::NoError;
    bool m_timedOut = false;
    bool m_sentNothing = false;
};
