#include "detail/IssueDetailVariants.h"

#include "model/ADFDocument.h"
#include "model/JsonCodec.h"

#include <QJsonValue>

namespace IssueDetailVariants {

namespace {

void putText(QVariantMap &map, const char *key, const std::optional<QString> &value)
{
    if (value)
        map.insert(QLatin1String(key), *value);
}

QVariant documentJson(const ADFDocument &document)
{
    try {
        return encodeJsonValue(document).toVariant();
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

QVariantMap user(const JiraUser &user)
{
    QVariantMap map;
    map.insert(QStringLiteral("accountId"), user.accountId);
    map.insert(QStringLiteral("displayName"), user.displayName);
    putText(map, "avatarUrl", user.largestAvatarUrl());
    return map;
}

QVariantMap status(const JiraStatus &status)
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), status.id);
    map.insert(QStringLiteral("name"), status.name);
    map.insert(QStringLiteral("category"), status.statusCategory ? status.statusCategory->key : QString());
    return map;
}

QVariantMap issueType(const JiraIssueType &type)
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), type.id);
    map.insert(QStringLiteral("name"), type.name);
    map.insert(QStringLiteral("subtask"), type.subtask);
    putText(map, "iconUrl", type.iconUrl);
    return map;
}

QVariantMap priority(const JiraPriority &priority)
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), priority.id);
    map.insert(QStringLiteral("name"), priority.name);
    putText(map, "iconUrl", priority.iconUrl);
    return map;
}

QVariantMap version(const JiraFixVersion &version)
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), version.id);
    map.insert(QStringLiteral("name"), version.name);
    map.insert(QStringLiteral("archived"), version.archived.value_or(false));
    map.insert(QStringLiteral("released"), version.released.value_or(false));
    return map;
}

QVariantMap transition(const JiraTransition &transition)
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), transition.id);
    map.insert(QStringLiteral("name"), transition.name);
    map.insert(QStringLiteral("to"), status(transition.to));
    return map;
}

QVariantMap attachment(const JiraAttachment &attachment)
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), attachment.id);
    map.insert(QStringLiteral("filename"), attachment.filename);
    putText(map, "mimeType", attachment.mimeType);
    if (attachment.size)
        map.insert(QStringLiteral("size"), *attachment.size);
    putText(map, "content", attachment.content);
    putText(map, "thumbnail", attachment.thumbnail);
    putText(map, "created", attachment.created);
    return map;
}

QVariantMap comment(const JiraComment &comment)
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), comment.id);
    if (comment.author)
        map.insert(QStringLiteral("author"), user(*comment.author));
    putText(map, "created", comment.created);
    if (comment.body) {
        map.insert(QStringLiteral("body"), documentJson(*comment.body));
        map.insert(QStringLiteral("text"), comment.body->plainText());
    } else if (comment.bodyPlain) {
        map.insert(QStringLiteral("text"), *comment.bodyPlain);
    } else if (comment.unreadableBody) {
        map.insert(QStringLiteral("bodyUnreadable"), true);
        map.insert(QStringLiteral("text"), *comment.unreadableBody);
    }
    return map;
}

QVariantMap issue(const JiraIssue &issue, std::optional<double> storyPoints, const std::optional<JiraSprint> &sprint)
{
    const JiraIssueFields &fields = issue.fields();
    QVariantMap map;
    map.insert(QStringLiteral("id"), issue.id());
    map.insert(QStringLiteral("key"), issue.key());
    map.insert(QStringLiteral("summary"), fields.summary);
    if (fields.status)
        map.insert(QStringLiteral("status"), status(*fields.status));
    if (fields.issuetype)
        map.insert(QStringLiteral("issueType"), issueType(*fields.issuetype));
    if (fields.priority)
        map.insert(QStringLiteral("priority"), priority(*fields.priority));
    if (fields.assignee)
        map.insert(QStringLiteral("assignee"), user(*fields.assignee));
    if (fields.reporter)
        map.insert(QStringLiteral("reporter"), user(*fields.reporter));
    if (sprint)
        map.insert(QStringLiteral("sprintName"), sprint->name);
    putText(map, "created", fields.created);
    putText(map, "updated", fields.updated);
    putText(map, "duedate", fields.duedate);
    map.insert(QStringLiteral("labels"), QStringList(fields.labels.value_or(QList<QString>())));
    map.insert(QStringLiteral("fixVersions"),
               list(fields.fixVersions.value_or(QList<JiraFixVersion>()), &version));
    if (storyPoints)
        map.insert(QStringLiteral("storyPoints"), *storyPoints);
    if (fields.description) {
        map.insert(QStringLiteral("description"), documentJson(*fields.description));
        map.insert(QStringLiteral("descriptionText"), fields.description->plainText());
    } else if (fields.unreadableDescription) {
        map.insert(QStringLiteral("descriptionUnreadable"), true);
        map.insert(QStringLiteral("descriptionText"), *fields.unreadableDescription);
    }
    if (fields.project)
        map.insert(QStringLiteral("projectKey"), fields.project->key);
    return map;
}

} // namespace IssueDetailVariants
