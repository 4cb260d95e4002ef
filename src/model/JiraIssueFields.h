#pragma once

#include "model/ADFDocument.h"
#include "model/AdditionalFieldMap.h"
#include "model/AnyCodableValue.h"
#include "model/EpicLink.h"
#include "model/IssueCommentContainer.h"
#include "model/IssueComponent.h"
#include "model/IssueLink.h"
#include "model/IssueResolution.h"
#include "model/IssueVotes.h"
#include "model/IssueWatches.h"
#include "model/JiraAttachment.h"
#include "model/JiraFixVersion.h"
#include "model/JiraIssue.h"
#include "model/JiraIssueType.h"
#include "model/JiraPriority.h"
#include "model/JiraProject.h"
#include "model/JiraSprint.h"
#include "model/JiraStatus.h"
#include "model/JiraUser.h"
#include "model/JsonCodec.h"
#include "model/ParentIssue.h"
#include "model/SharedOptional.h"
#include "model/TimeTracking.h"
#include "model/WorklogContainer.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The fields object of an issue.
//
// 29 well-known fields are typed (all optional but the summary); the
// description is a rich-text document, also when Jira sent plain text (then a
// document of one paragraph); every other non-null field whose key is not in
// CardFieldDisplay::excludedFieldIds() or standardFieldIds() is kept by key in
// additionalFields as a JSON value, also when the same key feeds a typed field
// (reporter, created, sprint, ...). Custom fields land there.
//
// Decoding (JsonCodec<JiraIssueFields>) fails when "summary" is missing, null
// or not text, or when a typed field is present, not null and does not decode
// (the error names the path, "issues[3].fields.priority.name"). A description
// that is neither a valid document nor text does not fail the issue: it is
// kept as unreadableDescription (never as no description, so that nothing
// takes it for empty and writes over it). An untyped field that does not
// decode is dropped without failing the issue.
//
// The records and lists are held out of line (SharedOptional): an absent one
// costs a pointer, and the same status, people, project, versions, sprint or
// parent read more than once from one reply are held once.
//
// Encoding writes "summary", then the present typed fields in declaration
// order, then every additional field whose key is not one of the 29 typed
// keys (a caller's null is written as null).
struct JiraIssueFields
{
    using Resolution = IssueResolution;
    using Component = IssueComponent;
    using CommentContainer = IssueCommentContainer;
    using Parent = ParentIssue;
    using Link = IssueLink;
    using Watches = IssueWatches;
    using Votes = IssueVotes;
    using Worklogs = WorklogContainer;
    using Epic = EpicLink;

    QString summary;
    SharedOptional<ADFDocument> description;
    // Present when Jira sent a description that reads neither as a document
    // nor as text (nested too deep, a malformed node): the text that could be
    // found in it, possibly empty. `description` is then absent. Not written.
    SharedOptional<QString> unreadableDescription;
    SharedOptional<JiraStatus> status;
    SharedOptional<JiraIssueType> issuetype;
    SharedOptional<JiraPriority> priority;
    SharedOptional<JiraUser> assignee;
    SharedOptional<JiraUser> reporter;
    SharedOptional<JiraUser> creator;
    SharedOptional<JiraProject> project;
    std::optional<QString> created;
    std::optional<QString> updated;
    std::optional<QString> duedate;
    std::optional<QString> resolutiondate;
    SharedOptional<IssueResolution> resolution;
    SharedOptional<QList<QString>> labels;
    SharedOptional<QList<JiraFixVersion>> fixVersions;
    SharedOptional<QList<IssueComponent>> components;
    SharedOptional<QList<JiraAttachment>> attachment;
    SharedOptional<IssueCommentContainer> comment;
    SharedOptional<QList<JiraIssue>> subtasks;
    SharedOptional<ParentIssue> parent;
    SharedOptional<QList<IssueLink>> issuelinks;
    SharedOptional<IssueWatches> watches;
    SharedOptional<IssueVotes> votes;
    SharedOptional<WorklogContainer> worklog;
    SharedOptional<TimeTracking> timetracking;
    SharedOptional<JiraSprint> sprint;
    SharedOptional<EpicLink> epic;
    std::optional<double> storyPoints;
    AdditionalFieldMap additionalFields;

    // The JSON keys of the 29 typed fields. Created once, thread-safe.
    static const QSet<QString> &knownFieldKeys();
    // The typed fields' keys the app asks the site for when it names no
    // fields of its own (24 of the 29). Created once, thread-safe.
    static const QStringList &requestedFieldKeys();

    friend bool operator==(const JiraIssueFields &a, const JiraIssueFields &b);
    friend bool operator!=(const JiraIssueFields &a, const JiraIssueFields &b) { return !(a == b); }
};

template<>
struct JsonCodec<JiraIssueFields>
{
    static JiraIssueFields decode(const JsonView &value, const CodingPath &path);
    static QJsonValue encode(const JiraIssueFields &fields, const CodingPath &path);
    static bool equal(const JiraIssueFields &a, const JiraIssueFields &b) { return a == b; }
};
