#pragma once

// The issue creator fake of the create view model's tests (the services'
// fakes are the shared ones of tests/support). It records its calls;
// replies are taken from a queue (a value or an error, optionally held back
// by a gate).

#include "core/AnalyticsClient.h"
#include "api/APIError.h"
#include "create/AbstractIssueCreator.h"
#include "create/CreateIssueViewModel.h"
#include "model/JiraProject.h"
#include "model/UserFacingError.h"
#include "support/FakeAttachmentService.h"
#include "support/FakeFieldService.h"
#include "support/FakeIssueService.h"
#include "support/FakeProjectService.h"
#include "support/FakeReplies.h"
#include "support/FakeUserService.h"
#include "support/RecordingAnalytics.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

// A scripted error reply: fail("message").
struct Failure
{
    QString message;

    // For the shared fakes, which take their replies as Scripted.
    template<class T>
    operator Scripted<T>() const
    {
        return {T(), message, {}};
    }
};

inline Failure fail(const QString &message)
{
    return {message};
}

template<class T>
struct Reply
{
    T value{};
    QString error;
    GatePtr gate;

    Reply() = default;
    Reply(T v, GatePtr g = {}) : value(std::move(v)), gate(std::move(g)) {}
    Reply(Failure failure, GatePtr g = {}) : error(failure.message), gate(std::move(g)) {}
    // For the shared fakes, which take their replies as Scripted.
    operator Scripted<T>() const { return {value, error, gate}; }
};

template<class T>
Reply<T> ok(T value, GatePtr gate = {})
{
    return Reply<T>(std::move(value), std::move(gate));
}

template<class T>
QCoro::Task<T> playReply(Reply<T> reply)
{
    if (reply.gate)
        co_await reply.gate->wait();
    if (!reply.error.isEmpty())
        throw UserFacingError(reply.error);
    co_return T(reply.value);
}

// Takes the next reply (or a default one) and plays it.
template<class T>
QCoro::Task<T> play(QList<Reply<T>> &queue)
{
    return playReply(queue.isEmpty() ? Reply<T>{} : queue.takeFirst());
}

class FakeIssueCreator : public AbstractIssueCreator
{
public:
    QList<Reply<CreateIssueResponse>> replies;
    QList<CreateIssueRequest> calls;
    bool nextUnconfirmed = false; // the next request is sent but its answer never comes

    QCoro::Task<CreateIssueResponse> createIssue(CreateIssueRequest request) override
    {
        calls.append(request);
        if (std::exchange(nextUnconfirmed, false))
            throw APIError::outcomeUnknown(QStringLiteral("Remote host closed the connection"));
        return play(replies);
    }
};

// The fakes of every service the create view model uses, and a view model of
// project "HBR" over them.
struct CreateViewModelFixture
{
    FakeProjectService projects;
    FakeFieldService fields;
    FakeIssueService issues;
    FakeAttachmentService attachments;
    FakeUserService users;
    FakeIssueCreator creator;
    RecordingAnalytics analytics;
    std::unique_ptr<CreateIssueViewModel> vm = std::make_unique<CreateIssueViewModel>(
        "HBR", CreateIssueViewModel::Services{&projects, &fields, &issues, &attachments, &users, &creator, &analytics});
};
