#include "services/IssueService.h"

#include "services/ServiceLogging.h"
#include "model/JiraTransitionsResponse.h"
#include "services/ArchiveIssuesRequest.h"
#include "services/ArchiveIssuesResponse.h"
#include "services/JQLSearchResponse.h"
#include "services/RankIssuesRequest.h"
#include "services/RankIssuesResponse.h"
#include "services/ServiceSupport.h"
#include "services/TransitionRequest.h"
#include "services/UpdateIssueRequest.h"

#include <QCoreApplication>
#include <QSet>

namespace {
QString notArchivedReason()
{
    return QCoreApplication::translate("IssueService", "the issue could not be archived");
}
} // namespace

IssueService::IssueService(JiraAPIClient *client, QObject *parent)
    : AbstractIssueService(parent), m_client(client)
{
}

// --- reads -------------------------------------------------------------------

QCoro::Task<JiraIssue> IssueService::fetchIssue(QString issueKey)
{
    qCDebug(lcIssueService, "Fetching issue: %s", qUtf8Printable(issueKey));
    auto issueTask = ServiceSupport::client(m_client).request<JiraIssue>(JiraEndpoint::issue(issueKey));
    JiraIssue issue = co_await std::move(issueTask);
    qCInfo(lcIssueService, "Fetched issue: %s", qUtf8Printable(issue.key()));
    co_return issue;
}

QCoro::Task<QList<JiraIssue>> IssueService::searchIssues(QString jql, int maxResults)
{
    qCDebug(lcIssueService, "Searching issues with JQL: %s", qUtf8Printable(jql));
    auto searchJQLTask = ServiceSupport::client(m_client).request<JQLSearchResponse>(
        JiraEndpoint::searchJQL(jql, maxResults));
    const auto reply = co_await std::move(searchJQLTask);
    qCInfo(lcIssueService, "JQL search returned %lld issues", static_cast<long long>(reply.issues.size()));
    co_return reply.issues;
}

QCoro::Task<QList<JiraIssue>> IssueService::searchAllIssues(QString jql, std::optional<QStringList> fields)
{
    qCDebug(lcIssueService, "Searching all issues with JQL: %s", qUtf8Printable(jql));
    const QPointer<JiraAPIClient> client = m_client;
    QList<JiraIssue> issues;
    std::optional<QString> token;
    QSet<QString> tokensSent;
    for (int page = 0;; ++page) {
        auto searchPageTask = ServiceSupport::client(client).request<JQLSearchResponse>(
            JiraEndpoint::searchJQL(jql, searchAllPageSize, token, fields));
        const auto reply = co_await std::move(searchPageTask);
        issues.append(reply.issues);
        if (!reply.nextPageToken)
            break;
        // A token already sent would fetch the same pages again, for ever.
        if (tokensSent.contains(*reply.nextPageToken)) {
            qCWarning(lcIssueService, "JQL search repeated a page token; stopping after %lld issues",
                      static_cast<long long>(issues.size()));
            break;
        }
        if (page + 1 >= maxSearchPages) {
            qCWarning(lcIssueService, "JQL search stopped after %d pages", maxSearchPages);
            break;
        }
        tokensSent.insert(*reply.nextPageToken);
        token = reply.nextPageToken;
    }
    qCInfo(lcIssueService, "JQL search returned %lld issues in total", static_cast<long long>(issues.size()));
    co_return issues;
}

QCoro::Task<QList<JiraTransition>> IssueService::fetchTransitions(QString issueKey)
{
    qCDebug(lcIssueService, "Fetching transitions for issue: %s", qUtf8Printable(issueKey));
    auto transitionsTask = ServiceSupport::client(m_client).request<JiraTransitionsResponse>(
        JiraEndpoint::transitions(issueKey));
    const auto reply = co_await std::move(transitionsTask);
    qCInfo(lcIssueService, "Fetched %lld transitions for %s", static_cast<long long>(reply.transitions.size()),
           qUtf8Printable(issueKey));
    co_return reply.transitions;
}

// --- changes (sent once) ------------------------------------------------------

QCoro::Task<void> IssueService::performTransition(QString issueKey, QString transitionId)
{
    qCDebug(lcIssueService, "Performing transition %s on issue: %s", qUtf8Printable(transitionId),
            qUtf8Printable(issueKey));
    auto doTransitionTask = ServiceSupport::client(m_client).requestNoContent(
        JiraEndpoint::doTransition(issueKey), JiraAPIClient::jsonBody(TransitionRequest{{transitionId}}));
    co_await std::move(doTransitionTask);
    qCInfo(lcIssueService, "Transition %s completed for %s", qUtf8Printable(transitionId), qUtf8Printable(issueKey));
}

QCoro::Task<void> IssueService::rankIssue(QString issueKey, QString targetKey, bool before)
{
    const QByteArray direction = before ? QByteArrayLiteral("before") : QByteArrayLiteral("after");
    qCDebug(lcIssueService, "Ranking %s %s %s", qUtf8Printable(issueKey), direction.constData(), qUtf8Printable(targetKey));
    RankIssuesRequest body;
    body.issues.append(issueKey);
    if (before)
        body.rankBeforeIssue = targetKey;
    else
        body.rankAfterIssue = targetKey;
    // 204 when every issue moved; 207 lists the ones that did not, which is a
    // failure of this call and not a success.
    auto rankIssuesTask = ServiceSupport::client(m_client).requestOnce<RankIssuesResponse>(
        JiraEndpoint::rankIssues(), JiraAPIClient::jsonBody(body));
    const RankIssuesResponse reply = co_await std::move(rankIssuesTask);
    if (!reply.isComplete()) {
        const QString message = reply.failureMessage();
        qCCritical(lcIssueService, "Rank of %s was refused: %s", qUtf8Printable(issueKey), qUtf8Printable(message));
        throw APIError::httpError(207, message);
    }
    qCInfo(lcIssueService, "Ranked %s %s %s", qUtf8Printable(issueKey), direction.constData(), qUtf8Printable(targetKey));
}

QCoro::Task<void> IssueService::updateIssue(QString issueKey, QMap<QString, AnyCodableValue> fields)
{
    qCDebug(lcIssueService, "Updating issue: %s", qUtf8Printable(issueKey));
    auto editIssueTask = ServiceSupport::client(m_client).requestNoContent(
        JiraEndpoint::editIssue(issueKey), JiraAPIClient::jsonBody(UpdateIssueRequest{std::move(fields)}));
    co_await std::move(editIssueTask);
    qCInfo(lcIssueService, "Updated issue: %s", qUtf8Printable(issueKey));
}

QCoro::Task<void> IssueService::deleteIssue(QString issueKey)
{
    qCDebug(lcIssueService, "Deleting issue: %s", qUtf8Printable(issueKey));
    auto deleteIssueTask = ServiceSupport::client(m_client).requestNoContent(JiraEndpoint::deleteIssue(issueKey));
    co_await std::move(deleteIssueTask);
    qCInfo(lcIssueService, "Deleted issue: %s", qUtf8Printable(issueKey));
}

QCoro::Task<void> IssueService::archiveIssue(QString issueKey)
{
    qCDebug(lcIssueService, "Archiving issue: %s", qUtf8Printable(issueKey));
    ArchiveIssuesRequest body;
    body.issueIdsOrKeys.append(issueKey);
    auto archiveIssuesTask = ServiceSupport::client(m_client).request<ArchiveIssuesResponse>(
        JiraEndpoint::archiveIssues(), JiraAPIClient::jsonBody(std::move(body)));
    const auto reply = co_await std::move(archiveIssuesTask);
    if (!reply.numberOfIssuesUpdated || *reply.numberOfIssuesUpdated < 1) {
        const QString reason = reply.firstErrorMessage().value_or(notArchivedReason());
        qCCritical(lcIssueService, "Archive of %s reported no updates: %s", qUtf8Printable(issueKey),
                   qUtf8Printable(reason));
        // Not found to archive: the caller reads the issue to learn why.
        if (reply.reportsNotFound())
            throw APIError::notFound(issueKey);
        throw APIError::invalidRequest(reason);
    }
    qCInfo(lcIssueService, "Archived issue: %s", qUtf8Printable(issueKey));
}
