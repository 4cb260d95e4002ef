#pragma once

#include "create/AbstractIssueCreator.h"

#include <QPointer>

class JiraAPIClient;

// Creates issues through the REST client (POST issue), without resending.
class ApiIssueCreator : public AbstractIssueCreator
{
    Q_OBJECT
public:
    explicit ApiIssueCreator(JiraAPIClient *client, QObject *parent = nullptr);

    QCoro::Task<CreateIssueResponse> createIssue(CreateIssueRequest request) override;

private:
    QPointer<JiraAPIClient> m_client;
};
