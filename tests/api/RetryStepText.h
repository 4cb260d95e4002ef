#pragma once

#include "api/APIError.h"
#include "api/RetryStep.h"

#include <QString>

#include <cmath>

// Short texts for the retry policies' tables.
namespace RetryStepText {

// "503", "429" (no Retry-After), "429=30" (Retry-After 30 s), "401",
// "token" (refresh failed), "drop" (cut after sending), "refused" (failed
// before sending), "unknown" (outcome unknown), "404", "400", "garbage".
inline APIError error(const QString &text)
{
    if (text.startsWith(QLatin1String("429=")))
        return APIError::rateLimited(text.mid(4).toDouble());
    if (text == QLatin1String("429"))
        return APIError::rateLimited(std::nullopt);
    if (text == QLatin1String("503"))
        return APIError::serverError(503, std::nullopt);
    if (text == QLatin1String("401"))
        return APIError::unauthorized();
    if (text == QLatin1String("token"))
        return APIError::tokenRefreshFailed();
    if (text == QLatin1String("drop"))
        return APIError::networkError(QStringLiteral("x"), QNetworkReply::RemoteHostClosedError);
    if (text == QLatin1String("refused"))
        return APIError::networkError(QStringLiteral("x"), QNetworkReply::ConnectionRefusedError);
    if (text == QLatin1String("unknown"))
        return APIError::outcomeUnknown(QStringLiteral("x"));
    if (text == QLatin1String("404"))
        return APIError::notFound(QStringLiteral("x"));
    if (text == QLatin1String("400"))
        return APIError::httpError(400, std::nullopt);
    return APIError::decodingError(QStringLiteral("x"));
}

// "give up", "resend 2000 held" (the others wait too), "renew 1000",
// "renew again 1000", "end session", "agile refused".
inline QString of(const RetryStep &step)
{
    const QString pause = QString::number(step.pause.count());
    switch (step.action) {
    case RetryStep::Action::GiveUp:
        return QStringLiteral("give up");
    case RetryStep::Action::Resend:
        return QStringLiteral("resend ") + pause + (step.holdsOthersBack ? QStringLiteral(" held") : QString());
    case RetryStep::Action::RenewTokenAndResend:
        return (step.renewedBefore ? QStringLiteral("renew again ") : QStringLiteral("renew ")) + pause;
    case RetryStep::Action::EndSession:
        return QStringLiteral("end session");
    case RetryStep::Action::AgileRefused:
        return QStringLiteral("agile refused");
    }
    return QStringLiteral("?");
}

} // namespace RetryStepText
