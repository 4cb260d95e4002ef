#pragma once

#include "model/JiraField.h"
#include "services/CreateMetaResponse.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

// Field definitions of the site and create metadata of one issue type in one
// project. Both are cached for the current site and user; clearSession()
// drops everything (sign-out, another site).
class AbstractFieldService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AbstractFieldService() override = default;

    virtual QCoro::Task<QList<JiraField>> fetchFields(bool forceRefresh) = 0;
    virtual QCoro::Task<CreateMetaResponse> fetchCreateMeta(QString projectKey,
                                                            QString issueTypeId) = 0;
    virtual void clearSession() = 0;
};
