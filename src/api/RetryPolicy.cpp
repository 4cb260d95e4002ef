#include "api/RetryPolicy.h"

#include "api/ApiLogging.h"

#include <cmath>

RetryPolicy::RetryPolicy(bool resendable, bool judgesToken, int attempt)
    : m_resendable(resendable), m_judgesToken(judgesToken), m_attempt(attempt)
{
}

RetryStep RetryPolicy::afterFailure(const APIError &error)
{
    const std::optional<double> seconds = retryDelaySeconds(error, m_attempt, m_resendable);
    if (!seconds)
        return {};
    const long retryNumber = m_attempt + 1;
    const long limit = maxRetries;
    RetryStep step;
    step.action = RetryStep::Action::Resend;
    step.pause = boundedPause(*seconds);
    switch (error.kind()) {
    case APIError::Kind::RateLimited:
        qCInfo(lcNetworking, "Rate limited, retrying after %f seconds (attempt %ld/%ld)", *seconds, retryNumber, limit);
        step.holdsOthersBack = true;
        break;
    case APIError::Kind::NetworkError:
    case APIError::Kind::ServerError:
        qCInfo(lcNetworking, "Transient error, retrying after %f seconds (attempt %ld/%ld)", *seconds, retryNumber,
               limit);
        break;
    case APIError::Kind::Unauthorized:
        // A renewed token refused by the agile API says nothing of the
        // session: the platform API decides that.
        if (m_tokenChanged && !m_judgesToken)
            return {RetryStep::Action::AgileRefused};
        // One refresh may cure a refused token; the provider ends the
        // session when it does not.
        step.action = RetryStep::Action::RenewTokenAndResend;
        step.renewedBefore = m_renewedBefore;
        break;
    default:
        break;
    }
    ++m_attempt;
    return step;
}

void RetryPolicy::tokenRenewed(const QByteArray &rejected, const QByteArray &renewed)
{
    m_tokenChanged = m_tokenChanged || renewed != rejected;
    m_renewedBefore = true;
}

std::optional<double> RetryPolicy::retryDelaySeconds(const APIError &error, int attempt, bool resendable)
{
    if (attempt < 0 || attempt >= maxRetries)
        return std::nullopt;
    // A POST (create issue, add comment) is not idempotent: send it again only
    // when the server cannot have acted on it. (One that was sent and got no
    // whole reply fails with outcomeUnknown, which is never retried.)
    const double n = attempt;
    switch (error.kind()) {
    case APIError::Kind::RateLimited:
        if (const std::optional<double> retryAfter = error.retryAfter(); retryAfter && !std::isnan(*retryAfter))
            return *retryAfter;
        return 2.0 * (n + 1);
    case APIError::Kind::TokenRefreshFailed:
    case APIError::Kind::Unauthorized:
        return 1.0;
    case APIError::Kind::NetworkError:
        if (!resendable && !error.failedBeforeSending())
            return std::nullopt;
        return n + 1;
    case APIError::Kind::ServerError:
        if (!resendable)
            return std::nullopt;
        return n + 1;
    default:
        return std::nullopt;
    }
}

std::chrono::milliseconds RetryPolicy::boundedPause(double seconds)
{
    if (std::isnan(seconds) || seconds <= 0)
        return std::chrono::milliseconds(0);
    const double limit = static_cast<double>(maxRetryPause.count()) / 1000.0;
    if (seconds >= limit)
        return maxRetryPause;
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

bool RetryPolicy::mustNotRepeat(const QByteArray &verb)
{
    return verb == "POST" || verb == "PATCH" || verb == "DELETE";
}
