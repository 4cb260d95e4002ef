// The sandbox site: create metadata, field updates and issue creation.

#include "JiraSite.h"

#include "JiraSiteSupport.h"

using namespace Qt::StringLiterals;
using namespace JiraSiteSupport;

ScriptedReply JiraSite::createMeta(const SandboxRequest &request)
{
    const QJsonObject project = findProject(request.param(u"projectIdOrKey"_s));
    if (project.isEmpty())
        return jiraError(404, {u"No project could be found with key '%1'."_s.arg(request.param(u"projectIdOrKey"_s))});
    const QString typeId = request.param(u"issueTypeId"_s);
    if (!project.value(u"issueTypes"_s).toArray().contains(typeId))
        return jiraError(404, {u"Issue type with id '%1' does not exist in this project."_s.arg(typeId)});
    const QJsonObject screen = m_createScreens.value(typeId).toObject();
    const QJsonArray required = screen.value(u"required"_s).toArray();
    const QString projectKey = project.value(u"key"_s).toString();

    QJsonArray all;
    for (const QJsonValue &fieldIdValue : screen.value(u"fields"_s).toArray()) {
        const QString fieldId = fieldIdValue.toString();
        const QJsonObject definition = m_fieldById.value(fieldId);
        const QJsonObject schema = definition.value(u"schema"_s).toObject();
        const QString type = schema.value(u"type"_s).toString();
        QJsonObject field{{u"required"_s, required.contains(fieldId)},
                          {u"schema"_s, schema},
                          {u"name"_s, definition.value(u"name"_s)},
                          {u"key"_s, fieldId},
                          {u"fieldId"_s, fieldId},
                          {u"hasDefaultValue"_s, fieldId == u"priority"_s || fieldId == u"reporter"_s},
                          {u"operations"_s, type == u"array"_s ? QJsonArray{u"add"_s, u"set"_s, u"remove"_s} : QJsonArray{u"set"_s}}};
        QJsonArray allowed;
        if (fieldId == u"project"_s) {
            QJsonObject summary = renderProjectSummary(project);
            summary.remove(u"expand"_s);
            allowed.append(summary);
        } else if (fieldId == u"issuetype"_s) {
            allowed.append(renderIssueType(typeId));
        } else if (fieldId == u"priority"_s) {
            for (const QString &id : std::as_const(m_priorityOrder))
                allowed.append(renderPriority(id));
            field.insert(u"defaultValue"_s, renderPriority(u"3"_s));
        } else if (fieldId == u"fixVersions"_s || fieldId == u"versions"_s) {
            for (const QJsonValue &version : project.value(u"versions"_s).toArray()) {
                if (!version[u"archived"_s].toBool())
                    allowed.append(renderVersion(project, version.toObject()));
            }
        } else if (fieldId == u"components"_s) {
            for (const QJsonValue &component : project.value(u"components"_s).toArray())
                allowed.append(renderComponent(project, component.toObject()));
        } else if (definition.contains(u"sandboxOptions"_s)) {
            for (const QJsonValue &option : definition.value(u"sandboxOptions"_s).toArray())
                allowed.append(QJsonObject{{u"self"_s, api(u"customFieldOption/"_s + option[u"id"_s].toString())},
                                           {u"value"_s, option[u"value"_s]},
                                           {u"id"_s, option[u"id"_s]}});
        }
        if (!allowed.isEmpty() || fieldId == u"fixVersions"_s || fieldId == u"versions"_s || fieldId == u"components"_s)
            field.insert(u"allowedValues"_s, allowed);
        if (fieldId == u"assignee"_s)
            field.insert(u"autoCompleteUrl"_s, api(u"user/assignable/search?project="_s + projectKey + u"&query="_s));
        else if (type == u"user"_s || (type == u"array"_s && schema.value(u"items"_s).toString() == u"user"_s))
            field.insert(u"autoCompleteUrl"_s, api(u"user/search?query="_s));
        else if (fieldId == u"labels"_s)
            field.insert(u"autoCompleteUrl"_s, m_gatewayBase() + u"/rest/api/1.0/labels/suggest?query="_s);
        all.append(field);
    }

    const int startAt = std::max(0, queryInt(request, u"startAt"_s, 0));
    const int maxResults = std::clamp(queryInt(request, u"maxResults"_s, 50), 0, 200);
    QJsonArray page;
    for (qsizetype i = startAt; i < all.size() && page.size() < maxResults; ++i)
        page.append(all.at(i));
    return ScriptedReply::json(QJsonObject{{u"maxResults"_s, maxResults},
                                           {u"startAt"_s, startAt},
                                           {u"total"_s, qint64(all.size())},
                                           {u"fields"_s, page}});
}

// --------------------------------------------------------------------------- writes

QSet<QString> JiraSite::editableFields()
{
    return {u"summary"_s,           u"description"_s,       u"issuetype"_s,         u"priority"_s,
            u"assignee"_s,          u"reporter"_s,          u"labels"_s,            u"fixVersions"_s,
            u"versions"_s,          u"components"_s,        u"duedate"_s,           u"parent"_s,
            u"environment"_s,       u"customfield_10015"_s, u"customfield_10016"_s, u"customfield_10020"_s,
            u"customfield_10021"_s, u"customfield_10030"_s, u"customfield_10031"_s, u"customfield_10032"_s,
            u"customfield_10033"_s, u"customfield_10034"_s, u"customfield_10035"_s, u"customfield_10036"_s,
            u"customfield_10037"_s, u"customfield_10038"_s, u"customfield_10039"_s};
}

// Validates every field first and changes the issue only when all of them are valid.
bool JiraSite::applyFields(Issue &issue, const QJsonObject &fields, const QSet<QString> &allowed, QJsonObject *errors)
{
    QJsonObject updated = issue.fields;
    const QJsonObject project = projectById(issue.projectId);
    auto fail = [&](const QString &field, const QString &message) { errors->insert(field, message); };
    auto userExists = [&](const QJsonValue &value, QString *accountId) {
        const QJsonObject ref = value.toObject();
        *accountId = ref.value(u"accountId"_s).toString();
        return value.isObject() && !renderUser(*accountId).isNull();
    };
    // The ids of every reference in `refs` (an array; null counts as none).
    // False when `refs` is something else or one reference does not resolve.
    auto resolveAll = [](const QJsonValue &refs, const auto &resolve, QJsonArray *ids) {
        if (!refs.isArray() && !refs.isNull())
            return false;
        for (const QJsonValue &ref : refs.toArray()) {
            QString id;
            if (!resolve(ref, &id))
                return false;
            ids->append(id);
        }
        return true;
    };

    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (!allowed.contains(key)) {
            fail(key, u"Field '%1' cannot be set. It is not on the appropriate screen, or unknown."_s.arg(key));
            continue;
        }
        const QJsonObject definition = m_fieldById.value(key);
        const QJsonObject schema = definition.value(u"schema"_s).toObject();
        const QString type = schema.value(u"type"_s).toString();
        const QString items = schema.value(u"items"_s).toString();

        if (key == u"summary"_s) {
            if (!value.isString() || value.toString().trimmed().isEmpty())
                fail(key, u"You must specify a summary of the issue."_s);
            else if (value.toString().size() > 255)
                fail(key, u"Summary must be less than 255 characters."_s);
            else
                updated.insert(key, value.toString());
        } else if (takesDocument(definition)) {
            // Rich-text fields take only documents in this API version.
            if (!value.isNull() && !isAdfDocument(value))
                fail(key, u"Operation value must be an Atlassian Document (see the Atlassian Document Format)"_s);
            else
                updated.insert(key, value);
        } else if (key == u"issuetype"_s) {
            const QJsonObject ref = value.toObject();
            QString id = ref.value(u"id"_s).toString();
            if (id.isEmpty()) {
                for (const QJsonObject &type : m_issueTypes) {
                    if (type.value(u"name"_s).toString().compare(ref.value(u"name"_s).toString(), Qt::CaseInsensitive) == 0)
                        id = type.value(u"id"_s).toString();
                }
            }
            const QString current = issue.fields.value(u"issuetype"_s).toString();
            if (!project.value(u"issueTypes"_s).toArray().contains(id)
                || m_issueTypes.value(id).value(u"subtask"_s).toBool() != m_issueTypes.value(current).value(u"subtask"_s).toBool())
                fail(key, u"The issue type selected is invalid."_s);
            else
                updated.insert(key, id);
        } else if (key == u"priority"_s) {
            const QJsonObject ref = value.toObject();
            QString id = ref.value(u"id"_s).toString();
            if (id.isEmpty()) {
                for (const QJsonObject &priority : m_priorities) {
                    if (priority.value(u"name"_s) == ref.value(u"name"_s))
                        id = priority.value(u"id"_s).toString();
                }
            }
            if (!m_priorities.contains(id))
                fail(key, ref.contains(u"name"_s) ? u"Priority name '%1' is not valid"_s.arg(ref.value(u"name"_s).toString())
                                                  : u"Specify the Priority (id or name) in the string format"_s);
            else
                updated.insert(key, id);
        } else if (key == u"assignee"_s || key == u"reporter"_s || (type == u"user"_s && key.startsWith(u"customfield_"_s))) {
            QString accountId;
            if (value.isNull() && key != u"reporter"_s)
                updated.insert(key, QJsonValue::Null);
            else if (!userExists(value, &accountId))
                fail(key, u"Specify a valid value for %1"_s.arg(definition.value(u"name"_s).toString().toLower()));
            else
                updated.insert(key, accountId);
        } else if (key == u"labels"_s) {
            QJsonArray labels;
            bool ok = value.isArray() || value.isNull();
            for (const QJsonValue &label : value.toArray()) {
                if (!label.isString() || label.toString().isEmpty() || label.toString().contains(u' ')) {
                    fail(key, u"The label '%1' contains spaces which is invalid."_s.arg(label.toVariant().toString()));
                    ok = false;
                    break;
                }
                if (!labels.contains(label))
                    labels.append(label);
            }
            if (!value.isArray() && !value.isNull())
                fail(key, u"Field 'labels' requires an array of labels."_s);
            if (ok)
                updated.insert(key, labels);
        } else if (key == u"fixVersions"_s || key == u"versions"_s) {
            QJsonArray ids;
            bool ok = value.isArray() || value.isNull();
            for (const QJsonValue &ref : value.toArray()) {
                const QJsonObject version = findVersion(project, ref);
                if (version.isEmpty()) {
                    fail(key, u"Version id '%1' is not valid"_s.arg(ref.toObject().value(u"id"_s).toVariant().toString()));
                    ok = false;
                    break;
                }
                ids.append(version.value(u"id"_s));
            }
            if (!value.isArray() && !value.isNull())
                fail(key, u"Field '%1' requires an array of versions."_s.arg(key));
            if (ok)
                updated.insert(key, ids);
        } else if (key == u"components"_s) {
            QJsonArray ids;
            bool ok = value.isArray() || value.isNull();
            for (const QJsonValue &ref : value.toArray()) {
                QString found;
                for (const QJsonValue &component : project.value(u"components"_s).toArray()) {
                    if (component[u"id"_s].toString() == ref[u"id"_s].toVariant().toString()
                        || (!ref.toObject().contains(u"id"_s) && component[u"name"_s] == ref[u"name"_s]))
                        found = component[u"id"_s].toString();
                }
                if (found.isEmpty()) {
                    fail(key, u"Component id '%1' is not valid"_s.arg(ref[u"id"_s].toVariant().toString()));
                    ok = false;
                    break;
                }
                ids.append(found);
            }
            if (ok)
                updated.insert(key, ids);
        } else if (key == u"parent"_s) {
            const QJsonObject ref = value.toObject();
            const Issue *parent = value.isNull() ? nullptr
                                                 : findIssue(ref.contains(u"key"_s) ? ref.value(u"key"_s).toString()
                                                                                     : ref.value(u"id"_s).toVariant().toString());
            if (value.isNull()) {
                updated.insert(key, QJsonValue::Null);
            } else if (!parent || parent->archived || parent->projectId != issue.projectId || parent->id == issue.id) {
                fail(key, u"Could not find issue by id or key."_s);
            } else {
                updated.insert(key, parent->key);
            }
        } else if (type == u"date"_s) {
            if (!value.isNull() && !validDate(value))
                fail(key, u"Error parsing date string: %1"_s.arg(value.toVariant().toString()));
            else
                updated.insert(key, value);
        } else if (type == u"datetime"_s) {
            if (!value.isNull() && (!value.isString() || !QDateTime::fromString(value.toString().left(19), Qt::ISODate).isValid()))
                fail(key, u"Error parsing date string: %1"_s.arg(value.toVariant().toString()));
            else
                updated.insert(key, value);
        } else if (type == u"number"_s) {
            if (!value.isNull() && !value.isDouble())
                fail(key, u"Operation value must be a number"_s);
            else
                updated.insert(key, value);
        } else if (key == kSprintField) {
            // Jira takes the sprint as a bare id; it replaces the issue's open sprint.
            QJsonArray sprints;
            for (const QJsonValue &id : issue.fields.value(kSprintField).toArray()) {
                if (renderSprint(id.toInt()).value(u"state"_s).toString() == u"closed"_s)
                    sprints.append(id);
            }
            const QJsonObject sprint = value.isDouble() ? renderSprint(value.toInt()) : QJsonObject();
            if (!value.isNull() && (sprint.isEmpty() || sprint.value(u"state"_s).toString() == u"closed"_s)) {
                fail(key, u"Sprint id '%1' is not valid or the sprint is closed."_s.arg(value.toVariant().toString()));
            } else {
                if (!value.isNull())
                    sprints.append(value.toInt());
                updated.insert(key, sprints);
            }
        } else if (type == u"option"_s || (type == u"array"_s && items == u"option"_s)) {
            const QJsonArray options = definition.value(u"sandboxOptions"_s).toArray();
            auto resolve = [&](const QJsonValue &ref, QString *id) {
                for (const QJsonValue &option : options) {
                    if (option[u"id"_s].toString() == ref[u"id"_s].toVariant().toString()
                        || (!ref.toObject().contains(u"id"_s) && option[u"value"_s] == ref[u"value"_s])) {
                        *id = option[u"id"_s].toString();
                        return true;
                    }
                }
                return false;
            };
            if (value.isNull()) {
                updated.insert(key, QJsonValue::Null);
            } else if (type == u"option"_s) {
                QString id;
                if (!resolve(value, &id))
                    fail(key, u"Option id '%1' is not valid"_s.arg(value[u"id"_s].toVariant().toString()));
                else
                    updated.insert(key, id);
            } else {
                QJsonArray ids;
                if (!resolveAll(value, resolve, &ids))
                    fail(key, u"Option value is not valid"_s);
                else
                    updated.insert(key, ids);
            }
        } else if (type == u"array"_s && items == u"user"_s) {
            QJsonArray ids;
            if (!resolveAll(value, userExists, &ids))
                fail(key, u"Specify a valid value for %1"_s.arg(definition.value(u"name"_s).toString().toLower()));
            else
                updated.insert(key, ids);
        } else if (type == u"string"_s) {
            if (!value.isNull() && !value.isString())
                fail(key, u"Operation value must be a string"_s);
            else if (key == u"customfield_10038"_s && value.isString() && !value.toString().isEmpty()
                     && !QUrl(value.toString(), QUrl::StrictMode).isValid())
                fail(key, u"Not a valid URL"_s);
            else
                updated.insert(key, value);
        } else {
            fail(key, u"Field '%1' cannot be set. It is not on the appropriate screen, or unknown."_s.arg(key));
        }
    }

    // The parent must sit one level above the issue in the hierarchy.
    const int level = m_issueTypes.value(updated.value(u"issuetype"_s).toString()).value(u"hierarchyLevel"_s).toInt();
    if (const Issue *parent = findIssue(updated.value(u"parent"_s).toString())) {
        const int parentLevel = m_issueTypes.value(parent->fields.value(u"issuetype"_s).toString()).value(u"hierarchyLevel"_s).toInt();
        if (parentLevel != level + 1 && !errors->contains(u"parent"_s))
            fail(u"parent"_s, u"Given parent work item does not belong to appropriate hierarchy."_s);
    }
    if (level != m_issueTypes.value(issue.fields.value(u"issuetype"_s).toString()).value(u"hierarchyLevel"_s).toInt()) {
        for (const Issue &child : std::as_const(m_issues)) {
            if (child.fields.value(u"parent"_s).toString() == issue.key && !errors->contains(u"issuetype"_s))
                fail(u"issuetype"_s, u"The issue type can't be changed because the issue has child issues."_s);
        }
    }

    if (!errors->isEmpty())
        return false;
    issue.fields = updated;
    return true;
}

ScriptedReply JiraSite::createIssue(const SandboxRequest &request)
{
    bool ok = false;
    const QJsonObject body = parseBody(request, &ok);
    if (!ok)
        return badJson();
    QJsonObject fields = body.value(u"fields"_s).toObject();
    const QJsonObject projectRef = fields.take(u"project"_s).toObject();
    const QJsonObject project = findProject(projectRef.contains(u"id"_s) ? projectRef.value(u"id"_s).toVariant().toString()
                                                                        : projectRef.value(u"key"_s).toString());
    if (project.isEmpty())
        return jiraError(400, {}, QJsonObject{{u"project"_s, u"Specify a valid project ID or key"_s}});
    const QJsonObject typeRef = fields.take(u"issuetype"_s).toObject();
    QString typeId = typeRef.value(u"id"_s).toVariant().toString();
    if (typeId.isEmpty()) {
        for (const QJsonObject &type : m_issueTypes) {
            if (type.value(u"name"_s).toString().compare(typeRef.value(u"name"_s).toString(), Qt::CaseInsensitive) == 0)
                typeId = type.value(u"id"_s).toString();
        }
    }
    if (!project.value(u"issueTypes"_s).toArray().contains(typeId))
        return jiraError(400, {}, QJsonObject{{u"issuetype"_s, u"Specify an issue type"_s}});

    const QJsonObject screen = m_createScreens.value(typeId).toObject();
    QSet<QString> allowed;
    for (const QJsonValue &id : screen.value(u"fields"_s).toArray())
        allowed.insert(id.toString());
    allowed.remove(u"project"_s);
    allowed.remove(u"issuetype"_s);

    Issue issue;
    issue.id = QString::number(m_nextIssueId);
    issue.projectId = project.value(u"id"_s).toString();
    issue.key = project.value(u"key"_s).toString() + u'-' + QString::number(m_nextIssueNumber.value(issue.projectId));
    const QString timestamp = now();
    issue.fields = QJsonObject{{u"summary"_s, QString()},
                               {u"description"_s, QJsonValue::Null},
                               {u"status"_s, initialStatus(project)},
                               {u"issuetype"_s, typeId},
                               {u"priority"_s, allowed.contains(u"priority"_s) ? QJsonValue(u"3"_s) : QJsonValue(QJsonValue::Null)},
                               {u"assignee"_s, QJsonValue::Null},
                               {u"reporter"_s, m_myself},
                               {u"creator"_s, m_myself},
                               {u"created"_s, timestamp},
                               {u"updated"_s, timestamp},
                               {u"statuscategorychangedate"_s, timestamp},
                               {u"duedate"_s, QJsonValue::Null},
                               {u"labels"_s, QJsonArray()},
                               {u"components"_s, QJsonArray()},
                               {u"fixVersions"_s, QJsonArray()},
                               {u"versions"_s, QJsonArray()},
                               {u"resolution"_s, QJsonValue::Null},
                               {u"resolutiondate"_s, QJsonValue::Null},
                               {u"parent"_s, QJsonValue::Null},
                               {kSprintField, QJsonArray()},
                               {u"watchers"_s, QJsonArray{m_myself}},
                               {u"votes"_s, 0}};

    QJsonObject errors;
    applyFields(issue, fields, allowed, &errors);
    for (const QJsonValue &requiredValue : screen.value(u"required"_s).toArray()) {
        const QString id = requiredValue.toString();
        if (id == u"project"_s || id == u"issuetype"_s || errors.contains(id))
            continue;
        const QJsonValue value = fields.contains(id) ? fields.value(id) : issue.fields.value(id);
        const bool empty = value.isNull() || value.isUndefined() || (value.isString() && value.toString().trimmed().isEmpty())
                           || (value.isArray() && value.toArray().isEmpty());
        if (!empty)
            continue;
        if (id == u"summary"_s)
            errors.insert(id, u"You must specify a summary of the issue."_s);
        else
            errors.insert(id, u"%1 is required."_s.arg(m_fieldById.value(id).value(u"name"_s).toString()));
    }
    if (!errors.isEmpty())
        return jiraError(400, {}, errors);

    ++m_nextIssueId;
    m_nextIssueNumber[issue.projectId] += 1;
    m_idByKey.insert(issue.key, issue.id);
    m_rank.append(issue.id);
    m_issues.insert(issue.id, issue);
    return ScriptedReply::json(QJsonObject{{u"id"_s, issue.id}, {u"key"_s, issue.key}, {u"self"_s, api(u"issue/"_s + issue.id)}},
                               201);
}
