#pragma once

// The issue and comment fakes of the detail view model's tests (the other
// services' fakes are the shared ones of tests/support). Each records its
// calls; a reply can be held back by a gate or turned into an error.

#include "board/BoardTestFakes.h"
#include "detail/IssueDetailViewModel.h"
#include "support/FakeAttachmentService.h"
#include "support/FakeProjectService.h"
#include "support/FakeUserService.h"
#include "support/RecordingAnalytics.h"

#include <utility>

#include "model/JsonCodec.h"
#include "api/APIError.h"
#include "services/AbstractCommentService.h"
#include "services/UpdateIssueRequest.h"

#include <QHash>

// Holds one call back and/or fails it.
struct Hold
{
    GatePtr gate;
    QString error;
};

inline QCoro::Task<void> playHold(Hold hold)
{
    if (hold.gate)
        co_await hold.gate->wait();
    if (!hold.error.isEmpty())
        throw UserFacingError(hold.error);
}

inline Hold takeHold(QList<Hold> &holds)
{
    return holds.isEmpty() ? Hold{} : holds.takeFirst();
}

class DetailIssueService : public AbstractIssueService
{
public:
    QHash<QString, JiraIssue> issues; // what the server holds
    QList<Hold> fetchHolds;
    QStringList fetchCalls;
    QList<Hold> updateHolds;
    QStringList updateBodies; // "KEY {json}"
    QList<Scripted<QList<JiraTransition>>> transitionReplies;
    QStringList transitionCalls;
    QList<Hold> performHolds;
    QList<std::pair<QString, QString>> performCalls;
    QList<Hold> removalHolds;
    QStringList deleteCalls;
    QStringList archiveCalls;

    QCoro::Task<JiraIssue> fetchIssue(QString key) override
    {
        fetchCalls.append(key);
        auto hold = playHold(takeHold(fetchHolds));
        co_await hold;
        if (!issues.contains(key))
            throw UserFacingError(QStringLiteral("Issue does not exist"));
        co_return issues.value(key);
    }
    QCoro::Task<QList<JiraIssue>> searchIssues(QString, int) override { throw std::logic_error("not used"); }
    QCoro::Task<QList<JiraIssue>> searchAllIssues(QString, std::optional<QStringList>) override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<QList<JiraTransition>> fetchTransitions(QString key) override
    {
        transitionCalls.append(key);
        auto answering = answer(nextReply(transitionReplies));
        co_return co_await answering;
    }
    QCoro::Task<void> performTransition(QString key, QString transitionId) override
    {
        performCalls.append({key, transitionId});
        auto hold = playHold(takeHold(performHolds));
        co_await hold;
    }
    QCoro::Task<void> rankIssue(QString, QString, bool) override { co_return; }
    QCoro::Task<void> updateIssue(QString key, QMap<QString, AnyCodableValue> fields) override
    {
        UpdateIssueRequest body;
        body.fields = fields;
        // Encoding fails for values JSON cannot hold, as the real service does.
        updateBodies.append(key + QLatin1Char(' ') + QString::fromUtf8(encodeJson(body)));
        auto hold = playHold(takeHold(updateHolds));
        co_await hold;
    }
    QCoro::Task<void> deleteIssue(QString key) override
    {
        deleteCalls.append(key);
        auto hold = playHold(takeHold(removalHolds));
        co_await hold;
    }
    QCoro::Task<void> archiveIssue(QString key) override
    {
        archiveCalls.append(key);
        auto hold = playHold(takeHold(removalHolds));
        co_await hold;
    }
};

class DetailCommentService : public AbstractCommentService
{
public:
    QHash<QString, QList<JiraComment>> comments;
    QList<Hold> fetchHolds;
    QStringList fetchCalls;
    QList<Hold> addHolds;
    QStringList addCalls; // "KEY plain text"
    // The next post is not confirmed (outcomeUnknown), after the site did
    // store it (Stored) or did not (Lost).
    enum class Unconfirmed { No, Stored, Lost };
    Unconfirmed nextPost = Unconfirmed::No;

    QCoro::Task<QList<JiraComment>> fetchComments(QString key) override
    {
        fetchCalls.append(key);
        auto hold = playHold(takeHold(fetchHolds));
        co_await hold;
        co_return comments.value(key);
    }
    QCoro::Task<JiraComment> addComment(QString key, ADFDocument body) override
    {
        addCalls.append(key + QLatin1Char(' ') + body.plainText());
        auto hold = playHold(takeHold(addHolds));
        co_await hold;
        JiraComment comment;
        comment.id = QStringLiteral("c%1").arg(addCalls.size());
        comment.body = body;
        const Unconfirmed unconfirmed = std::exchange(nextPost, Unconfirmed::No);
        if (unconfirmed != Unconfirmed::Lost)
            comments[key].append(comment);
        if (unconfirmed != Unconfirmed::No)
            throw APIError::outcomeUnknown(QStringLiteral("Remote host closed the connection"));
        co_return comment;
    }
};

// An issue of project "PRJ" with a few fields set.
inline JiraIssue makeDetailIssue(const QString &key, const QString &summary = QString())
{
    JiraIssue issue = makeIssue(IssueSpec{key, QStringLiteral("3"), summary});
    JiraProject project;
    project.key = QStringLiteral("PRJ");
    project.name = QStringLiteral("Project");
    issue.mutableFields().project = project;
    JiraIssueType type;
    type.id = QStringLiteral("10001");
    type.name = QStringLiteral("Task");
    issue.mutableFields().issuetype = type;
    return issue;
}

// An attachment whose content lies on the gateway under its id.
inline JiraAttachment makeDetailAttachment(const QString &id, const QString &name, const QString &mime)
{
    JiraAttachment attachment;
    attachment.id = id;
    attachment.filename = name;
    attachment.mimeType = mime;
    attachment.content = QStringLiteral("https://api.example.test/ex/jira/c/rest/api/3/attachment/content/") + id;
    return attachment;
}

// The fakes of every service the detail view model uses, and the view model over them.
struct DetailViewModelFixture
{
    DetailIssueService issues;
    DetailCommentService comments;
    FakeUserService users;
    FakeAttachmentService attachments;
    FakeProjectService projects;
    RecordingAnalytics analytics;
    IssueDetailViewModel viewModel{&issues, &comments, &users, &attachments, &projects, &analytics};
};
