#pragma once

#include "api/APIError.h"
#include "services/Attempt.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// What became of a change the site is sent once (a transition, a rank, a
// field save, a comment, a create, a delete or an archive, an upload), and
// how it is settled when its reply is lost.
//
// The change is sent once (the client sends it once more only after a 429 or
// a 401, which mean the site did nothing). A reply that never came whole
// leaves the outcome unknown: then what the site holds is read back, and the
// change's read-back rule tells from it whether the change is there. The
// change is never sent again on a guess.
//
// A kind of change brings its send, its read-back and its rule; what the
// user is told of a lost reply is worded by UnconfirmedChangeNote.

enum class ChangeOutcome {
    Made,    // the site confirmed it, or has it when read back
    NotMade, // the site refused it (or nothing reached it), or does not have it when read back
    Unknown, // no whole reply, and the site could not be read back or what it holds does not tell
};

// The site's reply to a change that answers with something (the comment
// posted, the issue created, the file uploaded).
template<class Reply>
struct ChangeReply
{
    std::optional<Reply> reply; // set when the site confirmed the change
};

template<>
struct ChangeReply<void>
{
};

// Tells from what the site holds whether the change is there: true or false,
// or nothing when what was read does not tell.
template<class Seen>
using ReadBackRule = std::function<std::optional<bool>(const Seen &)>;

template<class Seen, class Reply = void>
struct SettledChange : ChangeReply<Reply>
{
    ChangeOutcome outcome = ChangeOutcome::NotMade;
    // No whole reply came: the outcome is what the read-back told.
    bool replyLost = false;
    // Refused: why (the user-facing description). Reply lost: why, for the log.
    QString failure;
    // Refused: what was thrown, for callers that tell failures apart.
    std::exception_ptr error;
    // Reply lost: what the site holds, when it could be read back.
    std::optional<Seen> seen;
    // Reply lost, and reading the site back failed: why, and what was thrown.
    QString readFailure;
    std::exception_ptr readError;

    bool made() const { return outcome == ChangeOutcome::Made; }
    // The site's reply said made.
    bool confirmed() const { return made() && !replyLost; }
    // The site's reply said no (or nothing reached the site): nothing was done.
    bool refused() const { return outcome == ChangeOutcome::NotMade && !replyLost; }
    // No whole reply: settled (or not) by reading the site back.
    bool unconfirmed() const { return replyLost; }
    // Reply lost: whether the site has the change, nothing when that is not known.
    std::optional<bool> madeAsRead() const
    {
        if (outcome == ChangeOutcome::Unknown)
            return std::nullopt;
        return made();
    }
};

// Sends the change `send` starts, once. Made, with the reply; NotMade when
// the site refused it; with its reply lost, Unknown and `replyLost`, for
// settleReadBack to settle. Never throws.
template<class Seen, class Reply = void>
QCoro::Task<SettledChange<Seen, Reply>> sendChange(std::type_identity_t<std::function<QCoro::Task<Reply>()>> send)
{
    SettledChange<Seen, Reply> settled;
    auto sending = attempt<Reply>(std::move(send));
    Attempt<Reply> sent = co_await sending;
    if (sent.succeeded()) {
        settled.outcome = ChangeOutcome::Made;
        if constexpr (!std::is_void_v<Reply>)
            settled.reply = std::move(sent.value);
        co_return settled;
    }
    settled.failure = sent.failure;
    if (APIError::isOutcomeUnknown(sent.error)) {
        settled.outcome = ChangeOutcome::Unknown;
        settled.replyLost = true;
    } else {
        settled.error = sent.error;
    }
    co_return settled;
}

// Settles a change whose reply was lost by what the site gave when read back
// (`read`), under the change's `rule`.
template<class Seen, class Reply>
void settleReadBack(SettledChange<Seen, Reply> &settled, const Attempt<Seen> &read,
                    const std::type_identity_t<ReadBackRule<Seen>> &rule)
{
    if (!read.succeeded()) {
        settled.outcome = ChangeOutcome::Unknown;
        settled.readFailure = read.failure;
        settled.readError = read.error;
        return;
    }
    settled.seen = read.value;
    const std::optional<bool> made = rule(*read.value);
    settled.outcome = !made ? ChangeOutcome::Unknown : *made ? ChangeOutcome::Made : ChangeOutcome::NotMade;
}

// Sends the change `send` starts, once; when its reply is lost, awaits
// `reread` (a read of what the site holds, retried by the client like every
// read) and settles the change by `rule`. With an `owner`, the site is not
// read back once the owner is gone (the outcome stays Unknown). Never throws.
// (The parameters' types are named by the template's arguments, never
// deduced from the lambdas given.)
template<class Seen, class Reply = void>
QCoro::Task<SettledChange<Seen, Reply>>
settleChange(std::type_identity_t<std::function<QCoro::Task<Reply>()>> send,
             std::type_identity_t<std::function<QCoro::Task<Seen>()>> reread,
             std::type_identity_t<ReadBackRule<Seen>> rule, const QObject *owner = nullptr)
{
    const QPointer<const QObject> guard(owner);
    auto sending = sendChange<Seen, Reply>(std::move(send));
    SettledChange<Seen, Reply> settled = co_await sending;
    if (!settled.replyLost || (owner && !guard))
        co_return settled;
    auto reading = attempt<Seen>(std::move(reread));
    const Attempt<Seen> read = co_await reading;
    settleReadBack(settled, read, rule);
    co_return settled;
}

// A read-back in which the site's 404 means the thing is not there (an issue
// deleted, or archived out of reach): nothing, where other failures throw.
template<class T>
QCoro::Task<std::optional<T>> readUnlessGone(std::function<QCoro::Task<T>()> read)
{
    auto reading = attempt<T>(std::move(read));
    Attempt<T> done = co_await reading;
    if (done.succeeded())
        co_return std::move(done.value);
    if (APIError::isNotFound(done.error))
        co_return std::optional<T>();
    std::rethrow_exception(done.error);
}
