#pragma once

#include "model/ADFDocument.h"
#include "model/JiraComment.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

// The comments of one issue, every page of them, and adding a comment.
class AbstractCommentService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AbstractCommentService() override = default;

    virtual QCoro::Task<QList<JiraComment>> fetchComments(QString issueKey) = 0;
    // Returns the comment as the server created it (with its new id).
    virtual QCoro::Task<JiraComment> addComment(QString issueKey, ADFDocument body) = 0;
};
