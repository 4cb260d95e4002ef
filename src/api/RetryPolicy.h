#pragma once

#include "api/APIError.h"
#include "api/RetryStep.h"

#include <QByteArray>

#include <chrono>
#include <optional>

// When the retry routine sends a request again, and after what pause; one
// policy per request, which keeps what happened to its earlier sends:
// - a rate limit: after its Retry-After (else 2, 4, 6 s), every other
//   request of the client held back meanwhile;
// - a network failure or a server error: after 1, 2, 3 s, when the request
//   may go again after the server could have acted on it (a write that
//   must not repeat goes again only after a connection that failed before
//   sending);
// - a 401: the token provider is asked for the token to resend with, 1 s;
//   once a renewed token was refused, the agile API's refusal ends the
//   request instead (it says nothing of the session);
// at most maxRetries resends in all, each pause bounded by maxRetryPause.
// Sends nothing and waits for nothing: the client carries the steps out.
class RetryPolicy
{
public:
    static constexpr int maxRetries = 3;
    // Upper bound of any pause before a retry, whatever Retry-After says.
    static constexpr std::chrono::milliseconds maxRetryPause{120'000};

    // `resendable`: the request may go again after the server could have
    // acted on it; `judgesToken`: see JiraRequest::judgesToken; `attempt`:
    // the resends made before.
    explicit RetryPolicy(bool resendable, bool judgesToken = true, int attempt = 0);

    // The next step after a send failed with `error` (a resend counts
    // towards maxRetries). Logs the resends of transient failures.
    RetryStep afterFailure(const APIError &error);
    // After a RenewTokenAndResend step: the request was refused with the
    // Authorization header `rejected` and goes again with `renewed`.
    void tokenRenewed(const QByteArray &rejected, const QByteArray &renewed);
    // The resends decided so far, the attempt given at the start included.
    int attempt() const { return m_attempt; }

    // --- the rules ---------------------------------------------------------
    // Seconds to wait before resend number attempt + 1, or nothing when the
    // error is not retried. Unbounded; see boundedPause.
    static std::optional<double> retryDelaySeconds(const APIError &error, int attempt, bool resendable);
    // A pause in seconds as the clock can take it: NaN and negatives → 0,
    // above maxRetryPause (infinity included) → maxRetryPause.
    static std::chrono::milliseconds boundedPause(double seconds);
    // Requests that change something each time they are carried out (POST,
    // PATCH), and DELETE, whose repeat after a lost reply would find the
    // item gone and report 404 for a delete that went through.
    static bool mustNotRepeat(const QByteArray &verb);

private:
    bool m_resendable;
    bool m_judgesToken;
    int m_attempt;
    // Resent after a 401 before.
    bool m_renewedBefore = false;
    // Resent with another token than the one refused.
    bool m_tokenChanged = false;
};
