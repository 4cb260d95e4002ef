#pragma once

#include "create/CreateIssueRequest.h"
#include "create/CreateIssueResponse.h"

#include <QObject>
#include <QCoro/QCoroTask>

// Sends one create-issue request. It is sent exactly once: a timeout or a
// server error after the request went out may still have created the issue,
// so a resend could create a duplicate. Failures are thrown.
class AbstractIssueCreator : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AbstractIssueCreator() override = default;

    virtual QCoro::Task<CreateIssueResponse> createIssue(CreateIssueRequest request) = 0;
};
