#pragma once

#include "services/OptionValue.h"
#include "detail/DetailStatus.h"
#include "services/UserValue.h"
#include "detail/DetailVersion.h"

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class JiraIssue;
struct JiraSprint;

// The shown issue as the detail panel's views read it. A part the site left
// out has its has-flag false (status, issue type, priority, assignee,
// reporter, sprint, story points); texts it left out (created, updated,
// duedate) are empty. Story points and the sprint come as given: the site
// keeps them in fields of its own. For a description that cannot be read,
// descriptionUnreadable is set and descriptionText holds the text found in it.
struct DetailIssue
{
    Q_GADGET
    QML_VALUE_TYPE(detailIssue)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString summary MEMBER summary CONSTANT)
    Q_PROPERTY(QString projectKey MEMBER projectKey CONSTANT)
    Q_PROPERTY(bool hasStatus MEMBER hasStatus CONSTANT)
    Q_PROPERTY(DetailStatus status MEMBER status CONSTANT)
    Q_PROPERTY(bool hasIssueType MEMBER hasIssueType CONSTANT)
    Q_PROPERTY(OptionValue issueType MEMBER issueType CONSTANT)
    Q_PROPERTY(bool hasPriority MEMBER hasPriority CONSTANT)
    Q_PROPERTY(OptionValue priority MEMBER priority CONSTANT)
    Q_PROPERTY(bool hasAssignee MEMBER hasAssignee CONSTANT)
    Q_PROPERTY(UserValue assignee MEMBER assignee CONSTANT)
    Q_PROPERTY(bool hasReporter MEMBER hasReporter CONSTANT)
    Q_PROPERTY(UserValue reporter MEMBER reporter CONSTANT)
    Q_PROPERTY(bool hasSprint MEMBER hasSprint CONSTANT)
    Q_PROPERTY(QString sprintName MEMBER sprintName CONSTANT)
    Q_PROPERTY(QString created MEMBER created CONSTANT)
    Q_PROPERTY(QString updated MEMBER updated CONSTANT)
    Q_PROPERTY(QString duedate MEMBER duedate CONSTANT)
    Q_PROPERTY(QStringList labels MEMBER labels CONSTANT)
    Q_PROPERTY(QList<DetailVersion> fixVersions MEMBER fixVersions CONSTANT)
    Q_PROPERTY(bool hasStoryPoints MEMBER hasStoryPoints CONSTANT)
    Q_PROPERTY(double storyPoints MEMBER storyPoints CONSTANT)
    Q_PROPERTY(QString descriptionText MEMBER descriptionText CONSTANT)
    Q_PROPERTY(bool descriptionUnreadable MEMBER descriptionUnreadable CONSTANT)

public:
    QString id;
    QString key;
    QString summary;
    QString projectKey;
    bool hasStatus = false;
    DetailStatus status;
    bool hasIssueType = false;
    OptionValue issueType;
    bool hasPriority = false;
    OptionValue priority;
    bool hasAssignee = false;
    UserValue assignee;
    bool hasReporter = false;
    UserValue reporter;
    bool hasSprint = false;
    QString sprintName;
    QString created;
    QString updated;
    QString duedate;
    QStringList labels;
    QList<DetailVersion> fixVersions;
    bool hasStoryPoints = false;
    double storyPoints = 0;
    QString descriptionText;
    bool descriptionUnreadable = false;

    static DetailIssue from(const JiraIssue &issue, std::optional<double> storyPoints,
                            const std::optional<JiraSprint> &sprint);

    friend bool operator==(const DetailIssue &, const DetailIssue &) = default;
};

Q_DECLARE_METATYPE(DetailIssue)
