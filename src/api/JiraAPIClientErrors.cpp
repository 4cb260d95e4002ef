// How JiraAPIClient reads a failed reply: the error for its status, a body
// that could not be decoded.

#include "api/JiraAPIClient.h"

#include "api/ApiLogging.h"
#include "api/JiraErrorResponse.h"
#include "api/RetryAfter.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace {

// The body as text when it is valid UTF-8.
std::optional<QString> bodyText(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count) {
        if (finder.toNextBoundary() < 0)
            return text;
        ++seen;
    }
    return text.left(finder.position());
}

QString cutBody(const QByteArray &body, int count)
{
    const std::optional<QString> text = bodyText(body);
    return text ? firstCharacters(*text, count) : QStringLiteral("unknown");
}

std::optional<QString> errorMessageOf(const QByteArray &body)
{
    if (const std::optional<JiraErrorResponse> response = JiraErrorResponse::decode(body))
        return response->message();
    return std::nullopt;
}

QString urlText(const QUrl &url)
{
    return url.isEmpty() ? QStringLiteral("unknown") : url.toString(QUrl::FullyEncoded);
}

// The last path component of the URL (the query is not part of it), decoded.
QString lastPathComponent(const QUrl &url)
{
    if (url.isEmpty())
        return QCoreApplication::translate("JiraAPIClient", "Resource");
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return QStringLiteral("/");
    return QUrl::fromPercentEncoding(segments.last().toUtf8());
}

} // namespace

APIError JiraAPIClient::agileRefusedRenewedToken()
{
    qCWarning(lcNetworking, "The agile API refused a renewed token too: the site's OAuth app lacks the agile "
                            "scopes; the session stays");
    return APIError::agileRefused();
}

APIError JiraAPIClient::errorForStatus(const RawReply &reply)
{
    const int status = reply.statusCode;
    const auto longStatus = static_cast<long>(status);
    if (status == 401) {
        const std::optional<QString> message = errorMessageOf(reply.body);
        qCWarning(lcNetworking, "Unauthorized request (401): %s - %s", qUtf8Printable(urlText(reply.url)),
                  qUtf8Printable(message.value_or(QStringLiteral("no details"))));
        qCDebug(lcNetworking, "401 response body: %s",
                qUtf8Printable(bodyText(reply.body).value_or(QStringLiteral("unknown"))));
        return APIError::unauthorized();
    }
    if (status == 403) {
        qCWarning(lcNetworking, "Forbidden request (403): %s", qUtf8Printable(urlText(reply.url)));
        const std::optional<QString> message = errorMessageOf(reply.body);
        qCDebug(lcNetworking, "403 response body: %s", qUtf8Printable(message.value_or(QStringLiteral("unknown"))));
        return APIError::httpError(403, message);
    }
    if (status == 404) {
        qCWarning(lcNetworking, "Not found (404): %s", qUtf8Printable(urlText(reply.url)));
        return APIError::notFound(lastPathComponent(reply.url));
    }
    if (status == 429) {
        const std::optional<double> retryAfter =
            reply.retryAfter ? RetryAfter::seconds(*reply.retryAfter, QDateTime::currentDateTimeUtc())
                             : std::optional<double>();
        qCWarning(lcNetworking, "Rate limited, retry after: %f seconds", retryAfter.value_or(0.0));
        return APIError::rateLimited(retryAfter);
    }
    const std::optional<JiraErrorResponse> body = JiraErrorResponse::decode(reply.body);
    const std::optional<QString> message = body ? body->message() : std::nullopt;
    if (status >= 500 && status <= 599) {
        qCWarning(lcNetworking, "Server error %ld: %s", longStatus,
                  qUtf8Printable(message.value_or(QStringLiteral("unknown"))));
        qCDebug(lcNetworking, "Server error response body: %s", qUtf8Printable(cutBody(reply.body, 500)));
        return APIError::serverError(status, message);
    }
    qCWarning(lcNetworking, "HTTP error %ld: %s", longStatus, qUtf8Printable(message.value_or(QStringLiteral("unknown"))));
    qCDebug(lcNetworking, "HTTP error response body: %s", qUtf8Printable(cutBody(reply.body, 500)));
    return APIError::httpError(status, message, body ? body->errorMessages.value_or(QStringList()) : QStringList(),
                               body ? body->errors.value_or(QList<QPair<QString, QString>>())
                                    : QList<QPair<QString, QString>>());
}

APIError JiraAPIClient::decodingFailure(const QByteArray &body, const QString &description, std::exception_ptr error)
{
    qCWarning(lcNetworking, "Decoding error: %s", qUtf8Printable(description));
    if (const std::optional<QString> text = bodyText(body))
        qCDebug(lcNetworking, "Response body: %s", qUtf8Printable(firstCharacters(*text, 1000)));
    return APIError::decodingError(description, std::move(error));
}

APIError JiraAPIClient::clientGone()
{
    return APIError::networkError(tr("The request was cancelled."),
                                  QNetworkReply::OperationCanceledError);
}
