#pragma once

#include "api/APIError.h"
#include "services/Attempt.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

// What became of a change the site is sent once (a transition, a rank, a
// field save), and how it is settled when its reply is lost.
//
// The change is sent once (the client sends it once more only after a 429 or
// a 401, which mean the site did nothing). A reply that never came whole
// leaves the outcome unknown: then what the site holds is read back, and the
// caller shows that and says what it found. The change is never sent again
// on a guess.
template<class Seen>
struct SettledChange
{
    enum class Outcome {
        Made,    // the site confirmed it
        Refused, // the site answered with an error, or nothing reached it: nothing was done
        Reread,  // no whole reply; `seen` is what the site holds now
        Unread,  // no whole reply, and reading the site back failed too
    };

    Outcome outcome = Outcome::Refused;
    // Refused: why (the user-facing description). Reread, Unread: why the
    // reply was lost, for the log.
    QString failure;
    // Refused: what was thrown, for callers that tell failures apart.
    std::exception_ptr error;
    // Reread: what the site holds.
    std::optional<Seen> seen;
    // Unread: why the read back failed.
    QString readFailure;

    bool made() const { return outcome == Outcome::Made; }
    bool refused() const { return outcome == Outcome::Refused; }
    // The outcome was not confirmed (whether or not it could be read back).
    bool unconfirmed() const { return outcome == Outcome::Reread || outcome == Outcome::Unread; }
};

// Sends the change `send` starts; when its reply is lost, awaits `reread`
// (a read of what the site holds, retried by the client like every read).
// Never throws.
template<class Seen>
QCoro::Task<SettledChange<Seen>> settleChange(std::function<QCoro::Task<void>()> send,
                                              std::function<QCoro::Task<Seen>()> reread)
{
    SettledChange<Seen> settled;
    auto sending = attempt<void>(std::move(send));
    const Attempt<void> sent = co_await sending;
    if (sent.succeeded()) {
        settled.outcome = SettledChange<Seen>::Outcome::Made;
        co_return settled;
    }
    settled.failure = sent.failure;
    if (!APIError::isOutcomeUnknown(sent.error)) {
        settled.error = sent.error;
        co_return settled;
    }
    auto reading = attempt<Seen>(std::move(reread));
    const Attempt<Seen> read = co_await reading;
    if (read.succeeded()) {
        settled.outcome = SettledChange<Seen>::Outcome::Reread;
        settled.seen = read.value;
    } else {
        settled.outcome = SettledChange<Seen>::Outcome::Unread;
        settled.readFailure = read.failure;
    }
    co_return settled;
}
