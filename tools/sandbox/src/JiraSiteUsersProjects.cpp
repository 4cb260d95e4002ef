// The sandbox site: users, projects, priorities and field definitions.

#include "JiraSite.h"

#include "JiraSiteSupport.h"

using namespace Qt::StringLiterals;
using namespace JiraSiteSupport;

// --------------------------------------------------------------------------- users, projects, site lists

ScriptedReply JiraSite::myself(const SandboxRequest &)
{
    QJsonObject user = renderUser(m_myself).toObject();
    user.insert(u"locale"_s, u"en_US"_s);
    user.insert(u"groups"_s, QJsonObject{{u"size"_s, 3}, {u"items"_s, QJsonArray()}});
    user.insert(u"applicationRoles"_s, QJsonObject{{u"size"_s, 1}, {u"items"_s, QJsonArray()}});
    user.insert(u"expand"_s, u"groups,applicationRoles"_s);
    return ScriptedReply::json(user);
}

ScriptedReply JiraSite::userSearch(const SandboxRequest &request)
{
    if (!request.query.hasQueryItem(u"query"_s) && !request.query.hasQueryItem(u"accountId"_s))
        return jiraError(400, {u"One of 'accountId' or 'query' must be specified."_s});
    const QString query = queryText(request, u"query"_s);
    const QString accountId = queryText(request, u"accountId"_s);
    const int startAt = std::max(0, queryInt(request, u"startAt"_s, 0));
    const int maxResults = std::clamp(queryInt(request, u"maxResults"_s, 50), 0, 1000);
    QJsonArray list;
    int skipped = 0;
    for (const QJsonObject &user : m_users) {
        const bool match = accountId.isEmpty()
                               ? (user.value(u"displayName"_s).toString().contains(query, Qt::CaseInsensitive)
                                  || (!user.value(u"emailAddress"_s).toString().isEmpty()
                                      && user.value(u"emailAddress"_s).toString().startsWith(query, Qt::CaseInsensitive)))
                               : user.value(u"accountId"_s).toString() == accountId;
        if (!match)
            continue;
        if (skipped++ < startAt)
            continue;
        if (list.size() >= maxResults)
            break;
        QJsonObject rendered = renderUser(user.value(u"accountId"_s).toString()).toObject();
        rendered.insert(u"locale"_s, u"en_US"_s);
        list.append(rendered);
    }
    return ScriptedReply::json(list);
}

ScriptedReply JiraSite::assignableUsers(const SandboxRequest &request)
{
    QString projectRef = queryText(request, u"project"_s);
    const QString issueKey = queryText(request, u"issueKey"_s);
    if (projectRef.isEmpty() && issueKey.isEmpty())
        return jiraError(400, {u"The project, issue or issueKey parameter is required."_s});
    if (projectRef.isEmpty()) {
        const Issue *issue = findIssue(issueKey);
        if (!issue)
            return jiraError(404, {u"Issue Does Not Exist"_s});
        projectRef = issue->projectId;
    }
    if (findProject(projectRef).isEmpty())
        return jiraError(404, {u"No project could be found with key '%1'."_s.arg(projectRef)});
    const QString query = queryText(request, u"query"_s);
    const int maxResults = std::clamp(queryInt(request, u"maxResults"_s, 50), 0, 1000);
    QJsonArray list;
    for (const QJsonObject &user : m_users) {
        if (!user.value(u"active"_s).toBool(true) || user.value(u"accountType"_s).toString(u"atlassian"_s) != u"atlassian"_s)
            continue;
        if (!query.isEmpty() && !user.value(u"displayName"_s).toString().contains(query, Qt::CaseInsensitive))
            continue;
        if (list.size() >= maxResults)
            break;
        list.append(renderUser(user.value(u"accountId"_s).toString()));
    }
    return ScriptedReply::json(list);
}

ScriptedReply JiraSite::projects(const SandboxRequest &)
{
    QJsonArray list;
    for (const QJsonObject &project : m_projects)
        list.append(renderProjectSummary(project));
    return ScriptedReply::json(list);
}

ScriptedReply JiraSite::project(const SandboxRequest &request)
{
    const QJsonObject project = findProject(request.param(u"idOrKey"_s));
    if (project.isEmpty())
        return jiraError(404, {u"No project could be found with key '%1'."_s.arg(request.param(u"idOrKey"_s))});
    return ScriptedReply::json(renderProjectFull(project));
}

ScriptedReply JiraSite::projectStatuses(const SandboxRequest &request)
{
    const QJsonObject project = findProject(request.param(u"idOrKey"_s));
    if (project.isEmpty())
        return jiraError(404, {u"No project could be found with key '%1'."_s.arg(request.param(u"idOrKey"_s))});
    QJsonArray statuses;
    for (const QJsonValue &id : project.value(u"statuses"_s).toArray())
        statuses.append(renderStatus(id.toString()));
    QJsonArray list;
    for (const QJsonValue &typeId : project.value(u"issueTypes"_s).toArray()) {
        const QJsonObject type = m_issueTypes.value(typeId.toString());
        list.append(QJsonObject{{u"self"_s, api(u"issuetype/"_s + typeId.toString())},
                                {u"id"_s, typeId},
                                {u"name"_s, type.value(u"name"_s)},
                                {u"subtask"_s, type.value(u"subtask"_s)},
                                {u"statuses"_s, statuses}});
    }
    return ScriptedReply::json(list);
}

ScriptedReply JiraSite::projectVersions(const SandboxRequest &request)
{
    const QJsonObject project = findProject(request.param(u"idOrKey"_s));
    if (project.isEmpty())
        return jiraError(404, {u"No project could be found with key '%1'."_s.arg(request.param(u"idOrKey"_s))});
    QJsonArray list;
    for (const QJsonValue &version : project.value(u"versions"_s).toArray())
        list.append(renderVersion(project, version.toObject()));
    return ScriptedReply::json(list);
}

ScriptedReply JiraSite::priorities(const SandboxRequest &)
{
    QJsonArray list;
    for (const QString &id : std::as_const(m_priorityOrder)) {
        const QJsonObject priority = m_priorities.value(id);
        QJsonObject rendered = renderPriority(id);
        rendered.insert(u"statusColor"_s, priority.value(u"statusColor"_s));
        rendered.insert(u"description"_s, priority.value(u"description"_s));
        rendered.insert(u"isDefault"_s, priority.value(u"isDefault"_s).toBool());
        list.append(rendered);
    }
    return ScriptedReply::json(list);
}

ScriptedReply JiraSite::fields(const SandboxRequest &)
{
    QJsonArray list;
    for (QJsonObject field : m_fields) {
        field.remove(u"sandboxOptions"_s);
        if (field.value(u"schema"_s).isNull())
            field.remove(u"schema"_s);
        list.append(field);
    }
    return ScriptedReply::json(list);
}
