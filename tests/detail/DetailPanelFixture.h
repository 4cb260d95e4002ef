#pragma once

// The detail view model over the scripted fakes as the panel's tests use it:
// a pinned clock, the site's story-points field, two issues with a comment
// each, and the owner's callbacks recorded.

#include "DetailTestFakes.h"
#include "support/TaskRunner.h"

#include "services/StoryPointsField.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

inline const QDateTime pinnedDetailNow(QDate(2024, 6, 15), QTime(12, 0));

// The events sent, each with its properties as " key=value".
inline QStringList analyticsEventNames(const RecordingAnalytics &analytics)
{
    QStringList names;
    for (qsizetype i = 0; i < analytics.events.size(); ++i) {
        QString name = analytics.events.at(i);
        const QVariantMap &properties = analytics.propertyMaps.at(i);
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            name += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it.value().toString();
        names << name;
    }
    return names;
}

inline JiraComment makeDetailComment(const QString &id, const QString &text)
{
    JiraComment comment;
    comment.id = id;
    comment.body = ADFDocument::fromPlainText(text);
    return comment;
}

// The site's story-points field, as a real site defines it.
inline JiraField storyPointsFieldDefinition()
{
    JiraField field;
    field.id = QStringLiteral("customfield_10016");
    field.name = QStringLiteral("Story point estimate");
    field.custom = true;
    JiraField::FieldSchema schema;
    schema.type = QStringLiteral("number");
    schema.custom = QString::fromLatin1(StoryPointsField::storyPointsFieldType);
    field.schema = schema;
    return field;
}

struct DetailPanelFixture : DetailViewModelFixture
{
    QList<JiraIssue> updated;
    QList<std::pair<QString, bool>> removed; // key, busy flag at the time

    DetailPanelFixture()
    {
        viewModel.setClock([] { return pinnedDetailNow; });
        viewModel.setOnIssueUpdated([this](const JiraIssue &issue) { updated.append(issue); });
        viewModel.setOnIssueRemoved([this](const QString &key) {
            removed.append({key, viewModel.isPerformingDestructiveAction()});
        });
        viewModel.setStoryPointsSources([] { return std::optional<AgileBoardConfiguration>(); },
                                        [] { return QList<JiraField>{storyPointsFieldDefinition()}; });
        issues.issueReplies.forArgument.insert(QStringLiteral("PRJ-1"), {makeDetailIssue(QStringLiteral("PRJ-1"), QStringLiteral("First"))});
        issues.issueReplies.forArgument.insert(QStringLiteral("PRJ-2"), {makeDetailIssue(QStringLiteral("PRJ-2"), QStringLiteral("Second"))});
        comments.commentReplies.forArgument.insert(QStringLiteral("PRJ-1"), {{makeDetailComment(QStringLiteral("1"), QStringLiteral("one"))}});
        comments.commentReplies.forArgument.insert(QStringLiteral("PRJ-2"), {{makeDetailComment(QStringLiteral("2"), QStringLiteral("two"))}});
    }

    void open(const QString &key) { await(viewModel.loadIssue(key)); }
};
