#pragma once

#include <chrono>

// What the client does after a send failed, as a retry policy (RetryPolicy,
// ChangeRetryPolicy) decides it.
struct RetryStep
{
    enum class Action {
        // The failure stands: it reaches the caller as it is.
        GiveUp,
        // Send the same request again after `pause`.
        Resend,
        // Ask the token provider which token to resend with (renewedBefore
        // tells it whether this request was resent after a 401 already);
        // with one, send again after `pause`, else the 401 stands.
        RenewTokenAndResend,
        // The renewed token was refused too: tell the token provider (it
        // ends the session), then the 401 stands.
        EndSession,
        // The agile API refused a renewed token as well: fail with
        // APIError::agileRefused; the session stays.
        AgileRefused,
    };

    Action action = Action::GiveUp;
    std::chrono::milliseconds pause{0};
    // A rate limit's pause: the client's other requests wait for it too.
    bool holdsOthersBack = false;
    // For RenewTokenAndResend: see TokenProvider::tokenAfterRejection.
    bool renewedBefore = false;

    bool resends() const { return action == Action::Resend || action == Action::RenewTokenAndResend; }
};
