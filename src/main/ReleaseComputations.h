#pragma once

#include "model/JiraFixVersion.h"
#include "model/JiraIssue.h"
#include "services/BoardColumn.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

// One group of the release section's issue list.
struct ReleaseIssueGroup
{
    QString id;
    QString name;
    QList<JiraIssue> issues;

    friend bool operator==(const ReleaseIssueGroup &a, const ReleaseIssueGroup &b)
    {
        return a.id == b.id && a.name == b.name && a.issues == b.issues;
    }
};

// A release's issues counted by status category.
struct ReleaseProgress
{
    int toDo = 0;
    int inProgress = 0;
    int done = 0;

    int total() const { return toDo + inProgress + done; }
    friend bool operator==(const ReleaseProgress &a, const ReleaseProgress &b)
    {
        return a.toDo == b.toDo && a.inProgress == b.inProgress && a.done == b.done;
    }
};

// "due tomorrow", "overdue by 3 days", ...
struct DueDescription
{
    QString text;
    bool overdue = false;

    friend bool operator==(const DueDescription &a, const DueDescription &b)
    {
        return a.text == b.text && a.overdue == b.overdue;
    }
};

// What the release section computes from the release view model's state.
// Pure: the moment, the time zone and the locale are arguments.
namespace ReleaseComputations {

// The list after an issue changed elsewhere: replaced where it stands while
// it still carries the version (or its fix versions are unknown), removed
// when it no longer does, appended when it newly does.
QList<JiraIssue> applyIssueUpdate(const JiraIssue &issue, const QList<JiraIssue> &issues,
                                  const QString &versionId);

// Versions neither released nor archived (an absent flag counts as false),
// in the given order.
QList<JiraFixVersion> activeVersions(const QList<JiraFixVersion> &versions);

// "done" and "indeterminate" status categories count as done and in
// progress; everything else (no status included) as to do.
ReleaseProgress progress(const QList<JiraIssue> &issues);

// A "yyyy-MM-dd" date that exists; none otherwise.
std::optional<QDate> parseReleaseDate(const std::optional<QString> &text);

// Month abbreviation and day in the locale's order ("Mar 14", "14 Mar").
QString shortDate(const QDate &date, const QLocale &locale);

// The due text of a release date seen from `now` in `zone`: whole calendar
// days, the time of day plays no part. None without a valid date.
std::optional<DueDescription> dueDescription(const std::optional<QString> &releaseDate, const QDateTime &now,
                                             const QTimeZone &zone, const QLocale &locale);

// The version's name, with " · " and the short release date when it has one.
QString versionLabel(const JiraFixVersion &version, const QLocale &locale);

// Groups in status-category order (to do, in progress, done), equal
// categories in first-seen order; "No status" for issues without one.
QList<ReleaseIssueGroup> groupByStatus(const QList<JiraIssue> &issues);

// One group per column holding any of the issues, in column order (an issue
// joins the first column listing its status), then "Not on this board".
// Without columns, the status groups.
QList<ReleaseIssueGroup> groupByColumn(const QList<JiraIssue> &issues, const QList<BoardColumn> &columns);

// "done" status category.
bool isDone(const JiraIssue &issue);

} // namespace ReleaseComputations
