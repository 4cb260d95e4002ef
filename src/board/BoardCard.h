#pragma once

#include "board/BoardCardField.h"

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

class JiraIssue;
struct BoardCardContext;

// What one issue card draws, prepared from the issue for QML. Every text is
// server text and is shown as plain text; "" marks an absent value.
struct BoardCard
{
    Q_GADGET
    QML_VALUE_TYPE(boardCard)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString summary MEMBER summary CONSTANT)
    Q_PROPERTY(QString statusId MEMBER statusId CONSTANT)
    Q_PROPERTY(bool hasIssueType MEMBER hasIssueType CONSTANT)
    Q_PROPERTY(QString issueTypeName MEMBER issueTypeName CONSTANT)
    Q_PROPERTY(QString issueTypeIconUrl MEMBER issueTypeIconUrl CONSTANT)
    Q_PROPERTY(bool hasPriority MEMBER hasPriority CONSTANT)
    Q_PROPERTY(QString priorityName MEMBER priorityName CONSTANT)
    Q_PROPERTY(QString priorityIconUrl MEMBER priorityIconUrl CONSTANT)
    Q_PROPERTY(QStringList labels MEMBER labels CONSTANT)
    Q_PROPERTY(QString fixVersions MEMBER fixVersions CONSTANT)
    Q_PROPERTY(bool hasEpic MEMBER hasEpic CONSTANT)
    Q_PROPERTY(QString epicKey MEMBER epicKey CONSTANT)
    Q_PROPERTY(QString epicName MEMBER epicName CONSTANT)
    Q_PROPERTY(QString epicColor MEMBER epicColor CONSTANT)
    Q_PROPERTY(QString storyPoints MEMBER storyPoints CONSTANT)
    Q_PROPERTY(QString dueDate MEMBER dueDate CONSTANT)
    Q_PROPERTY(bool hasAssignee MEMBER hasAssignee CONSTANT)
    Q_PROPERTY(QString assigneeName MEMBER assigneeName CONSTANT)
    Q_PROPERTY(QString assigneeAvatarUrl MEMBER assigneeAvatarUrl CONSTANT)
    Q_PROPERTY(QList<BoardCardField> extraFields MEMBER extraFields CONSTANT)

public:
    QString key;
    QString id;
    QString summary;
    QString statusId;
    bool hasIssueType = false;
    QString issueTypeName;
    QString issueTypeIconUrl;
    bool hasPriority = false;
    QString priorityName;
    QString priorityIconUrl;
    QStringList labels;
    QString fixVersions;  // names joined by ", "
    bool hasEpic = false;
    QString epicKey;
    QString epicName;     // name, else summary
    QString epicColor;    // colour name of the epic's colour key
    QString storyPoints;  // "3 pts"
    QString dueDate;      // as stored
    bool hasAssignee = false;
    QString assigneeName;
    QString assigneeAvatarUrl;
    QList<BoardCardField> extraFields;

    static BoardCard from(const JiraIssue &issue, const BoardCardContext &context);
    // The extra-field rows of an issue, in the order of the chosen ids.
    static QList<BoardCardField> extraFieldsOf(const JiraIssue &issue, const BoardCardContext &context);

    friend bool operator==(const BoardCard &, const BoardCard &) = default;
};

Q_DECLARE_METATYPE(BoardCard)
