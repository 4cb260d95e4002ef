// The sandbox site's changeable state (issues, comments, attachments, rank
// and the next ids) as JSON, so a sandbox can keep it across restarts. The
// seeded catalogue (users, projects, workflows, boards) is not part of it:
// it always comes from the seed.

#include "JiraSite.h"

using namespace Qt::StringLiterals;

QJsonObject JiraSite::saveState() const
{
    QJsonArray issues;
    for (const Issue &issue : m_issues) {
        QJsonArray comments;
        for (const QJsonObject &comment : issue.comments)
            comments.append(comment);
        issues.append(QJsonObject{{u"id"_s, issue.id},
                                  {u"key"_s, issue.key},
                                  {u"projectId"_s, issue.projectId},
                                  {u"archived"_s, issue.archived},
                                  {u"fields"_s, issue.fields},
                                  {u"comments"_s, comments},
                                  {u"attachments"_s, QJsonArray::fromStringList(issue.attachmentIds)}});
    }
    QJsonArray attachments;
    for (const Attachment &attachment : m_attachments) {
        attachments.append(QJsonObject{{u"id"_s, attachment.id},
                                       {u"issueId"_s, attachment.issueId},
                                       {u"filename"_s, attachment.filename},
                                       {u"mimeType"_s, attachment.mimeType},
                                       {u"author"_s, attachment.author},
                                       {u"created"_s, attachment.created},
                                       {u"content"_s, QString::fromLatin1(attachment.content.toBase64())},
                                       {u"contentFile"_s, attachment.contentFile},
                                       {u"size"_s, attachment.size},
                                       {u"thumbnail"_s, QString::fromLatin1(attachment.thumbnail.toBase64())}});
    }
    QJsonObject nextIssueNumber;
    for (auto it = m_nextIssueNumber.cbegin(); it != m_nextIssueNumber.cend(); ++it)
        nextIssueNumber.insert(it.key(), it.value());
    return QJsonObject{{u"issues"_s, issues},
                       {u"attachments"_s, attachments},
                       {u"rank"_s, QJsonArray::fromStringList(m_rank)},
                       {u"nextIssueId"_s, m_nextIssueId},
                       {u"nextCommentId"_s, m_nextCommentId},
                       {u"nextAttachmentId"_s, m_nextAttachmentId},
                       {u"nextIssueNumber"_s, nextIssueNumber}};
}

bool JiraSite::restoreState(const QJsonObject &state)
{
    const QJsonArray issueValues = state.value(u"issues"_s).toArray();
    if (issueValues.isEmpty() || !state.value(u"rank"_s).isArray())
        return false;

    QHash<QString, Issue> issues;
    QHash<QString, QString> idByKey;
    for (const QJsonValue &value : issueValues) {
        const QJsonObject object = value.toObject();
        Issue issue;
        issue.id = object.value(u"id"_s).toString();
        issue.key = object.value(u"key"_s).toString();
        issue.projectId = object.value(u"projectId"_s).toString();
        issue.archived = object.value(u"archived"_s).toBool();
        issue.fields = object.value(u"fields"_s).toObject();
        if (issue.id.isEmpty() || issue.key.isEmpty() || projectById(issue.projectId).isEmpty())
            return false;
        for (const QJsonValue &comment : object.value(u"comments"_s).toArray())
            issue.comments.append(comment.toObject());
        for (const QJsonValue &attachment : object.value(u"attachments"_s).toArray())
            issue.attachmentIds.append(attachment.toString());
        idByKey.insert(issue.key, issue.id);
        issues.insert(issue.id, issue);
    }
    QHash<QString, Attachment> attachments;
    for (const QJsonValue &value : state.value(u"attachments"_s).toArray()) {
        const QJsonObject object = value.toObject();
        Attachment attachment;
        attachment.id = object.value(u"id"_s).toString();
        attachment.issueId = object.value(u"issueId"_s).toString();
        attachment.filename = object.value(u"filename"_s).toString();
        attachment.mimeType = object.value(u"mimeType"_s).toString();
        attachment.author = object.value(u"author"_s).toString();
        attachment.created = object.value(u"created"_s).toString();
        attachment.content = QByteArray::fromBase64(object.value(u"content"_s).toString().toLatin1());
        // A big file stays in the store, named here.
        attachment.contentFile = object.value(u"contentFile"_s).toString();
        attachment.size = object.value(u"size"_s).toInteger();
        if (attachment.contentFile.contains(u'/') || attachment.contentFile.startsWith(u'.'))
            return false;
        attachment.thumbnail = QByteArray::fromBase64(object.value(u"thumbnail"_s).toString().toLatin1());
        if (attachment.id.isEmpty())
            return false;
        attachments.insert(attachment.id, attachment);
    }
    QStringList rank;
    for (const QJsonValue &value : state.value(u"rank"_s).toArray()) {
        if (!issues.contains(value.toString()))
            return false;
        rank.append(value.toString());
    }
    QHash<QString, int> nextIssueNumber = m_nextIssueNumber;
    const QJsonObject numbers = state.value(u"nextIssueNumber"_s).toObject();
    for (auto it = numbers.begin(); it != numbers.end(); ++it)
        nextIssueNumber.insert(it.key(), it.value().toInt());

    noteWrite();
    m_issues = std::move(issues);
    m_idByKey = std::move(idByKey);
    m_attachments = std::move(attachments);
    m_rank = std::move(rank);
    m_nextIssueNumber = std::move(nextIssueNumber);
    m_nextIssueId = state.value(u"nextIssueId"_s).toInt(m_nextIssueId);
    m_nextCommentId = state.value(u"nextCommentId"_s).toInt(m_nextCommentId);
    m_nextAttachmentId = state.value(u"nextAttachmentId"_s).toInt(m_nextAttachmentId);
    return true;
}
