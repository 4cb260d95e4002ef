/*
 * Flattens a Jira issue into the plain values a board card shows. from() copies the standard
 * fields, turning optional ones into flags, empty text or ready-made display text, then lets
 * extraFieldsOf() add a row for each configured field that can be shown. The context supplies what
 * the issue can't tell: the story points key, the extra field ids and the field definitions.
 */
#include "board/BoardCard.h"

#include "board/BoardCardContext.h"
#include "board/BoardPresentation.h"
#include "core/PictureAddress.h"
#include "model/CardFieldDisplay.h"
#include "model/JiraIssueFields.h"
#include "services/StoryPointsField.h"

BoardCard BoardCard::from(const JiraIssue &issue, const BoardCardContext &context)
{
    const JiraIssueFields &fields = issue.fields();
    BoardCard card;
    card.key = issue.key();
    card.id = issue.id();
    card.summary = fields.summary;
    if (fields.status)
        card.statusId = fields.status->id;
    // The flag tells a missing type from one whose name or icon is empty; priority, epic and
    // assignee work the same way.
    if (fields.issuetype) {
        card.hasIssueType = true;
        card.issueTypeName = fields.issuetype->name;
        card.issueTypeIconUrl = PictureAddress::usable(fields.issuetype->iconUrl);
    }
    if (fields.priority) {
        card.hasPriority = true;
        card.priorityName = fields.priority->name;
        card.priorityIconUrl = PictureAddress::usable(fields.priority->iconUrl);
    }
    if (fields.labels)
        card.labels = *fields.labels;
    if (fields.fixVersions) {
        QStringList names;
        for (const JiraFixVersion &version : *fields.fixVersions)
            names.append(version.name);
        // Versions "1.0" and "1.1" become "1.0, 1.1".
        card.fixVersions = names.join(QStringLiteral(", "));
    }
    if (fields.epic) {
        const EpicLink &epic = *fields.epic;
        card.hasEpic = true;
        card.epicKey = epic.key.value_or(QString());
        // The summary stands in only when the name is absent; a name that is present but empty is
        // kept.
        card.epicName = epic.name ? *epic.name : epic.summary.value_or(QString());
        // A missing colour and a colour without a key both end as an empty key.
        const std::optional<QString> colorKey = epic.color ? epic.color->key : std::nullopt;
        // An epic without a colour key is purple.
        card.epicColor = BoardPresentation::colorNameForKey(colorKey.value_or(QString()));
    }
    if (const auto points = StoryPointsField::storyPoints(fields, context.storyPointsKey))
        card.storyPoints = BoardPresentation::storyPointsText(*points);
    card.dueDate = fields.duedate.value_or(QString());
    if (fields.assignee) {
        card.hasAssignee = true;
        card.assigneeName = fields.assignee->displayName;
        card.assigneeAvatarUrl = PictureAddress::usable(fields.assignee->largestAvatarUrl());
    }
    card.extraFields = extraFieldsOf(issue, context);
    return card;
}

QList<BoardCardField> BoardCard::extraFieldsOf(const JiraIssue &issue, const BoardCardContext &context)
{
    QList<BoardCardField> rows;
    const auto &values = issue.fields().additionalFields;
    if (values.isEmpty() || context.fieldDefinitions.isEmpty())
        return rows;
    // The configured ids set the order of the rows, not the issue. An id without a value or a
    // definition is skipped, so with ids A, B, C and no value for B the rows are A, C.
    for (const QString &fieldId : context.extraFieldIds) {
        const auto value = values.constFind(fieldId);
        if (value == values.constEnd())
            continue;
        const auto definition = context.fieldDefinitions.constFind(fieldId);
        if (definition == context.fieldDefinitions.constEnd())
            continue;
        const std::optional<QString> schemaType =
            definition->schema ? std::optional<QString>(definition->schema->type) : std::nullopt;
        // No result means the value can't be shown, and the field gets no row.
        const auto display = CardFieldDisplay::from(*value, definition->id, schemaType);
        if (!display)
            continue;
        BoardCardField row;
        row.id = definition->id;
        row.name = definition->name;
        // There is no default branch: a kind added to CardFieldDisplay needs a case here, or its
        // row is appended with just its id and name filled in.
        switch (display->kind()) {
        case CardFieldDisplay::Kind::Text:
            row.kind = BoardCardField::Kind::Text;
            row.text = display->text();
            break;
        case CardFieldDisplay::Kind::Flag:
            row.kind = BoardCardField::Kind::Flag;
            row.flag = display->flagValue();
            break;
        case CardFieldDisplay::Kind::User:
            row.kind = BoardCardField::Kind::User;
            row.text = display->name();
            row.avatarUrl = PictureAddress::usable(display->avatarURL());
            break;
        }
        rows.append(row);
    }
    return rows;
}
