#include "services/CommentService.h"

#include "api/APIError.h"

#include "services/ServiceLogging.h"
#include "model/JiraCommentsResponse.h"
#include "services/AddCommentRequest.h"
#include "services/ServiceSupport.h"

CommentService::CommentService(JiraAPIClient *client, QObject *parent)
    : AbstractCommentService(parent), m_client(client)
{
}

QCoro::Task<QList<JiraComment>> CommentService::fetchComments(QString issueKey)
{
    qCDebug(lcCommentService, "Fetching comments for issue: %s", qUtf8Printable(issueKey));
    const QPointer<JiraAPIClient> client = m_client;
    QList<JiraComment> comments;
    qint64 startAt = 0;
    for (int page = 0;; ++page) {
        std::optional<JiraCommentsResponse> received;
        try {
            auto commentsTask = ServiceSupport::client(client).request<JiraCommentsResponse>(
                JiraEndpoint::comments(issueKey, startAt, pageSize));
            received = co_await std::move(commentsTask);
        } catch (const APIError &error) {
            // The address ends in "comment": what the site did not find is the issue.
            if (error.kind() == APIError::Kind::NotFound)
                throw APIError::notFound(issueKey);
            throw;
        }
        const JiraCommentsResponse &reply = *received;
        comments.append(reply.comments);
        // Advance by what arrived, not by the page size asked for.
        startAt += reply.comments.size();
        qCDebug(lcCommentService, "Fetched %lld/%lld comments", static_cast<long long>(comments.size()),
                static_cast<long long>(reply.total));
        if (startAt >= reply.total)
            break;
        // A page that brings nothing would ask for the same start again for ever.
        if (reply.comments.isEmpty()) {
            qCWarning(lcCommentService, "Empty comment page at %lld of %lld for %s; stopping",
                      static_cast<long long>(startAt), static_cast<long long>(reply.total),
                      qUtf8Printable(issueKey));
            break;
        }
        if (page + 1 >= maxPages) {
            qCWarning(lcCommentService, "Stopped reading comments of %s after %d pages", qUtf8Printable(issueKey),
                      maxPages);
            break;
        }
    }
    qCInfo(lcCommentService, "Fetched total %lld comments for %s", static_cast<long long>(comments.size()),
           qUtf8Printable(issueKey));
    co_return comments;
}

QCoro::Task<JiraComment> CommentService::addComment(QString issueKey, ADFDocument body)
{
    qCDebug(lcCommentService, "Adding comment to issue: %s", qUtf8Printable(issueKey));
    JiraAPIClient &client = ServiceSupport::client(m_client);
    std::optional<JiraComment> added;
    try {
        auto addCommentTask = client.request<JiraComment>(
            JiraEndpoint::addComment(issueKey), JiraAPIClient::jsonBody(AddCommentRequest{std::move(body)}));
        added = co_await std::move(addCommentTask);
    } catch (const APIError &error) {
        // The address ends in "comment": what the site did not find is the issue.
        if (error.kind() == APIError::Kind::NotFound)
            throw APIError::notFound(issueKey);
        throw;
    }
    const JiraComment comment = *added;
    qCInfo(lcCommentService, "Added comment %s to %s", qUtf8Printable(comment.id), qUtf8Printable(issueKey));
    co_return comment;
}
