#pragma once

#include "model/JiraUser.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QCoro/QCoroTask>

// User reads: a text search (reply order), the signed-in user, and the users
// assignable in a project (display-name order).
class AbstractUserService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
public:
    using QObject::QObject;
    ~AbstractUserService() override = default;

    virtual QCoro::Task<QList<JiraUser>> searchUsers(QString query) = 0;
    virtual QCoro::Task<JiraUser> fetchCurrentUser() = 0;
    virtual QCoro::Task<QList<JiraUser>> fetchAssignableUsers(QString projectKey) = 0;
};
