#include "create/ApiIssueCreator.h"

#include <QCoreApplication>

#include "api/APIError.h"
#include "api/JiraAPIClient.h"

ApiIssueCreator::ApiIssueCreator(JiraAPIClient *client, QObject *parent)
    : AbstractIssueCreator(parent), m_client(client)
{
}

QCoro::Task<CreateIssueResponse> ApiIssueCreator::createIssue(CreateIssueRequest request)
{
    if (!m_client)
        throw APIError::invalidRequest(QCoreApplication::translate("ApiIssueCreator", "No API client"));
    auto sending = m_client->requestOnce<CreateIssueResponse>(JiraEndpoint::createIssue(),
                                                              JiraAPIClient::jsonBody(std::move(request)));
    CreateIssueResponse response = co_await sending;
    co_return response;
}
