#pragma once

// Builders of the detail view model's tests, and the view model over the
// shared service fakes of tests/support.

#include "board/BoardTestFakes.h"
#include "detail/IssueDetailViewModel.h"
#include "support/FakeAttachmentService.h"
#include "support/FakeCommentService.h"
#include "support/FakeIssueService.h"
#include "support/FakeProjectService.h"
#include "support/FakeUserService.h"
#include "support/RecordingAnalytics.h"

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
    FakeIssueService issues;
    FakeCommentService comments;
    FakeUserService users;
    FakeAttachmentService attachments;
    FakeProjectService projects;
    RecordingAnalytics analytics;
    IssueDetailViewModel viewModel{&issues, &comments, &users, &attachments, &projects, &analytics};
};
