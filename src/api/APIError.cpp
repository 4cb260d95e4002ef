/*
 * Builds the errors of the API layer and answers questions about them afterwards. Each factory
 * composes a translated sentence, hands it to the constructor with a kind, and then fills in the
 * details that go with that kind. The sentence is composed before those details are stored, so
 * setting a field later does not change it. The predicates read the kind and the stored details,
 * not the text, so they work the same in every language. Two of them also accept a stored
 * exception pointer, which they must rethrow to look inside.
 */
#include "api/APIError.h"

#include <QCoreApplication>
#include <cmath>

namespace {

// Whole seconds of a Retry-After value, when they can be written as a
// signed 64-bit integer; nothing for NaN, infinities and absurd values.
std::optional<qint64> wholeSeconds(double seconds)
{
    // NaN would pass the range check below, since every comparison with it is false, and
    // converting it to an integer is undefined.
    if (!std::isfinite(seconds))
        return std::nullopt;
    // Drops the fraction towards zero: 2.9 becomes 2.
    const double truncated = std::trunc(seconds);
    // The limits are -2^63, which still fits, and 2^63, which is one too many; hence < on one side
    // and >= on the other. The largest qint64, 2^63 - 1, has no exact double and would round up to
    // 2^63.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(truncated);
}

} // namespace

APIError::APIError(Kind kind, const QString &message) : UserFacingError(message), m_kind(kind) {}

APIError APIError::httpError(int statusCode, std::optional<QString> message, QStringList errorMessages,
                             QList<QPair<QString, QString>> fieldErrors)
{
    APIError e(Kind::HttpError, message ? QCoreApplication::translate("APIError", "HTTP %1: %2").arg(QString::number(statusCode), *message)
                                        : QCoreApplication::translate("APIError", "HTTP error %1").arg(statusCode));
    e.m_statusCode = statusCode;
    e.m_serverMessage = message;
    e.m_errorMessages = std::move(errorMessages);
    e.m_fieldErrors = std::move(fieldErrors);
    return e;
}

// Rebuilds the message from the general messages followed by the field errors, with field keys
// turned into names. With status 400, the message "Bad input" and a field error "is required"
// whose key is named "Team", it gives "HTTP 400: Bad input. Team: is required". Without field
// errors or a naming function, the message made at construction is returned.
QString APIError::messageNamingFields(const std::function<QString(const QString &fieldKey)> &nameOf) const
{
    if (m_fieldErrors.isEmpty() || !nameOf)
        return message();
    QStringList parts = m_errorMessages;
    for (const auto &[key, text] : m_fieldErrors) {
        const QString name = nameOf(key);
        // Both values go into one arg call, which fills the places in a single pass; chained calls
        // would also replace a "%2" that happened to stand in the name. A field without a name
        // contributes its text alone.
        parts.append(name.isEmpty() ? text : QCoreApplication::translate("APIError", "%1: %2").arg(name, text));
    }
    return QCoreApplication::translate("APIError", "HTTP %1: %2").arg(QString::number(m_statusCode), parts.join(QStringLiteral(". ")));
}

APIError APIError::decodingError(QString underlyingDescription, std::exception_ptr underlying)
{
    APIError e(Kind::DecodingError, QCoreApplication::translate("APIError", "Failed to decode response: %1").arg(underlyingDescription));
    e.m_underlyingDescription = underlyingDescription;
    e.m_underlying = std::move(underlying);
    return e;
}

APIError APIError::rateLimited(std::optional<double> retryAfter)
{
    const std::optional<qint64> seconds = retryAfter ? wholeSeconds(*retryAfter) : std::nullopt;
    APIError e(Kind::RateLimited, seconds ? QCoreApplication::translate("APIError", "Rate limited. Retry after %1 seconds.").arg(*seconds)
                                          : QCoreApplication::translate("APIError", "Rate limited by Jira API."));
    // Keeps the value as it came, fraction included, even when wholeSeconds refused it and the
    // message names no time.
    e.m_retryAfter = retryAfter;
    return e;
}

APIError APIError::tokenRefreshFailed(std::optional<QString> underlyingDescription, std::exception_ptr underlying)
{
    APIError e(Kind::TokenRefreshFailed, underlyingDescription
                                             ? QCoreApplication::translate("APIError", "Failed to refresh token: %1").arg(*underlyingDescription)
                                             : QCoreApplication::translate("APIError", "Failed to refresh authentication token."));
    e.m_underlyingDescription = underlyingDescription;
    e.m_underlying = std::move(underlying);
    return e;
}

APIError APIError::noValidTransition(QString issueKey, QString targetStatusId)
{
    // The message must be made before the key is moved from below. The target status's id is kept
    // for callers but not shown.
    APIError e(Kind::NoValidTransition,
               QCoreApplication::translate("APIError", "No valid transition available for %1 to the target status.").arg(issueKey));
    e.m_issueKey = std::move(issueKey);
    e.m_targetStatusId = std::move(targetStatusId);
    return e;
}

APIError APIError::invalidRequest(QString reason)
{
    APIError e(Kind::InvalidRequest, QCoreApplication::translate("APIError", "Invalid request: %1").arg(reason));
    e.m_reason = std::move(reason);
    return e;
}

APIError APIError::networkError(QString underlyingDescription, QNetworkReply::NetworkError code, bool timedOut,
                                bool sentNothing)
{
    APIError e(Kind::NetworkError, QCoreApplication::translate("APIError", "Network error: %1").arg(underlyingDescription));
    e.m_underlyingDescription = underlyingDescription;
    e.m_networkErrorCode = code;
    e.m_timedOut = timedOut;
    e.m_sentNothing = sentNothing;
    return e;
}

APIError APIError::outcomeUnknown(QString underlyingDescription, QNetworkReply::NetworkError code, bool timedOut)
{
    // The underlying description stays out of the message and is only stored.
    APIError e(Kind::OutcomeUnknown,
               QCoreApplication::translate("APIError", "The server did not confirm the change, so it may or may not have been made."));
    e.m_underlyingDescription = underlyingDescription;
    e.m_networkErrorCode = code;
    e.m_timedOut = timedOut;
    return e;
}

bool APIError::isOutcomeUnknown(const std::exception &error) noexcept
{
    // The pointer form of the cast gives null for another type instead of throwing.
    const auto *api = dynamic_cast<const APIError *>(&error);
    return api && api->kind() == Kind::OutcomeUnknown;
}

bool APIError::isOutcomeUnknown(const std::exception_ptr &error) noexcept
{
    // Rethrowing a null pointer is not allowed, so it is answered first.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // Here e is a std::exception, so this calls the other overload and not itself.
        return isOutcomeUnknown(e);
    } catch (...) {
        // Catches what does not derive from std::exception; leaving a noexcept function by an
        // exception would end the program.
        return false;
    }
}

bool APIError::isNotFound(const std::exception_ptr &error) noexcept
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        // Only the kind counts: an HttpError carrying status 404 gives false.
        return e.kind() == Kind::NotFound;
    } catch (...) {
        return false;
    }
}

APIError APIError::notFound(QString resource)
{
    APIError e(Kind::NotFound, QCoreApplication::translate("APIError", "%1 not found.").arg(resource));
    e.m_resource = std::move(resource);
    return e;
}

APIError APIError::serverError(int statusCode, std::optional<QString> message)
{
    APIError e(Kind::ServerError, message ? QCoreApplication::translate("APIError", "Server error (%1): %2").arg(QString::number(statusCode), *message)
                                          : QCoreApplication::translate("APIError", "Server error (%1)").arg(statusCode));
    e.m_statusCode = statusCode;
    e.m_serverMessage = message;
    return e;
}

APIError APIError::unauthorized()
{
    return APIError(Kind::Unauthorized, QCoreApplication::translate("APIError", "Authentication failed. Please log in again."));
}

APIError APIError::agileRefused()
{
    // Shares its kind with unauthorized(), so the kind alone cannot tell the two apart.
    return APIError(Kind::Unauthorized,
                    QCoreApplication::translate("APIError", "Jira doesn't let Tavolin use this site's board API, so "
                                                            "this can't be done here; the rest works as usual."));
}

APIError APIError::invalidCloudId()
{
    return APIError(Kind::InvalidCloudId, QCoreApplication::translate("APIError", "Invalid or missing Jira Cloud ID."));
}

bool APIError::failedBeforeSending() const noexcept
{
    if (m_kind != Kind::NetworkError)
        return false;
    // This flag outranks the timeout: a request that timed out with nothing sent still counts as
    // failed before sending.
    if (m_sentNothing)
        return true;
    // After a timeout the code is not consulted, so even ConnectionRefusedError gives false here.
    if (m_timedOut)
        return false;
    switch (m_networkErrorCode) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        // A code not listed counts as possibly sent.
        return false;
    }
}
