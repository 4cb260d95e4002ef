#pragma once

#include "api/RequestWatch.h"
#include "model/AgileBoard.h"
#include "model/AgileBoardConfiguration.h"
#include "model/JiraIssue.h"
#include "services/BoardColumn.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <QCoro/QCoroTask>
#include <optional>

// Boards of a project, a board's configuration and issues (agile API first,
// platform API when that fails), and the columns built from them.
class AbstractBoardService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AbstractBoardService() override = default;

    // Without a project key: every board of the site. Sorted by name.
    virtual QCoro::Task<QList<AgileBoard>> fetchBoards(std::optional<QString> projectKey) = 0;
    // `watch`, when given, watches the requests of the call and can give them
    // up; fetchBoardIssues tells it the issues received so far (of the total
    // the site reports, -1 when it reports none).
    virtual QCoro::Task<AgileBoardConfiguration> fetchBoardConfiguration(qint64 boardId,
                                                                         QPointer<RequestWatch> watch = {}) = 0;
    // jql: e.g. "status IN (1,2)" (see Jql::statusIn); none lists every issue.
    virtual QCoro::Task<QList<JiraIssue>> fetchBoardIssues(qint64 boardId, std::optional<QString> jql,
                                                           QPointer<RequestWatch> watch = {}) = 0;

    // One column per configured column, in configuration order; an issue joins
    // every column that lists its status. Pure computation, shared by fakes.
    virtual QList<BoardColumn> buildColumns(const AgileBoardConfiguration &configuration,
                                            const QList<JiraIssue> &issues) const;

    // The project the platform fallbacks use; written on every project change.
    virtual std::optional<QString> currentProjectKey() const = 0;
    virtual void setCurrentProjectKey(std::optional<QString> projectKey) = 0;
    // False once the agile API answered 401; true again only after clearSession().
    virtual bool agileAPIAvailable() const = 0;
    // Sign-out or another site: the agile API is tried again.
    virtual void clearSession() = 0;
};
