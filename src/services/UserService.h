#pragma once

#include "services/AbstractUserService.h"

#include <QPointer>

class JiraAPIClient;

// User reads of the platform API, one GET each through the client's retry
// routine. Keeps nothing.
class UserService : public AbstractUserService
{
    Q_OBJECT
public:
    explicit UserService(JiraAPIClient *client, QObject *parent = nullptr);

    QCoro::Task<QList<JiraUser>> searchUsers(QString query) override;
    QCoro::Task<JiraUser> fetchCurrentUser() override;
    QCoro::Task<QList<JiraUser>> fetchAssignableUsers(QString projectKey) override;

private:
    QPointer<JiraAPIClient> m_client;
};
