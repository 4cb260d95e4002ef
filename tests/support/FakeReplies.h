#pragma once

// Building blocks of the scripted fakes that view-model tests put in place of
// the services: a gate that holds a reply back until the test releases it,
// one scripted answer (a value or an error message), and the answers a
// fake's method gives, call by call.

#include "model/UserFacingError.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>
#include <vector>

// Holds a fake's reply back until the test releases it.
class Gate
{
public:
    void release()
    {
        m_open = true;
        auto waiters = std::move(m_waiters);
        m_waiters.clear();
        for (auto handle : waiters)
            handle.resume();
    }
    bool isOpen() const { return m_open; }

    auto wait()
    {
        struct Awaiter
        {
            Gate *gate;
            bool await_ready() const noexcept { return gate->m_open; }
            void await_suspend(std::coroutine_handle<> handle) { gate->m_waiters.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

using GatePtr = std::shared_ptr<Gate>;

// One scripted answer: a value or an error message, optionally held by a gate.
template<class T>
struct Scripted
{
    T value{};
    QString error{};
    GatePtr gate{};
};

template<>
struct Scripted<void>
{
    QString error{};
    GatePtr gate{};
};

inline GatePtr makeGate()
{
    return std::make_shared<Gate>();
}

// The next answer of a queue, or a default one (an empty value) when none is left.
template<class T>
Scripted<T> nextReply(QList<Scripted<T>> &queue)
{
    return queue.isEmpty() ? Scripted<T>{} : queue.takeFirst();
}

// Plays one answer: waits for its gate, then throws its error or gives its value.
template<class T>
QCoro::Task<T> answer(Scripted<T> reply)
{
    if (reply.gate)
        co_await reply.gate->wait();
    if (!reply.error.isEmpty())
        throw UserFacingError(reply.error);
    co_return reply.value;
}

inline QCoro::Task<void> answer(Scripted<void> reply)
{
    if (reply.gate)
        co_await reply.gate->wait();
    if (!reply.error.isEmpty())
        throw UserFacingError(reply.error);
}

// The answers of one method of a fake: those queued for the next calls, in
// call order; then the one set for the call's argument (a search's query,
// say, where the calls follow typing); then the standing one (an empty
// value unless set).
template<class T>
struct ScriptedReplies
{
    QList<Scripted<T>> queued;
    QHash<QString, Scripted<T>> forArgument;
    Scripted<T> standing;

    Scripted<T> take(const QString &argument = QString())
    {
        if (!queued.isEmpty())
            return queued.takeFirst();
        return forArgument.value(argument, standing);
    }

    // The answer set for an argument (or the standing one) as it is now,
    // held back by a gate: to queue for a call that must wait.
    Scripted<T> held(const QString &argument, GatePtr gate) const
    {
        Scripted<T> reply = forArgument.value(argument, standing);
        reply.gate = std::move(gate);
        return reply;
    }
};
