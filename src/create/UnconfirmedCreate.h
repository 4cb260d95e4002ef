#pragma once

#include "create/CreateIssueResponse.h"
#include "model/JiraIssue.h"

#include <QList>
#include <QString>

#include <optional>

// A create request whose reply was lost may have made the issue: the site is
// searched for it. What counts as the issue this create made: one the
// signed-in user created in the project within the last minutes, with the
// summary and issue type that were sent. Nothing is taken on a guess: two
// such issues are as good as none.
class UnconfirmedCreate
{
public:
    // At most this many candidates are read.
    static constexpr int maxCandidates = 10;

    // The search for the issue, sent `elapsedMs` after the create request
    // went out: the project's issues the signed-in user created since a
    // little before then, with the summary as a phrase, newest first. The
    // project key and the summary are data, never part of the query's form.
    static QString query(const QString &projectKey, const QString &summary, qint64 elapsedMs);

    // What the candidates found tell of the create: made when one of them
    // fits (the summary, leading and trailing white space aside, under
    // canonical equivalence, and the issue type that were sent), not made
    // when none does, nothing when more than one does.
    static std::optional<bool> made(const QList<JiraIssue> &candidates, const QString &summary,
                                    const QString &issueTypeId);
    // The one candidate that fits, when exactly one does.
    static std::optional<CreateIssueResponse> pick(const QList<JiraIssue> &candidates, const QString &summary,
                                                   const QString &issueTypeId);

private:
    // The candidates that fit, up to two (two are as good as more).
    static QList<JiraIssue> fitting(const QList<JiraIssue> &candidates, const QString &summary,
                                    const QString &issueTypeId);
};
