#pragma once

// Building blocks of the scripted fakes that view-model tests put in place of
// the services: a gate that holds a reply back until the test releases it,
// and one scripted answer (a value or an error message).

#include <QString>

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
    QString error;
    GatePtr gate;
};

template<>
struct Scripted<void>
{
    QString error;
    GatePtr gate;
};

inline GatePtr makeGate()
{
    return std::make_shared<Gate>();
}

