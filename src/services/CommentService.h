#pragma once

#include "services/AbstractCommentService.h"

#include <QPointer>

class JiraAPIClient;

// The comments of an issue, page after page, and new comments. Keeps nothing.
class CommentService : public AbstractCommentService
{
    Q_OBJECT
public:
    static constexpr int pageSize = 50;
    // Bound of the page loop (100,000 comments), far above any real issue.
    static constexpr int maxPages = 2000;

    explicit CommentService(JiraAPIClient *client, QObject *parent = nullptr);

    QCoro::Task<QList<JiraComment>> fetchComments(QString issueKey) override;
    QCoro::Task<JiraComment> addComment(QString issueKey, ADFDocument body) override;

private:
    QPointer<JiraAPIClient> m_client;
};
