// The sandbox site: issue reads, searches, edits, transitions, deletes and archives.

#include "JiraSite.h"

#include "JiraSiteSupport.h"

using namespace Qt::StringLiterals;
using namespace JiraSiteSupport;

// --------------------------------------------------------------------------- issue reads

ScriptedReply JiraSite::getIssue(const SandboxRequest &request)
{
    const Issue *issue = liveIssue(request);
    if (!issue)
        return issueNotFound();
    QJsonObject object = renderIssue(*issue, fieldSelection(request, true), false);
    if (queryText(request, u"expand"_s).split(u',').contains(u"renderedFields"_s))
        object.insert(u"renderedFields"_s, QJsonObject{{u"description"_s, issue->fields.value(u"description"_s).isObject()
                                                                               ? QJsonValue(renderDescriptionHtml(*issue))
                                                                               : QJsonValue(QJsonValue::Null)}});
    return ScriptedReply::json(object);
}

ScriptedReply JiraSite::transitions(const SandboxRequest &request)
{
    const Issue *issue = liveIssue(request);
    if (!issue)
        return issueNotFound();
    const bool withFields = queryText(request, u"expand"_s).contains(u"transitions.fields"_s);
    const QString only = queryText(request, u"transitionId"_s);
    QJsonArray list;
    for (const QJsonObject &transition : transitionsFor(*issue)) {
        if (only.isEmpty() || transition.value(u"id"_s).toString() == only)
            list.append(renderTransition(transition, withFields));
    }
    return ScriptedReply::json(QJsonObject{{u"expand"_s, u"transitions"_s}, {u"transitions"_s, list}});
}

ScriptedReply JiraSite::searchJql(const SandboxRequest &request)
{
    const QString jql = queryText(request, u"jql"_s);
    QString error;
    const auto exists = [this](const QString &field, const QString &value) {
        if (field == u"project"_s)
            return !findProject(value).isEmpty()
                   || std::any_of(m_projects.begin(), m_projects.end(), [&](const QJsonObject &p) {
                          return p.value(u"name"_s).toString().compare(value, Qt::CaseInsensitive) == 0;
                      });
        if (field == u"key"_s || field == u"parent"_s)
            return findIssue(value) != nullptr;
        if (field == u"status"_s)
            return std::any_of(m_statuses.begin(), m_statuses.end(), [&](const QJsonObject &s) {
                return s.value(u"id"_s).toString() == value || s.value(u"name"_s).toString().compare(value, Qt::CaseInsensitive) == 0;
            });
        if (field == u"fixVersion"_s)
            return std::any_of(m_projects.begin(), m_projects.end(), [&](const QJsonObject &p) {
                const QJsonArray versions = p.value(u"versions"_s).toArray();
                return std::any_of(versions.begin(), versions.end(), [&](const QJsonValue &v) {
                    return v[u"id"_s].toString() == value || v[u"name"_s].toString().compare(value, Qt::CaseInsensitive) == 0;
                });
            });
        return true;
    };
    const std::optional<JqlQuery> query = parseJql(jql, exists, &error);
    if (!query)
        return ScriptedReply::json(QJsonObject{{u"errorMessages"_s, QJsonArray{error}},
                                               {u"errors"_s, QJsonObject{}},
                                               {u"warningMessages"_s, QJsonArray{}}},
                                   400);
    if (!query->hasCondition())
        return jiraError(400, {u"Unbounded JQL queries are not allowed here. Please add a search restriction to your query."_s});

    const std::optional<QSet<QString>> selection = fieldSelection(request, false);
    const bool idsOnly = selection && selection->isEmpty();
    const int maxResults = std::clamp(queryInt(request, u"maxResults"_s, 50), 1, idsOnly ? 5000 : 100);

    // The page token carries the offset and a digest of the query it belongs to.
    const QByteArray digest = QCryptographicHash::hash(jql.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    int offset = 0;
    if (request.query.hasQueryItem(u"nextPageToken"_s)) {
        const QByteArray token = QByteArray::fromBase64(queryText(request, u"nextPageToken"_s).toLatin1(),
                                                        QByteArray::Base64UrlEncoding);
        const QList<QByteArray> parts = token.split(':');
        bool ok = false;
        offset = parts.size() == 2 && parts.at(0) == digest ? parts.at(1).toInt(&ok) : -1;
        if (!ok || offset < 0)
            return jiraError(400, {u"The provided next page token is invalid or expired."_s});
    }

    const QList<const Issue *> matches = runJql(*query, QString());
    QJsonArray page;
    for (qsizetype i = offset; i < matches.size() && page.size() < maxResults; ++i) {
        if (idsOnly)
            page.append(QJsonObject{{u"id"_s, matches.at(i)->id}});
        else
            page.append(renderIssue(*matches.at(i), selection, false));
    }
    const qsizetype next = offset + page.size();
    QJsonObject reply{{u"issues"_s, page}, {u"isLast"_s, next >= matches.size()}};
    if (next < matches.size())
        reply.insert(u"nextPageToken"_s,
                     QString::fromLatin1((digest + ':' + QByteArray::number(next))
                                             .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
    return ScriptedReply::json(reply);
}

ScriptedReply JiraSite::editIssue(const SandboxRequest &request)
{
    Issue *issue = liveIssue(request);
    if (!issue)
        return issueNotFound();
    bool ok = false;
    const QJsonObject body = parseBody(request, &ok);
    if (!ok)
        return badJson();
    if (!body.contains(u"fields"_s) && !body.contains(u"update"_s))
        return jiraError(400, {u"one of 'fields' or 'update' required"_s});

    QJsonObject fields = body.value(u"fields"_s).toObject();
    // "update" operations: set, add and remove, turned into whole values.
    const QJsonObject update = body.value(u"update"_s).toObject();
    for (auto it = update.begin(); it != update.end(); ++it) {
        QJsonValue current = fields.contains(it.key()) ? fields.value(it.key()) : renderFieldValue(*issue, it.key());
        for (const QJsonValue &operation : it.value().toArray()) {
            const QJsonObject op = operation.toObject();
            if (op.contains(u"set"_s)) {
                current = op.value(u"set"_s);
            } else if (op.contains(u"add"_s) || op.contains(u"remove"_s)) {
                QJsonArray list = current.toArray();
                const bool add = op.contains(u"add"_s);
                const QJsonValue item = add ? op.value(u"add"_s) : op.value(u"remove"_s);
                if (add && !list.contains(item))
                    list.append(item);
                if (!add) {
                    for (qsizetype i = list.size() - 1; i >= 0; --i) {
                        if (list.at(i) == item || (item.isObject() && list.at(i)[u"id"_s] == item[u"id"_s]))
                            list.removeAt(i);
                    }
                }
                current = list;
            }
        }
        fields.insert(it.key(), current);
    }

    QJsonObject errors;
    if (!applyFields(*issue, fields, editableFields(), &errors))
        return jiraError(400, {}, errors);
    issue->fields.insert(u"updated"_s, now());
    return ScriptedReply::empty(204);
}

ScriptedReply JiraSite::deleteIssue(const SandboxRequest &request)
{
    Issue *issue = findIssue(request.param(u"idOrKey"_s));
    if (!issue)
        return issueNotFound();
    const QString key = issue->key;
    QStringList subtasks;
    for (const Issue &child : std::as_const(m_issues)) {
        if (child.fields.value(u"parent"_s).toString() == key
            && m_issueTypes.value(child.fields.value(u"issuetype"_s).toString()).value(u"subtask"_s).toBool())
            subtasks.append(child.id);
    }
    if (!subtasks.isEmpty() && queryText(request, u"deleteSubtasks"_s) != u"true"_s)
        return jiraError(400, {u"Reason: The issue has subtasks. Set the deleteSubtasks parameter to true to delete "
                               "the issue with its subtasks."_s});
    subtasks.append(issue->id);
    for (const QString &id : std::as_const(subtasks)) {
        const Issue removed = m_issues.take(id);
        for (const QString &attachmentId : removed.attachmentIds)
            m_attachments.remove(attachmentId);
        m_idByKey.remove(removed.key);
        m_rank.removeAll(id);
    }
    // Children of a deleted epic lose their parent.
    for (Issue &child : m_issues) {
        if (child.fields.value(u"parent"_s).toString() == key)
            child.fields.insert(u"parent"_s, QJsonValue::Null);
    }
    return ScriptedReply::empty(204);
}

ScriptedReply JiraSite::archiveIssues(const SandboxRequest &request)
{
    bool ok = false;
    const QJsonObject body = parseBody(request, &ok);
    if (!ok)
        return badJson();
    const QJsonArray refs = body.value(u"issueIdsOrKeys"_s).toArray();
    if (refs.isEmpty())
        return jiraError(400, {u"The request must contain at least one issue id or key."_s});
    if (refs.size() > 1000)
        return jiraError(400, {u"The number of issues exceeds the limit of 1000."_s});

    QStringList notFound;
    QStringList subtasks;
    int updated = 0;
    for (const QJsonValue &ref : refs) {
        Issue *issue = findIssue(ref.toVariant().toString());
        if (!issue || issue->archived) {
            notFound.append(ref.toVariant().toString());
            continue;
        }
        if (m_issueTypes.value(issue->fields.value(u"issuetype"_s).toString()).value(u"subtask"_s).toBool()) {
            subtasks.append(issue->key);
            continue;
        }
        issue->archived = true;
        ++updated;
        // Sub-tasks go to the archive with their parent.
        for (Issue &child : m_issues) {
            if (child.fields.value(u"parent"_s).toString() == issue->key
                && m_issueTypes.value(child.fields.value(u"issuetype"_s).toString()).value(u"subtask"_s).toBool())
                child.archived = true;
        }
    }
    QJsonObject errors;
    if (!notFound.isEmpty())
        errors.insert(u"issuesNotFound"_s,
                      QJsonObject{{u"count"_s, qint64(notFound.size())},
                                  {u"issueIdsOrKeys"_s, QJsonArray::fromStringList(notFound)},
                                  {u"message"_s, u"One or more issues weren't found. They may have been deleted, or you may "
                                                 "not have permission to view them."_s}});
    if (!subtasks.isEmpty())
        errors.insert(u"issueIsSubtask"_s,
                      QJsonObject{{u"count"_s, qint64(subtasks.size())},
                                  {u"issueIdsOrKeys"_s, QJsonArray::fromStringList(subtasks)},
                                  {u"message"_s, u"Subtasks can't be archived on their own. Archive their parent instead."_s}});
    return ScriptedReply::json(QJsonObject{{u"errors"_s, errors}, {u"numberOfIssuesUpdated"_s, updated}});
}

ScriptedReply JiraSite::doTransition(const SandboxRequest &request)
{
    Issue *issue = liveIssue(request);
    if (!issue)
        return issueNotFound();
    bool ok = false;
    const QJsonObject body = parseBody(request, &ok);
    if (!ok)
        return badJson();
    const QJsonValue idValue = body.value(u"transition"_s).toObject().value(u"id"_s);
    if (!idValue.isString() && !idValue.isDouble())
        return jiraError(400, {u"Missing 'transition' identifier"_s});
    const QString transitionId = idValue.toVariant().toString();

    QJsonObject transition;
    for (const QJsonObject &candidate : transitionsFor(*issue)) {
        if (candidate.value(u"id"_s).toString() == transitionId)
            transition = candidate;
    }
    if (transition.isEmpty())
        return jiraError(400, {u"Transition id '%1' is not valid for this issue."_s.arg(transitionId)});

    const QString target = transition.value(u"to"_s).toString();
    const bool done = m_statuses.value(target).value(u"categoryId"_s).toInt() == 3;
    QJsonObject fields = body.value(u"fields"_s).toObject();
    QString resolution = done ? u"10000"_s : QString();
    if (fields.contains(u"resolution"_s)) {
        const QJsonObject ref = fields.take(u"resolution"_s).toObject();
        QString id = ref.value(u"id"_s).toString();
        for (const QJsonObject &candidate : m_resolutions) {
            if (candidate.value(u"name"_s) == ref.value(u"name"_s))
                id = candidate.value(u"id"_s).toString();
        }
        if (!transition.value(u"screen"_s).toBool())
            return jiraError(400, {}, QJsonObject{{u"resolution"_s, u"Field 'resolution' cannot be set. It is not on the "
                                                                    "appropriate screen, or unknown."_s}});
        if (!m_resolutions.contains(id))
            return jiraError(400, {}, QJsonObject{{u"resolution"_s, u"Resolution is not valid."_s}});
        resolution = id;
    }
    QJsonObject errors;
    if (!fields.isEmpty() && !applyFields(*issue, fields, editableFields(), &errors))
        return jiraError(400, {}, errors);

    const QString timestamp = now();
    const int oldCategory = m_statuses.value(issue->fields.value(u"status"_s).toString()).value(u"categoryId"_s).toInt();
    issue->fields.insert(u"status"_s, target);
    issue->fields.insert(u"resolution"_s, resolution.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(resolution));
    issue->fields.insert(u"resolutiondate"_s, done ? QJsonValue(timestamp) : QJsonValue(QJsonValue::Null));
    if (oldCategory != m_statuses.value(target).value(u"categoryId"_s).toInt())
        issue->fields.insert(u"statuscategorychangedate"_s, timestamp);
    issue->fields.insert(u"updated"_s, timestamp);
    return ScriptedReply::empty(204);
}
