#include "JiraSite.h"

#include "JqlQuery.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kDataDir = u":/sandbox/data/"_s;
const QString kStoryPointsField = u"customfield_10016"_s;
const QString kRankField = u"customfield_10019"_s;
const QString kSprintField = u"customfield_10020"_s;
const QString kFlaggedField = u"customfield_10021"_s;

QJsonObject readJsonResource(const QString &name)
{
    QFile file(kDataDir + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Sandbox seed %s is missing", qPrintable(name));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("Sandbox seed %s does not parse: %s", qPrintable(name), qPrintable(error.errorString()));
    return document.object();
}

QByteArray readResource(const QString &name)
{
    if (name.isEmpty())
        return {};
    QFile file(kDataDir + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ScriptedReply jiraError(int status, const QStringList &messages, const QJsonObject &errors = {})
{
    return ScriptedReply::json(QJsonObject{{u"errorMessages"_s, QJsonArray::fromStringList(messages)}, {u"errors"_s, errors}},
                               status);
}

ScriptedReply issueNotFound()
{
    return jiraError(404, {u"Issue does not exist or you do not have permission to see it."_s});
}

QJsonObject parseBody(const SandboxRequest &request, bool *ok)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    *ok = error.error == QJsonParseError::NoError && document.isObject();
    return document.object();
}

ScriptedReply badJson()
{
    return jiraError(400, {u"Unexpected character in the request body: the body is not a JSON object."_s});
}

int queryInt(const SandboxRequest &request, const QString &name, int fallback)
{
    bool ok = false;
    const int value = request.query.queryItemValue(name, QUrl::FullyDecoded).toInt(&ok);
    return ok ? value : fallback;
}

QString queryText(const SandboxRequest &request, const QString &name)
{
    return request.query.queryItemValue(name, QUrl::FullyDecoded);
}

QString avatarFileFor(const QString &accountId)
{
    QString name = accountId;
    name.replace(u':', u'-');
    return u"avatar-"_s + name + u".png"_s;
}

bool isAdfDocument(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    return value.isObject() && object.value(u"type"_s).toString() == u"doc"_s && object.value(u"version"_s).toInt() == 1
           && object.value(u"content"_s).isArray();
}

void collectText(const QJsonValue &node, QString *out)
{
    const QJsonObject object = node.toObject();
    if (object.value(u"type"_s).toString() == u"text"_s)
        out->append(object.value(u"text"_s).toString());
    if (object.value(u"type"_s).toString() == u"mention"_s)
        out->append(object.value(u"attrs"_s).toObject().value(u"text"_s).toString());
    for (const QJsonValue &child : object.value(u"content"_s).toArray())
        collectText(child, out);
    const QString type = object.value(u"type"_s).toString();
    if (type == u"paragraph"_s || type == u"heading"_s || type == u"codeBlock"_s || type == u"listItem"_s)
        out->append(u'\n');
}

QString plainText(const QJsonValue &document)
{
    QString text;
    collectText(document, &text);
    return text.trimmed();
}

QJsonObject textDocument(const QString &text)
{
    return QJsonObject{{u"version"_s, 1},
                       {u"type"_s, u"doc"_s},
                       {u"content"_s, QJsonArray{QJsonObject{
                                           {u"type"_s, u"paragraph"_s},
                                           {u"content"_s, QJsonArray{QJsonObject{{u"type"_s, u"text"_s}, {u"text"_s, text}}}}}}}};
}

QString userDate(const QString &isoDate)
{
    const QDate date = QDate::fromString(isoDate, Qt::ISODate);
    return date.isValid() ? QLocale::c().toString(date, u"dd/MMM/yy"_s) : QString();
}

bool validDate(const QJsonValue &value)
{
    static const QRegularExpression shape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    return value.isString() && shape.match(value.toString()).hasMatch()
           && QDate::fromString(value.toString(), Qt::ISODate).isValid();
}

} // namespace

// --------------------------------------------------------------------------- construction

JiraSite::JiraSite(QString cloudId, QString name, std::function<QString()> gatewayBase, std::function<QString()> serverBase)
    : m_cloudId(std::move(cloudId)), m_name(std::move(name)), m_gatewayBase(std::move(gatewayBase)),
      m_serverBase(std::move(serverBase))
{
    loadSeed();
}

void JiraSite::loadSeed()
{
    const QJsonObject site = readJsonResource(u"site.json"_s);
    for (const QJsonValue &value : site.value(u"statusCategories"_s).toArray())
        m_categories.insert(value[u"id"_s].toInt(), value.toObject());
    for (const QJsonValue &value : site.value(u"statuses"_s).toArray())
        m_statuses.insert(value[u"id"_s].toString(), value.toObject());
    for (const QJsonValue &value : site.value(u"resolutions"_s).toArray())
        m_resolutions.insert(value[u"id"_s].toString(), value.toObject());
    for (const QJsonValue &value : site.value(u"priorities"_s).toArray()) {
        m_priorities.insert(value[u"id"_s].toString(), value.toObject());
        m_priorityOrder.append(value[u"id"_s].toString());
    }
    for (const QJsonValue &value : site.value(u"issueTypes"_s).toArray())
        m_issueTypes.insert(value[u"id"_s].toString(), value.toObject());
    for (const QJsonValue &value : site.value(u"users"_s).toArray())
        m_users.append(value.toObject());
    for (const QJsonValue &value : site.value(u"fields"_s).toArray()) {
        m_fields.append(value.toObject());
        m_fieldById.insert(value[u"id"_s].toString(), value.toObject());
    }
    m_createScreens = site.value(u"createScreens"_s).toObject();
    for (const QJsonValue &value : site.value(u"projects"_s).toArray()) {
        m_projects.append(value.toObject());
        m_nextIssueNumber.insert(value[u"id"_s].toString(), 1);
    }
    m_workflows = site.value(u"workflows"_s).toObject();
    for (const QJsonValue &value : site.value(u"boards"_s).toArray())
        m_boards.append(value.toObject());
    for (const QJsonValue &value : site.value(u"sprints"_s).toArray())
        m_sprints.append(value.toObject());
    m_myself = site.value(u"myself"_s).toString();

    const QJsonObject seed = readJsonResource(u"issues.json"_s);
    for (const QJsonValue &value : seed.value(u"issues"_s).toArray()) {
        const QJsonObject object = value.toObject();
        Issue issue;
        issue.id = object.value(u"id"_s).toString();
        issue.key = object.value(u"key"_s).toString();
        issue.projectId = object.value(u"projectId"_s).toString();
        issue.archived = object.value(u"archived"_s).toBool();
        issue.fields = object.value(u"fields"_s).toObject();
        for (const QJsonValue &comment : object.value(u"comments"_s).toArray()) {
            issue.comments.append(comment.toObject());
            m_nextCommentId = std::max(m_nextCommentId, comment[u"id"_s].toString().toInt() + 1);
        }
        for (const QJsonValue &attachment : object.value(u"attachments"_s).toArray())
            issue.attachmentIds.append(attachment.toString());
        m_nextIssueId = std::max(m_nextIssueId, issue.id.toInt() + 1);
        const int number = issue.key.section(u'-', 1).toInt();
        m_nextIssueNumber[issue.projectId] = std::max(m_nextIssueNumber.value(issue.projectId), number + 1);
        m_idByKey.insert(issue.key, issue.id);
        m_issues.insert(issue.id, issue);
    }
    for (const QJsonValue &value : seed.value(u"attachments"_s).toArray()) {
        const QJsonObject object = value.toObject();
        Attachment attachment;
        attachment.id = object.value(u"id"_s).toString();
        attachment.filename = object.value(u"filename"_s).toString();
        attachment.mimeType = object.value(u"mimeType"_s).toString();
        attachment.author = object.value(u"author"_s).toString();
        attachment.created = object.value(u"created"_s).toString();
        attachment.content = readResource(object.value(u"resource"_s).toString());
        attachment.thumbnail = readResource(object.value(u"thumbnailResource"_s).toString());
        m_nextAttachmentId = std::max(m_nextAttachmentId, attachment.id.toInt() + 1);
        m_attachments.insert(attachment.id, attachment);
    }
    for (Issue &issue : m_issues) {
        for (const QString &attachmentId : std::as_const(issue.attachmentIds))
            m_attachments[attachmentId].issueId = issue.id;
    }
    for (const QJsonValue &value : seed.value(u"rank"_s).toArray())
        m_rank.append(value.toString());
}

// --------------------------------------------------------------------------- URLs

QString JiraSite::siteUrl() const
{
    return m_serverBase() + u"/site/"_s + m_name;
}

QString JiraSite::avatarUrl() const
{
    return publicUrl(u"site.png"_s);
}

QString JiraSite::api(const QString &path) const
{
    return m_gatewayBase() + u"/rest/api/3/"_s + path;
}

QString JiraSite::agile(const QString &path) const
{
    return m_gatewayBase() + u"/rest/agile/1.0/"_s + path;
}

QString JiraSite::publicUrl(const QString &path) const
{
    return m_serverBase() + u"/public/"_s + path;
}

QString JiraSite::now() const
{
    return QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s) + u"+0000"_s;
}

QByteArray JiraSite::publicFile(const QString &name, QByteArray *mimeType)
{
    static const QRegularExpression safeName(u"^[A-Za-z0-9][A-Za-z0-9._-]*\\.(png|svg)$"_s);
    if (!safeName.match(name).hasMatch())
        return {};
    *mimeType = name.endsWith(u".svg"_s) ? "image/svg+xml" : "image/png";
    return readResource(u"files/"_s + name);
}

ScriptedReply JiraSite::browsePage(const QString &key) const
{
    const Issue *issue = findIssue(key);
    ScriptedReply reply;
    reply.addHeader("Content-Type", "text/html;charset=UTF-8");
    if (!issue || issue->archived) {
        reply.status = 404;
        reply.body = "<!DOCTYPE html><html><body><p>Issue not found.</p></body></html>";
        return reply;
    }
    const QString summary = issue->fields.value(u"summary"_s).toString().toHtmlEscaped();
    reply.body = (u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"_s + issue->key + u"</title></head><body><h1>"_s
                  + issue->key + u"</h1><p>"_s + summary + u"</p><p>Tavolin sandbox site "_s + m_name.toHtmlEscaped()
                  + u"</p></body></html>"_s)
                     .toUtf8();
    return reply;
}

// --------------------------------------------------------------------------- rendering

QJsonValue JiraSite::renderUser(const QString &accountId) const
{
    if (accountId.isEmpty())
        return QJsonValue::Null;
    for (const QJsonObject &user : m_users) {
        if (user.value(u"accountId"_s).toString() != accountId)
            continue;
        const QString avatar = publicUrl(avatarFileFor(accountId));
        QJsonObject object{
            {u"self"_s, api(u"user?accountId="_s + accountId)},
            {u"accountId"_s, accountId},
            {u"accountType"_s, user.value(u"accountType"_s).toString(u"atlassian"_s)},
            {u"avatarUrls"_s, QJsonObject{{u"48x48"_s, avatar + u"?s=48"_s},
                                          {u"24x24"_s, avatar + u"?s=24"_s},
                                          {u"16x16"_s, avatar + u"?s=16"_s},
                                          {u"32x32"_s, avatar + u"?s=32"_s}}},
            {u"displayName"_s, user.value(u"displayName"_s)},
            {u"active"_s, user.value(u"active"_s).toBool(true)},
            {u"timeZone"_s, user.value(u"timeZone"_s)},
        };
        // Jira leaves the address out when the user hides it.
        if (!user.value(u"emailAddress"_s).toString().isEmpty())
            object.insert(u"emailAddress"_s, user.value(u"emailAddress"_s));
        return object;
    }
    return QJsonValue::Null;
}

QJsonObject JiraSite::renderStatusCategory(int id) const
{
    const QJsonObject category = m_categories.value(id);
    return QJsonObject{{u"self"_s, api(u"statuscategory/"_s + QString::number(id))},
                       {u"id"_s, id},
                       {u"key"_s, category.value(u"key"_s)},
                       {u"colorName"_s, category.value(u"colorName"_s)},
                       {u"name"_s, category.value(u"name"_s)}};
}

QJsonObject JiraSite::renderStatus(const QString &id) const
{
    const QJsonObject status = m_statuses.value(id);
    return QJsonObject{{u"self"_s, api(u"status/"_s + id)},
                       {u"description"_s, status.value(u"description"_s)},
                       {u"iconUrl"_s, siteUrl() + u"/"_s},
                       {u"name"_s, status.value(u"name"_s)},
                       {u"untranslatedName"_s, status.value(u"name"_s)},
                       {u"id"_s, id},
                       {u"statusCategory"_s, renderStatusCategory(status.value(u"categoryId"_s).toInt())}};
}

QJsonObject JiraSite::renderPriority(const QString &id) const
{
    const QJsonObject priority = m_priorities.value(id);
    return QJsonObject{{u"self"_s, api(u"priority/"_s + id)},
                       {u"iconUrl"_s, publicUrl(u"priority-"_s + priority.value(u"icon"_s).toString() + u".svg"_s)},
                       {u"name"_s, priority.value(u"name"_s)},
                       {u"id"_s, id}};
}

QJsonObject JiraSite::renderIssueType(const QString &id) const
{
    const QJsonObject type = m_issueTypes.value(id);
    return QJsonObject{{u"self"_s, api(u"issuetype/"_s + id)},
                       {u"id"_s, id},
                       {u"description"_s, type.value(u"description"_s)},
                       {u"iconUrl"_s, publicUrl(u"issuetype-"_s + id + u".svg"_s)},
                       {u"name"_s, type.value(u"name"_s)},
                       {u"subtask"_s, type.value(u"subtask"_s).toBool()},
                       {u"avatarId"_s, type.value(u"avatarId"_s)},
                       {u"hierarchyLevel"_s, type.value(u"hierarchyLevel"_s)}};
}

QJsonValue JiraSite::renderResolution(const QString &id) const
{
    if (id.isEmpty() || !m_resolutions.contains(id))
        return QJsonValue::Null;
    const QJsonObject resolution = m_resolutions.value(id);
    return QJsonObject{{u"self"_s, api(u"resolution/"_s + id)},
                       {u"id"_s, id},
                       {u"description"_s, resolution.value(u"description"_s)},
                       {u"name"_s, resolution.value(u"name"_s)}};
}

QJsonObject JiraSite::renderVersion(const QJsonObject &project, const QJsonObject &version) const
{
    const QString id = version.value(u"id"_s).toString();
    QJsonObject object{{u"self"_s, api(u"version/"_s + id)},
                       {u"id"_s, id},
                       {u"description"_s, version.value(u"description"_s)},
                       {u"name"_s, version.value(u"name"_s)},
                       {u"archived"_s, version.value(u"archived"_s).toBool()},
                       {u"released"_s, version.value(u"released"_s).toBool()},
                       {u"projectId"_s, project.value(u"id"_s).toString().toLongLong()}};
    if (version.contains(u"startDate"_s)) {
        object.insert(u"startDate"_s, version.value(u"startDate"_s));
        object.insert(u"userStartDate"_s, userDate(version.value(u"startDate"_s).toString()));
    }
    if (version.contains(u"releaseDate"_s)) {
        const QString releaseDate = version.value(u"releaseDate"_s).toString();
        object.insert(u"releaseDate"_s, releaseDate);
        object.insert(u"userReleaseDate"_s, userDate(releaseDate));
        if (!version.value(u"released"_s).toBool())
            object.insert(u"overdue"_s, QDate::fromString(releaseDate, Qt::ISODate) < QDate::currentDate());
    }
    return object;
}

QJsonObject JiraSite::renderComponent(const QJsonObject &, const QJsonObject &component) const
{
    const QString id = component.value(u"id"_s).toString();
    QJsonObject object{{u"self"_s, api(u"component/"_s + id)}, {u"id"_s, id}, {u"name"_s, component.value(u"name"_s)}};
    if (!component.value(u"description"_s).toString().isEmpty())
        object.insert(u"description"_s, component.value(u"description"_s));
    return object;
}

QJsonObject JiraSite::renderProjectSummary(const QJsonObject &project) const
{
    const QString id = project.value(u"id"_s).toString();
    const QString avatar = publicUrl(u"project-"_s + project.value(u"key"_s).toString().toLower() + u".png"_s);
    return QJsonObject{
        {u"expand"_s, u"description,lead,issueTypes,url,projectKeys,permissions,insight"_s},
        {u"self"_s, api(u"project/"_s + id)},
        {u"id"_s, id},
        {u"key"_s, project.value(u"key"_s)},
        {u"name"_s, project.value(u"name"_s)},
        {u"avatarUrls"_s, QJsonObject{{u"48x48"_s, avatar},
                                      {u"24x24"_s, avatar + u"?size=small"_s},
                                      {u"16x16"_s, avatar + u"?size=xsmall"_s},
                                      {u"32x32"_s, avatar + u"?size=medium"_s}}},
        {u"projectTypeKey"_s, u"software"_s},
        {u"simplified"_s, project.value(u"simplified"_s).toBool()},
        {u"style"_s, project.value(u"style"_s)},
        {u"isPrivate"_s, false},
        {u"properties"_s, QJsonObject{}},
    };
}

QJsonObject JiraSite::renderProjectFull(const QJsonObject &project) const
{
    QJsonObject object = renderProjectSummary(project);
    object.insert(u"description"_s, project.value(u"description"_s));
    object.insert(u"lead"_s, renderUser(project.value(u"lead"_s).toString()));
    QJsonArray components;
    for (const QJsonValue &component : project.value(u"components"_s).toArray()) {
        QJsonObject rendered = renderComponent(project, component.toObject());
        rendered.insert(u"assigneeType"_s, u"PROJECT_DEFAULT"_s);
        rendered.insert(u"isAssigneeTypeValid"_s, false);
        rendered.insert(u"project"_s, project.value(u"key"_s));
        rendered.insert(u"projectId"_s, project.value(u"id"_s).toString().toLongLong());
        if (component[u"lead"_s].isString())
            rendered.insert(u"lead"_s, renderUser(component[u"lead"_s].toString()));
        components.append(rendered);
    }
    object.insert(u"components"_s, components);
    QJsonArray types;
    for (const QJsonValue &typeId : project.value(u"issueTypes"_s).toArray())
        types.append(renderIssueType(typeId.toString()));
    object.insert(u"issueTypes"_s, types);
    object.insert(u"assigneeType"_s, u"UNASSIGNED"_s);
    QJsonArray versions;
    for (const QJsonValue &version : project.value(u"versions"_s).toArray())
        versions.append(renderVersion(project, version.toObject()));
    object.insert(u"versions"_s, versions);
    const QString base = u"project/"_s + project.value(u"id"_s).toString() + u"/role/"_s;
    object.insert(u"roles"_s, QJsonObject{{u"Administrators"_s, api(base + u"10002"_s)},
                                          {u"Member"_s, api(base + u"10004"_s)},
                                          {u"Viewer"_s, api(base + u"10005"_s)}});
    object.insert(u"url"_s, siteUrl() + u"/projects/"_s + project.value(u"key"_s).toString());
    return object;
}

QJsonObject JiraSite::renderSprint(int id) const
{
    for (const QJsonObject &sprint : m_sprints) {
        if (sprint.value(u"id"_s).toInt() != id)
            continue;
        QJsonObject object{{u"id"_s, id},
                           {u"name"_s, sprint.value(u"name"_s)},
                           {u"state"_s, sprint.value(u"state"_s)},
                           {u"boardId"_s, sprint.value(u"boardId"_s)},
                           {u"goal"_s, sprint.value(u"goal"_s)}};
        for (const QString &key : {u"startDate"_s, u"endDate"_s, u"completeDate"_s}) {
            if (sprint.contains(key))
                object.insert(key, sprint.value(key));
        }
        return object;
    }
    return {};
}

QJsonObject JiraSite::renderAttachment(const Attachment &attachment) const
{
    QJsonObject object{{u"self"_s, api(u"attachment/"_s + attachment.id)},
                       {u"id"_s, attachment.id},
                       {u"filename"_s, attachment.filename},
                       {u"author"_s, renderUser(attachment.author)},
                       {u"created"_s, attachment.created},
                       {u"size"_s, qint64(attachment.content.size())},
                       {u"mimeType"_s, attachment.mimeType},
                       {u"content"_s, api(u"attachment/content/"_s + attachment.id)}};
    if (!attachment.thumbnail.isEmpty())
        object.insert(u"thumbnail"_s, api(u"attachment/thumbnail/"_s + attachment.id));
    return object;
}

QJsonObject JiraSite::renderComment(const Issue &issue, const QJsonObject &comment, bool renderedBody) const
{
    const QString id = comment.value(u"id"_s).toString();
    QJsonObject object{{u"self"_s, api(u"issue/"_s + issue.id + u"/comment/"_s + id)},
                       {u"id"_s, id},
                       {u"author"_s, renderUser(comment.value(u"author"_s).toString())},
                       {u"body"_s, comment.value(u"body"_s)},
                       {u"updateAuthor"_s, renderUser(comment.value(u"updateAuthor"_s).toString())},
                       {u"created"_s, comment.value(u"created"_s)},
                       {u"updated"_s, comment.value(u"updated"_s)},
                       {u"jsdPublic"_s, true}};
    if (renderedBody) {
        QString html;
        for (const QString &line : plainText(comment.value(u"body"_s)).split(u'\n'))
            html += u"<p>"_s + line.toHtmlEscaped() + u"</p>"_s;
        object.insert(u"renderedBody"_s, html);
    }
    return object;
}

QJsonObject JiraSite::renderIssueRef(const Issue &issue) const
{
    return QJsonObject{{u"id"_s, issue.id},
                       {u"key"_s, issue.key},
                       {u"self"_s, api(u"issue/"_s + issue.id)},
                       {u"fields"_s, QJsonObject{{u"summary"_s, issue.fields.value(u"summary"_s)},
                                                 {u"status"_s, renderStatus(issue.fields.value(u"status"_s).toString())},
                                                 {u"priority"_s, renderPriority(issue.fields.value(u"priority"_s).toString())},
                                                 {u"issuetype"_s, renderIssueType(issue.fields.value(u"issuetype"_s).toString())}}}};
}

QJsonValue JiraSite::renderFieldValue(const Issue &issue, const QString &fieldId) const
{
    const QJsonObject &f = issue.fields;
    const QJsonObject project = projectById(issue.projectId);
    const QJsonValue stored = f.value(fieldId);

    if (fieldId == u"status"_s)
        return renderStatus(stored.toString());
    if (fieldId == u"issuetype"_s)
        return renderIssueType(stored.toString());
    if (fieldId == u"priority"_s)
        return stored.isString() ? QJsonValue(renderPriority(stored.toString())) : QJsonValue(QJsonValue::Null);
    if (fieldId == u"assignee"_s || fieldId == u"reporter"_s || fieldId == u"creator"_s)
        return renderUser(stored.toString());
    if (fieldId == u"project"_s) {
        QJsonObject summary = renderProjectSummary(project);
        summary.remove(u"expand"_s);
        summary.remove(u"isPrivate"_s);
        summary.remove(u"properties"_s);
        summary.remove(u"style"_s);
        return summary;
    }
    if (fieldId == u"resolution"_s)
        return renderResolution(stored.toString());
    if (fieldId == u"labels"_s)
        return stored.isArray() ? stored : QJsonArray();
    if (fieldId == u"components"_s) {
        QJsonArray list;
        for (const QJsonValue &id : stored.toArray()) {
            for (const QJsonValue &component : project.value(u"components"_s).toArray()) {
                if (component[u"id"_s] == id)
                    list.append(renderComponent(project, component.toObject()));
            }
        }
        return list;
    }
    if (fieldId == u"fixVersions"_s || fieldId == u"versions"_s) {
        QJsonArray list;
        for (const QJsonValue &id : stored.toArray()) {
            for (const QJsonValue &version : project.value(u"versions"_s).toArray()) {
                if (version[u"id"_s] == id)
                    list.append(renderVersion(project, version.toObject()));
            }
        }
        return list;
    }
    if (fieldId == u"attachment"_s) {
        QJsonArray list;
        for (const QString &id : issue.attachmentIds)
            list.append(renderAttachment(m_attachments.value(id)));
        return list;
    }
    if (fieldId == u"comment"_s) {
        QJsonArray list;
        for (const QJsonObject &comment : issue.comments)
            list.append(renderComment(issue, comment, false));
        return QJsonObject{{u"comments"_s, list},
                           {u"self"_s, api(u"issue/"_s + issue.id + u"/comment"_s)},
                           {u"maxResults"_s, qint64(list.size())},
                           {u"total"_s, qint64(list.size())},
                           {u"startAt"_s, 0}};
    }
    if (fieldId == u"subtasks"_s) {
        QJsonArray list;
        for (const QString &id : m_rank) {
            const Issue &child = *m_issues.constFind(id);
            if (child.fields.value(u"parent"_s).toString() == issue.key
                && m_issueTypes.value(child.fields.value(u"issuetype"_s).toString()).value(u"subtask"_s).toBool())
                list.append(renderIssueRef(child));
        }
        return list;
    }
    if (fieldId == u"parent"_s) {
        const Issue *parent = findIssue(stored.toString());
        return parent ? QJsonValue(renderIssueRef(*parent)) : QJsonValue(QJsonValue::Null);
    }
    if (fieldId == u"issuelinks"_s)
        return QJsonArray();
    if (fieldId == u"watches"_s) {
        const QJsonArray watchers = f.value(u"watchers"_s).toArray();
        return QJsonObject{{u"self"_s, api(u"issue/"_s + issue.key + u"/watchers"_s)},
                           {u"watchCount"_s, qint64(watchers.size())},
                           {u"isWatching"_s, watchers.contains(m_myself)}};
    }
    if (fieldId == u"votes"_s)
        return QJsonObject{{u"self"_s, api(u"issue/"_s + issue.key + u"/votes"_s)},
                           {u"votes"_s, f.value(u"votes"_s).toInt()},
                           {u"hasVoted"_s, false}};
    if (fieldId == u"worklog"_s)
        return QJsonObject{{u"startAt"_s, 0}, {u"maxResults"_s, 20}, {u"total"_s, 0}, {u"worklogs"_s, QJsonArray()}};
    if (fieldId == u"timetracking"_s) {
        const QJsonValue hours = f.value(u"customfield_10034"_s);
        if (!hours.isDouble())
            return QJsonObject{};
        const qint64 seconds = qint64(hours.toDouble() * 3600);
        return QJsonObject{{u"originalEstimate"_s, QString::number(seconds / 3600) + u"h"_s},
                           {u"remainingEstimate"_s, QString::number(seconds / 3600) + u"h"_s},
                           {u"originalEstimateSeconds"_s, seconds},
                           {u"remainingEstimateSeconds"_s, seconds}};
    }
    if (fieldId == u"progress"_s || fieldId == u"aggregateprogress"_s)
        return QJsonObject{{u"progress"_s, 0}, {u"total"_s, 0}};
    if (fieldId == u"workratio"_s)
        return -1;
    if (fieldId == u"issuerestriction"_s)
        return QJsonObject{{u"issuerestrictions"_s, QJsonObject{}}, {u"shouldDisplay"_s, false}};
    if (fieldId == kRankField)
        return rankValue(issue.id);
    if (fieldId == kSprintField) {
        const QJsonArray ids = stored.toArray();
        if (ids.isEmpty())
            return QJsonValue::Null;
        QJsonArray list;
        for (const QJsonValue &id : ids)
            list.append(renderSprint(id.toInt()));
        return list;
    }

    if (stored.isNull() || stored.isUndefined())
        return QJsonValue::Null;
    const QJsonObject definition = m_fieldById.value(fieldId);
    const QJsonObject schema = definition.value(u"schema"_s).toObject();
    const QString type = schema.value(u"type"_s).toString();
    const QString items = schema.value(u"items"_s).toString();
    auto option = [&](const QJsonValue &id) -> QJsonValue {
        for (const QJsonValue &candidate : definition.value(u"sandboxOptions"_s).toArray()) {
            if (candidate[u"id"_s] == id)
                return QJsonObject{{u"self"_s, api(u"customFieldOption/"_s + id.toString())},
                                   {u"value"_s, candidate[u"value"_s]},
                                   {u"id"_s, id}};
        }
        return QJsonValue::Null;
    };
    if (type == u"option"_s)
        return option(stored);
    if (type == u"user"_s && definition.value(u"custom"_s).toBool())
        return renderUser(stored.toString());
    if (type == u"array"_s && (items == u"option"_s || items == u"user"_s)) {
        QJsonArray list;
        for (const QJsonValue &value : stored.toArray())
            list.append(items == u"option"_s ? option(value) : renderUser(value.toString()));
        return list.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(list);
    }
    // Multi-line text fields are documents in this API version.
    if (schema.value(u"custom"_s).toString().endsWith(u":textarea"_s) && stored.isString())
        return textDocument(stored.toString());
    return stored;
}

QJsonObject JiraSite::renderIssue(const Issue &issue, const std::optional<QSet<QString>> &fields, bool agileExtras) const
{
    static const QStringList extraFields = {u"progress"_s,
                                            u"aggregateprogress"_s,
                                            u"workratio"_s,
                                            u"issuerestriction"_s,
                                            u"timespent"_s,
                                            u"aggregatetimespent"_s,
                                            u"timeestimate"_s,
                                            u"timeoriginalestimate"_s,
                                            u"aggregatetimeestimate"_s,
                                            u"aggregatetimeoriginalestimate"_s,
                                            u"security"_s};
    QJsonObject rendered;
    auto add = [&](const QString &id) {
        if (fields && !fields->contains(id))
            return;
        rendered.insert(id, renderFieldValue(issue, id));
    };
    for (const QJsonObject &definition : m_fields) {
        const QString id = definition.value(u"id"_s).toString();
        if (id != u"issuekey"_s)
            add(id);
    }
    for (const QString &id : extraFields)
        add(id);

    if (agileExtras) {
        QJsonArray closed;
        QJsonValue current = QJsonValue::Null;
        for (const QJsonValue &id : issue.fields.value(kSprintField).toArray()) {
            QJsonObject sprint = renderSprint(id.toInt());
            sprint.insert(u"self"_s, agile(u"sprint/"_s + QString::number(id.toInt())));
            sprint.insert(u"originBoardId"_s, sprint.take(u"boardId"_s));
            if (sprint.value(u"state"_s).toString() == u"closed"_s)
                closed.append(sprint);
            else
                current = sprint;
        }
        if (!fields || fields->contains(u"sprint"_s))
            rendered.insert(u"sprint"_s, current);
        if (!closed.isEmpty() && (!fields || fields->contains(u"closedSprints"_s)))
            rendered.insert(u"closedSprints"_s, closed);
        if (!fields || fields->contains(u"flagged"_s))
            rendered.insert(u"flagged"_s, !issue.fields.value(kFlaggedField).toArray().isEmpty());
        if (!fields || fields->contains(u"epic"_s)) {
            QJsonValue epic = QJsonValue::Null;
            const Issue *parent = findIssue(issue.fields.value(u"parent"_s).toString());
            if (parent && m_issueTypes.value(parent->fields.value(u"issuetype"_s).toString()).value(u"hierarchyLevel"_s).toInt() == 1) {
                const int category = m_statuses.value(parent->fields.value(u"status"_s).toString()).value(u"categoryId"_s).toInt();
                epic = QJsonObject{{u"id"_s, parent->id.toLongLong()},
                                   {u"key"_s, parent->key},
                                   {u"self"_s, agile(u"epic/"_s + parent->id)},
                                   {u"name"_s, parent->fields.value(u"summary"_s)},
                                   {u"summary"_s, parent->fields.value(u"summary"_s)},
                                   {u"color"_s, QJsonObject{{u"key"_s, u"color_"_s + QString::number(parent->id.toInt() % 14 + 1)}}},
                                   {u"done"_s, category == 3}};
            }
            rendered.insert(u"epic"_s, epic);
        }
    }

    if (agileExtras) {
        // The agile API answers in the older shape: rich text as plain strings.
        for (auto it = rendered.begin(); it != rendered.end(); ++it) {
            if (isAdfDocument(it.value()))
                it.value() = plainText(it.value());
        }
        if (rendered.contains(u"comment"_s)) {
            QJsonObject container = rendered.value(u"comment"_s).toObject();
            QJsonArray comments = container.value(u"comments"_s).toArray();
            for (qsizetype i = 0; i < comments.size(); ++i) {
                QJsonObject comment = comments.at(i).toObject();
                comment.insert(u"body"_s, plainText(comment.value(u"body"_s)));
                comment.insert(u"self"_s, comment.value(u"self"_s).toString().replace(u"/rest/api/3/"_s, u"/rest/api/2/"_s));
                comments.replace(i, comment);
            }
            container.insert(u"comments"_s, comments);
            rendered.insert(u"comment"_s, container);
        }
    }

    return QJsonObject{{u"expand"_s, u"renderedFields,names,schema,operations,editmeta,changelog,versionedRepresentations"_s},
                       {u"id"_s, issue.id},
                       {u"self"_s, agileExtras ? agile(u"issue/"_s + issue.id) : api(u"issue/"_s + issue.id)},
                       {u"key"_s, issue.key},
                       {u"fields"_s, rendered}};
}

QJsonObject JiraSite::renderTransition(const QJsonObject &transition, bool withFields) const
{
    const bool screen = transition.value(u"screen"_s).toBool();
    QJsonObject object{{u"id"_s, transition.value(u"id"_s)},
                       {u"name"_s, transition.value(u"name"_s)},
                       {u"to"_s, renderStatus(transition.value(u"to"_s).toString())},
                       {u"hasScreen"_s, screen},
                       {u"isGlobal"_s, transition.value(u"from"_s).toArray().isEmpty()},
                       {u"isInitial"_s, false},
                       {u"isAvailable"_s, true},
                       {u"isConditional"_s, false},
                       {u"isLooped"_s, false}};
    if (withFields) {
        QJsonObject fieldsObject;
        if (screen) {
            QJsonArray allowed;
            for (const QJsonObject &resolution : m_resolutions)
                allowed.append(renderResolution(resolution.value(u"id"_s).toString()));
            fieldsObject.insert(u"resolution"_s,
                                QJsonObject{{u"required"_s, false},
                                            {u"schema"_s, QJsonObject{{u"type"_s, u"resolution"_s}, {u"system"_s, u"resolution"_s}}},
                                            {u"name"_s, u"Resolution"_s},
                                            {u"key"_s, u"resolution"_s},
                                            {u"hasDefaultValue"_s, true},
                                            {u"operations"_s, QJsonArray{u"set"_s}},
                                            {u"allowedValues"_s, allowed}});
        }
        object.insert(u"fields"_s, fieldsObject);
    }
    return object;
}

QJsonObject JiraSite::renderBoard(const QJsonObject &board) const
{
    const QJsonObject project = projectById(board.value(u"projectId"_s).toString());
    const QString display = project.value(u"name"_s).toString() + u" ("_s + project.value(u"key"_s).toString() + u")"_s;
    return QJsonObject{
        {u"id"_s, board.value(u"id"_s)},
        {u"self"_s, agile(u"board/"_s + QString::number(board.value(u"id"_s).toInt()))},
        {u"name"_s, board.value(u"name"_s)},
        {u"type"_s, board.value(u"type"_s)},
        {u"location"_s,
         QJsonObject{{u"projectId"_s, project.value(u"id"_s).toString().toLongLong()},
                     {u"displayName"_s, display},
                     {u"projectName"_s, project.value(u"name"_s)},
                     {u"projectKey"_s, project.value(u"key"_s)},
                     {u"projectTypeKey"_s, u"software"_s},
                     {u"avatarURI"_s, publicUrl(u"project-"_s + project.value(u"key"_s).toString().toLower() + u".png?size=small"_s)},
                     {u"name"_s, display}}},
    };
}

// --------------------------------------------------------------------------- lookups

const JiraSite::Issue *JiraSite::findIssue(const QString &idOrKey) const
{
    if (idOrKey.isEmpty())
        return nullptr;
    auto it = m_issues.constFind(idOrKey);
    if (it == m_issues.constEnd())
        it = m_issues.constFind(m_idByKey.value(idOrKey.toUpper()));
    return it == m_issues.constEnd() ? nullptr : &it.value();
}

JiraSite::Issue *JiraSite::findIssue(const QString &idOrKey)
{
    return const_cast<Issue *>(std::as_const(*this).findIssue(idOrKey));
}

QJsonObject JiraSite::findProject(const QString &idOrKey) const
{
    for (const QJsonObject &project : m_projects) {
        if (project.value(u"id"_s).toString() == idOrKey
            || project.value(u"key"_s).toString().compare(idOrKey, Qt::CaseInsensitive) == 0)
            return project;
    }
    return {};
}

QJsonObject JiraSite::projectById(const QString &id) const
{
    for (const QJsonObject &project : m_projects) {
        if (project.value(u"id"_s).toString() == id)
            return project;
    }
    return {};
}

QJsonObject JiraSite::findBoard(const QString &id) const
{
    for (const QJsonObject &board : m_boards) {
        if (QString::number(board.value(u"id"_s).toInt()) == id)
            return board;
    }
    return {};
}

QJsonObject JiraSite::findVersion(const QJsonObject &project, const QJsonValue &reference) const
{
    const QJsonObject ref = reference.toObject();
    for (const QJsonValue &version : project.value(u"versions"_s).toArray()) {
        if ((ref.contains(u"id"_s) && version[u"id"_s].toString() == ref.value(u"id"_s).toVariant().toString())
            || (!ref.contains(u"id"_s) && ref.contains(u"name"_s) && version[u"name"_s] == ref.value(u"name"_s)))
            return version.toObject();
    }
    return {};
}

int JiraSite::rankPosition(const QString &issueId) const
{
    return int(m_rank.indexOf(issueId));
}

QString JiraSite::rankValue(const QString &issueId) const
{
    const int position = rankPosition(issueId);
    QString digits = QString::number(qint64(position + 1) * 8, 36);
    return u"0|i"_s + digits.rightJustified(5, u'0') + u":"_s;
}

QList<QJsonObject> JiraSite::transitionsFor(const Issue &issue) const
{
    const QJsonObject project = projectById(issue.projectId);
    const QString current = issue.fields.value(u"status"_s).toString();
    QList<QJsonObject> list;
    for (const QJsonValue &value : m_workflows.value(project.value(u"workflow"_s).toString()).toArray()) {
        const QJsonObject transition = value.toObject();
        const QJsonArray from = transition.value(u"from"_s).toArray();
        if (transition.value(u"to"_s).toString() == current)
            continue;
        if (!from.isEmpty() && !from.contains(current))
            continue;
        list.append(transition);
    }
    return list;
}

QString JiraSite::initialStatus(const QJsonObject &project) const
{
    return project.value(u"statuses"_s).toArray().first().toString();
}

std::optional<QSet<QString>> JiraSite::fieldSelection(const SandboxRequest &request, bool defaultAll) const
{
    if (!request.query.hasQueryItem(u"fields"_s))
        return defaultAll ? std::nullopt : std::optional<QSet<QString>>(QSet<QString>());
    QSet<QString> selected;
    QSet<QString> excluded;
    bool all = false;
    for (QString item : request.query.allQueryItemValues(u"fields"_s, QUrl::FullyDecoded).join(u',').split(u',')) {
        item = item.trimmed();
        if (item == u"*all"_s || item == u"*navigable"_s)
            all = true;
        else if (item.startsWith(u'-'))
            excluded.insert(item.mid(1));
        else if (!item.isEmpty())
            selected.insert(item);
    }
    if (all) {
        QSet<QString> everything;
        for (const QJsonObject &definition : m_fields)
            everything.insert(definition.value(u"id"_s).toString());
        for (const char *extra : {"sprint", "closedSprints", "flagged", "epic", "progress", "aggregateprogress",
                                  "workratio", "issuerestriction"})
            everything.insert(QString::fromLatin1(extra));
        selected.unite(everything);
    }
    selected.subtract(excluded);
    return selected;
}

// --------------------------------------------------------------------------- JQL

class JiraSite::IssueSubject : public JqlQuery::Subject
{
public:
    IssueSubject(const JiraSite &site, const Issue &issue) : m_site(site), m_issue(issue) {}

    QList<QStringList> values(const QString &field) const override
    {
        const QJsonObject &f = m_issue.fields;
        const QJsonObject project = m_site.projectById(m_issue.projectId);
        auto one = [](QStringList names) { return QList<QStringList>{std::move(names)}; };
        if (field == u"project"_s)
            return one({project.value(u"id"_s).toString(), project.value(u"key"_s).toString(), project.value(u"name"_s).toString()});
        if (field == u"status"_s) {
            const QString id = f.value(u"status"_s).toString();
            return one({id, m_site.m_statuses.value(id).value(u"name"_s).toString()});
        }
        if (field == u"statusCategory"_s) {
            const int id = m_site.m_statuses.value(f.value(u"status"_s).toString()).value(u"categoryId"_s).toInt();
            const QJsonObject category = m_site.m_categories.value(id);
            return one({QString::number(id), category.value(u"key"_s).toString(), category.value(u"name"_s).toString()});
        }
        if (field == u"issuetype"_s) {
            const QString id = f.value(u"issuetype"_s).toString();
            return one({id, m_site.m_issueTypes.value(id).value(u"name"_s).toString()});
        }
        if (field == u"priority"_s) {
            const QString id = f.value(u"priority"_s).toString();
            if (id.isEmpty())
                return {};
            return one({id, m_site.m_priorities.value(id).value(u"name"_s).toString()});
        }
        if (field == u"assignee"_s || field == u"reporter"_s || field == u"creator"_s) {
            const QString id = f.value(field).toString();
            if (id.isEmpty())
                return {};
            const QJsonObject user = m_site.renderUser(id).toObject();
            return one({id, user.value(u"displayName"_s).toString(), user.value(u"emailAddress"_s).toString()});
        }
        if (field == u"fixVersion"_s || field == u"affectedVersion"_s) {
            QList<QStringList> list;
            const QString key = field == u"fixVersion"_s ? u"fixVersions"_s : u"versions"_s;
            for (const QJsonValue &id : f.value(key).toArray()) {
                const QJsonObject version = m_site.findVersion(project, QJsonObject{{u"id"_s, id}});
                list.append({id.toString(), version.value(u"name"_s).toString()});
            }
            return list;
        }
        if (field == u"component"_s) {
            QList<QStringList> list;
            for (const QJsonValue &id : f.value(u"components"_s).toArray()) {
                for (const QJsonValue &component : project.value(u"components"_s).toArray()) {
                    if (component[u"id"_s] == id)
                        list.append({id.toString(), component[u"name"_s].toString()});
                }
            }
            return list;
        }
        if (field == u"parent"_s) {
            const Issue *parent = m_site.findIssue(f.value(u"parent"_s).toString());
            return parent ? one({parent->id, parent->key}) : QList<QStringList>();
        }
        if (field == u"key"_s)
            return one({m_issue.id, m_issue.key});
        if (field == u"labels"_s) {
            QList<QStringList> list;
            for (const QJsonValue &label : f.value(u"labels"_s).toArray())
                list.append({label.toString()});
            return list;
        }
        if (field == u"sprint"_s) {
            QList<QStringList> list;
            for (const QJsonValue &id : f.value(kSprintField).toArray())
                list.append({QString::number(id.toInt()), m_site.renderSprint(id.toInt()).value(u"name"_s).toString()});
            return list;
        }
        if (field == u"resolution"_s) {
            const QString id = f.value(u"resolution"_s).toString();
            if (id.isEmpty())
                return {};
            return one({id, m_site.m_resolutions.value(id).value(u"name"_s).toString()});
        }
        if (field == u"customfield_10030"_s) {
            const QJsonValue option = m_site.renderFieldValue(m_issue, field);
            return option.isObject() ? one({option[u"id"_s].toString(), option[u"value"_s].toString()}) : QList<QStringList>();
        }
        if (field == u"rank"_s)
            return one({m_site.rankValue(m_issue.id)});
        const QJsonValue value = f.value(field);
        if (value.isNull() || value.isUndefined() || (value.isString() && value.toString().isEmpty()))
            return {};
        if (value.isDouble())
            return one({QString::number(value.toDouble())});
        if (field == u"description"_s)
            return one({plainText(value)});
        return one({value.toVariant().toString()});
    }

    QString text(const QString &field) const override
    {
        const QString summary = m_issue.fields.value(u"summary"_s).toString();
        const QString description = plainText(m_issue.fields.value(u"description"_s));
        if (field == u"summary"_s)
            return summary;
        if (field == u"description"_s)
            return description;
        QString all = summary + u'\n' + description;
        for (const QJsonObject &comment : m_issue.comments)
            all += u'\n' + plainText(comment.value(u"body"_s));
        return all;
    }

private:
    const JiraSite &m_site;
    const Issue &m_issue;
};

QStringList JiraSite::functionValues(const QString &, const QString &function) const
{
    QStringList values;
    if (function == u"currentuser"_s)
        values.append(m_myself);
    for (const QJsonObject &project : m_projects) {
        for (const QJsonValue &version : project.value(u"versions"_s).toArray()) {
            const bool released = version[u"released"_s].toBool();
            if (version[u"archived"_s].toBool())
                continue;
            if ((function == u"unreleasedversions"_s && !released) || (function == u"releasedversions"_s && released))
                values.append(version[u"id"_s].toString());
        }
    }
    for (const QJsonObject &sprint : m_sprints) {
        const QString state = sprint.value(u"state"_s).toString();
        if ((function == u"opensprints"_s && state == u"active"_s) || (function == u"closedsprints"_s && state == u"closed"_s)
            || (function == u"futuresprints"_s && state == u"future"_s))
            values.append(QString::number(sprint.value(u"id"_s).toInt()));
    }
    return values;
}

QList<const JiraSite::Issue *> JiraSite::runJql(const JqlQuery &query, const QString &restrictToProjectId) const
{
    const auto expand = [this](const QString &field, const QString &function) { return functionValues(field, function); };
    QList<const Issue *> result;
    for (const QString &id : m_rank) {
        const Issue &issue = *m_issues.constFind(id);
        if (issue.archived)
            continue;
        if (!restrictToProjectId.isEmpty() && issue.projectId != restrictToProjectId)
            continue;
        if (query.matches(IssueSubject(*this, issue), expand))
            result.append(&issue);
    }
    const QList<JqlQuery::SortKey> order = query.orderBy();
    if (order.isEmpty())
        return result;
    auto sortValue = [this](const Issue *issue, const QString &field) -> QVariant {
        if (field == u"rank"_s)
            return rankPosition(issue->id);
        if (field == u"key"_s)
            return QVariant(issue->projectId.toLongLong() * 1000000 + issue->key.section(u'-', 1).toLongLong());
        if (field == u"priority"_s)
            return qint64(m_priorityOrder.size() - m_priorityOrder.indexOf(issue->fields.value(u"priority"_s).toString()));
        if (field == u"status"_s)
            return m_statuses.value(issue->fields.value(u"status"_s).toString()).value(u"name"_s).toString();
        if (field == u"customfield_10016"_s)
            return issue->fields.value(field).toDouble();
        return issue->fields.value(field).toVariant().toString();
    };
    std::stable_sort(result.begin(), result.end(), [&](const Issue *a, const Issue *b) {
        for (const JqlQuery::SortKey &key : order) {
            const QVariant left = sortValue(a, key.field);
            const QVariant right = sortValue(b, key.field);
            const QPartialOrdering comparison = QVariant::compare(left, right);
            if (comparison == QPartialOrdering::Less)
                return key.ascending;
            if (comparison == QPartialOrdering::Greater)
                return !key.ascending;
        }
        return false;
    });
    return result;
}

// Parses the JQL and checks that the projects, statuses, versions and issues it names exist.
static std::optional<JqlQuery> parseJql(const QString &jql, const std::function<bool(const QString &, const QString &)> &exists,
                                        QString *error)
{
    std::optional<JqlQuery> query = JqlQuery::parse(jql, error);
    if (!query)
        return std::nullopt;
    for (const auto &[field, value] : query->literalValues()) {
        if (!exists(field, value)) {
            if (field == u"key"_s || field == u"parent"_s)
                *error = u"An issue with key '%1' does not exist for field '%2'."_s.arg(value, field);
            else
                *error = u"The value '%1' does not exist for the field '%2'."_s.arg(value, field);
            return std::nullopt;
        }
    }
    return query;
}

// --------------------------------------------------------------------------- routes

const QList<JiraSite::RouteSpec> &JiraSite::routes()
{
    static const QList<RouteSpec> table = {
        {"GET", u"api/3/myself"_s, &JiraSite::myself},
        {"GET", u"api/3/user/search"_s, &JiraSite::userSearch},
        {"GET", u"api/3/user/assignable/search"_s, &JiraSite::assignableUsers},
        {"GET", u"api/3/project"_s, &JiraSite::projects},
        {"GET", u"api/3/project/{idOrKey}"_s, &JiraSite::project},
        {"GET", u"api/3/project/{idOrKey}/statuses"_s, &JiraSite::projectStatuses},
        {"GET", u"api/3/project/{idOrKey}/versions"_s, &JiraSite::projectVersions},
        {"GET", u"api/3/priority"_s, &JiraSite::priorities},
        {"GET", u"api/3/field"_s, &JiraSite::fields},
        {"GET", u"api/3/search/jql"_s, &JiraSite::searchJql},
        {"POST", u"api/3/issue"_s, &JiraSite::createIssue},
        {"PUT", u"api/3/issue/archive"_s, &JiraSite::archiveIssues},
        {"GET", u"api/3/issue/createmeta/{projectIdOrKey}/issuetypes/{issueTypeId}"_s, &JiraSite::createMeta},
        {"GET", u"api/3/issue/{idOrKey}"_s, &JiraSite::getIssue},
        {"PUT", u"api/3/issue/{idOrKey}"_s, &JiraSite::editIssue},
        {"DELETE", u"api/3/issue/{idOrKey}"_s, &JiraSite::deleteIssue},
        {"GET", u"api/3/issue/{idOrKey}/transitions"_s, &JiraSite::transitions},
        {"POST", u"api/3/issue/{idOrKey}/transitions"_s, &JiraSite::doTransition},
        {"GET", u"api/3/issue/{idOrKey}/comment"_s, &JiraSite::comments},
        {"POST", u"api/3/issue/{idOrKey}/comment"_s, &JiraSite::addComment},
        {"POST", u"api/3/issue/{idOrKey}/attachments"_s, &JiraSite::uploadAttachments},
        {"GET", u"api/3/attachment/content/{id}"_s, &JiraSite::attachmentContent},
        {"GET", u"api/3/attachment/thumbnail/{id}"_s, &JiraSite::attachmentThumbnail},
        {"GET", u"api/3/attachment/{id}"_s, &JiraSite::attachmentMeta},
        {"GET", u"agile/1.0/board"_s, &JiraSite::boards},
        {"GET", u"agile/1.0/board/{boardId}"_s, &JiraSite::board},
        {"GET", u"agile/1.0/board/{boardId}/configuration"_s, &JiraSite::boardConfiguration},
        {"GET", u"agile/1.0/board/{boardId}/issue"_s, &JiraSite::boardIssues},
        {"PUT", u"agile/1.0/issue/rank"_s, &JiraSite::rankIssues},
    };
    return table;
}

QJsonObject JiraSite::issueJson(const QString &idOrKey) const
{
    const Issue *issue = findIssue(idOrKey);
    return issue ? renderIssue(*issue, std::nullopt, false) : QJsonObject();
}

QStringList JiraSite::rankedKeys(const QString &projectKey) const
{
    const QString projectId = findProject(projectKey).value(u"id"_s).toString();
    QStringList keys;
    for (const QString &id : m_rank) {
        const Issue &issue = *m_issues.constFind(id);
        if (issue.projectId == projectId && !issue.archived)
            keys.append(issue.key);
    }
    return keys;
}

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

// --------------------------------------------------------------------------- issue reads

ScriptedReply JiraSite::getIssue(const SandboxRequest &request)
{
    const Issue *issue = findIssue(request.param(u"idOrKey"_s));
    if (!issue || issue->archived)
        return issueNotFound();
    return ScriptedReply::json(renderIssue(*issue, fieldSelection(request, true), false));
}

ScriptedReply JiraSite::transitions(const SandboxRequest &request)
{
    const Issue *issue = findIssue(request.param(u"idOrKey"_s));
    if (!issue || issue->archived)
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

ScriptedReply JiraSite::comments(const SandboxRequest &request)
{
    const Issue *issue = findIssue(request.param(u"idOrKey"_s));
    if (!issue || issue->archived)
        return issueNotFound();
    const int startAt = std::max(0, queryInt(request, u"startAt"_s, 0));
    const int maxResults = std::clamp(queryInt(request, u"maxResults"_s, 100), 0, 100);
    const bool rendered = queryText(request, u"expand"_s).contains(u"renderedBody"_s);
    QList<QJsonObject> ordered = issue->comments;
    if (queryText(request, u"orderBy"_s) == u"-created"_s)
        std::reverse(ordered.begin(), ordered.end());
    QJsonArray list;
    for (qsizetype i = startAt; i < ordered.size() && list.size() < maxResults; ++i)
        list.append(renderComment(*issue, ordered.at(i), rendered));
    return ScriptedReply::json(QJsonObject{{u"startAt"_s, startAt},
                                           {u"maxResults"_s, maxResults},
                                           {u"total"_s, qint64(ordered.size())},
                                           {u"comments"_s, list}});
}

ScriptedReply JiraSite::attachmentMeta(const SandboxRequest &request)
{
    const auto it = m_attachments.constFind(request.param(u"id"_s));
    if (it == m_attachments.constEnd())
        return jiraError(404, {u"The attachment with id '%1' does not exist"_s.arg(request.param(u"id"_s))});
    return ScriptedReply::json(renderAttachment(it.value()));
}

ScriptedReply JiraSite::attachmentContent(const SandboxRequest &request)
{
    const auto it = m_attachments.constFind(request.param(u"id"_s));
    if (it == m_attachments.constEnd())
        return jiraError(404, {u"The attachment with id '%1' does not exist"_s.arg(request.param(u"id"_s))});
    ScriptedReply reply;
    reply.addHeader("Content-Type", it->mimeType.toUtf8());
    reply.addHeader("Content-Disposition", "attachment; filename=\"" + QUrl::toPercentEncoding(it->filename) + "\"");
    reply.body = it->content;
    return reply;
}

ScriptedReply JiraSite::attachmentThumbnail(const SandboxRequest &request)
{
    const auto it = m_attachments.constFind(request.param(u"id"_s));
    if (it == m_attachments.constEnd() || it->thumbnail.isEmpty())
        return jiraError(404, {u"The attachment with id '%1' has no thumbnail"_s.arg(request.param(u"id"_s))});
    ScriptedReply reply;
    reply.addHeader("Content-Type", "image/png");
    reply.body = it->thumbnail;
    return reply;
}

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

// --------------------------------------------------------------------------- agile reads

ScriptedReply JiraSite::boards(const SandboxRequest &request)
{
    const QString projectRef = queryText(request, u"projectKeyOrId"_s);
    const QString type = queryText(request, u"type"_s);
    const QString name = queryText(request, u"name"_s);
    QList<QJsonObject> matching;
    for (const QJsonObject &board : m_boards) {
        if (!projectRef.isEmpty() && findProject(projectRef).value(u"id"_s) != board.value(u"projectId"_s))
            continue;
        if (!type.isEmpty() && !type.split(u',').contains(board.value(u"type"_s).toString()))
            continue;
        if (!name.isEmpty() && !board.value(u"name"_s).toString().contains(name, Qt::CaseInsensitive))
            continue;
        matching.append(board);
    }
    const int startAt = std::max(0, queryInt(request, u"startAt"_s, 0));
    const int maxResults = std::clamp(queryInt(request, u"maxResults"_s, 50), 1, 50);
    QJsonArray values;
    for (qsizetype i = startAt; i < matching.size() && values.size() < maxResults; ++i)
        values.append(renderBoard(matching.at(i)));
    return ScriptedReply::json(QJsonObject{{u"maxResults"_s, maxResults},
                                           {u"startAt"_s, startAt},
                                           {u"total"_s, qint64(matching.size())},
                                           {u"isLast"_s, startAt + values.size() >= matching.size()},
                                           {u"values"_s, values}});
}

ScriptedReply JiraSite::board(const SandboxRequest &request)
{
    const QJsonObject board = findBoard(request.param(u"boardId"_s));
    if (board.isEmpty())
        return jiraError(404, {u"Board does not exist or you do not have permission to see it."_s});
    return ScriptedReply::json(renderBoard(board));
}

ScriptedReply JiraSite::boardConfiguration(const SandboxRequest &request)
{
    const QJsonObject board = findBoard(request.param(u"boardId"_s));
    if (board.isEmpty())
        return jiraError(404, {u"Board does not exist or you do not have permission to see it."_s});
    const QJsonObject project = projectById(board.value(u"projectId"_s).toString());
    QJsonArray columns;
    for (const QJsonValue &value : board.value(u"columns"_s).toArray()) {
        const QJsonObject column = value.toObject();
        QJsonArray statuses;
        for (const QJsonValue &id : column.value(u"statuses"_s).toArray())
            statuses.append(QJsonObject{{u"id"_s, id}, {u"self"_s, api(u"status/"_s + id.toString())}});
        QJsonObject rendered{{u"name"_s, column.value(u"name"_s)}, {u"statuses"_s, statuses}};
        for (const QString &limit : {u"min"_s, u"max"_s}) {
            if (column.contains(limit))
                rendered.insert(limit, column.value(limit));
        }
        columns.append(rendered);
    }
    const QString boardId = QString::number(board.value(u"id"_s).toInt());
    QJsonObject configuration{
        {u"id"_s, board.value(u"id"_s)},
        {u"name"_s, board.value(u"name"_s)},
        {u"type"_s, board.value(u"type"_s)},
        {u"self"_s, agile(u"board/"_s + boardId + u"/configuration"_s)},
        {u"location"_s, QJsonObject{{u"type"_s, u"project"_s},
                                    {u"key"_s, project.value(u"key"_s)},
                                    {u"id"_s, project.value(u"id"_s)},
                                    {u"self"_s, api(u"project/"_s + project.value(u"id"_s).toString())},
                                    {u"name"_s, project.value(u"name"_s)}}},
        {u"filter"_s, QJsonObject{{u"id"_s, board.value(u"filterId"_s)},
                                  {u"self"_s, api(u"filter/"_s + board.value(u"filterId"_s).toString())}}},
        {u"columnConfig"_s, QJsonObject{{u"columns"_s, columns}, {u"constraintType"_s, board.value(u"constraintType"_s)}}},
        {u"estimation"_s, QJsonObject{{u"type"_s, u"field"_s},
                                      {u"field"_s, QJsonObject{{u"fieldId"_s, kStoryPointsField},
                                                               {u"displayName"_s, u"Story point estimate"_s}}}}},
        {u"ranking"_s, QJsonObject{{u"rankCustomFieldId"_s, 10019}}},
    };
    if (board.contains(u"subQuery"_s))
        configuration.insert(u"subQuery"_s, QJsonObject{{u"query"_s, board.value(u"subQuery"_s)}});
    return ScriptedReply::json(configuration);
}

ScriptedReply JiraSite::boardIssues(const SandboxRequest &request)
{
    const QJsonObject board = findBoard(request.param(u"boardId"_s));
    if (board.isEmpty())
        return jiraError(404, {u"Board does not exist or you do not have permission to see it."_s});
    const QString projectId = board.value(u"projectId"_s).toString();

    // The board's own filter (its project, by rank), narrowed by its sub-query and the caller's JQL.
    QString jql = board.value(u"subQuery"_s).toString();
    const QString callerJql = queryText(request, u"jql"_s);
    QString error;
    const auto everythingExists = [](const QString &, const QString &) { return true; };
    std::optional<JqlQuery> callerQuery = parseJql(callerJql, everythingExists, &error);
    if (!callerQuery)
        return ScriptedReply::json(QJsonObject{{u"errorMessages"_s, QJsonArray{error}}, {u"errors"_s, QJsonObject{}}}, 400);
    const std::optional<JqlQuery> boardQuery = JqlQuery::parse(jql, &error);

    const auto expand = [this](const QString &field, const QString &function) { return functionValues(field, function); };
    QList<const Issue *> matches = runJql(*callerQuery, projectId);
    if (boardQuery) {
        matches.erase(std::remove_if(matches.begin(), matches.end(),
                                     [&](const Issue *issue) { return !boardQuery->matches(IssueSubject(*this, *issue), expand); }),
                      matches.end());
    }

    const int startAt = std::max(0, queryInt(request, u"startAt"_s, 0));
    const int maxResults = std::clamp(queryInt(request, u"maxResults"_s, 50), 1, 100);
    const std::optional<QSet<QString>> selection = fieldSelection(request, true);
    QJsonArray page;
    for (qsizetype i = startAt; i < matches.size() && page.size() < maxResults; ++i)
        page.append(renderIssue(*matches.at(i), selection, true));
    return ScriptedReply::json(QJsonObject{{u"expand"_s, u"schema,names"_s},
                                           {u"startAt"_s, startAt},
                                           {u"maxResults"_s, maxResults},
                                           {u"total"_s, qint64(matches.size())},
                                           {u"issues"_s, page}});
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
        } else if (key == u"description"_s || key == u"environment"_s || key == u"customfield_10035"_s) {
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

ScriptedReply JiraSite::editIssue(const SandboxRequest &request)
{
    Issue *issue = findIssue(request.param(u"idOrKey"_s));
    if (!issue || issue->archived)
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
        errors.insert(u"issueNotFound"_s,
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

ScriptedReply JiraSite::doTransition(const SandboxRequest &request)
{
    Issue *issue = findIssue(request.param(u"idOrKey"_s));
    if (!issue || issue->archived)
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

ScriptedReply JiraSite::addComment(const SandboxRequest &request)
{
    Issue *issue = findIssue(request.param(u"idOrKey"_s));
    if (!issue || issue->archived)
        return issueNotFound();
    bool ok = false;
    const QJsonObject body = parseBody(request, &ok);
    if (!ok)
        return badJson();
    if (!isAdfDocument(body.value(u"body"_s)))
        return jiraError(400, {}, QJsonObject{{u"comment"_s, u"Comment body is not valid!"_s}});
    if (plainText(body.value(u"body"_s)).isEmpty() && body.value(u"body"_s)[u"content"_s].toArray().isEmpty())
        return jiraError(400, {}, QJsonObject{{u"comment"_s, u"Comment body can not be empty!"_s}});
    const QString timestamp = now();
    const QJsonObject comment{{u"id"_s, QString::number(m_nextCommentId++)},
                              {u"author"_s, m_myself},
                              {u"updateAuthor"_s, m_myself},
                              {u"body"_s, body.value(u"body"_s)},
                              {u"created"_s, timestamp},
                              {u"updated"_s, timestamp}};
    issue->comments.append(comment);
    issue->fields.insert(u"updated"_s, timestamp);
    return ScriptedReply::json(renderComment(*issue, comment, queryText(request, u"expand"_s).contains(u"renderedBody"_s)), 201);
}

ScriptedReply JiraSite::uploadAttachments(const SandboxRequest &request)
{
    if (request.header("x-atlassian-token").toLower() != "no-check")
        return ScriptedReply::json(QJsonObject{{u"message"_s, u"XSRF check failed"_s}}, 403);
    Issue *issue = findIssue(request.param(u"idOrKey"_s));
    if (!issue || issue->archived)
        return issueNotFound();

    const QByteArray contentType = request.header("content-type");
    const qsizetype boundaryAt = contentType.indexOf("boundary=");
    if (!contentType.toLower().startsWith("multipart/form-data") || boundaryAt < 0)
        return ScriptedReply::json(QJsonObject{{u"message"_s, u"Unsupported Media Type"_s}}, 415);
    QByteArray boundary = contentType.mid(boundaryAt + 9);
    if (const qsizetype semicolon = boundary.indexOf(';'); semicolon >= 0)
        boundary.truncate(semicolon);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    if (boundary.isEmpty())
        return ScriptedReply::json(QJsonObject{{u"message"_s, u"Missing multipart boundary"_s}}, 400);

    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;
    QJsonArray created;
    qsizetype position = body.indexOf(delimiter);
    while (position >= 0) {
        position += delimiter.size();
        if (body.mid(position, 2) == "--")
            break;
        if (body.mid(position, 2) == "\r\n")
            position += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", position);
        const qsizetype next = body.indexOf("\r\n" + delimiter, position);
        if (headEnd < 0 || next < 0 || headEnd > next)
            return jiraError(400, {u"The multipart body is malformed."_s});
        const QList<QByteArray> headerLines = body.mid(position, headEnd - position).split('\n');
        const QByteArray content = body.mid(headEnd + 4, next - headEnd - 4);
        position = next + 2;

        QByteArray disposition;
        QByteArray partType = "application/octet-stream";
        for (const QByteArray &line : headerLines) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-disposition:"))
                disposition = trimmed.mid(20).trimmed();
            else if (trimmed.toLower().startsWith("content-type:"))
                partType = trimmed.mid(13).trimmed();
        }
        static const QRegularExpression nameExpression(u"(?:^|;)\\s*name=\"([^\"]*)\""_s);
        static const QRegularExpression filenameExpression(u"filename=\"([^\"]*)\""_s);
        const QString dispositionText = QString::fromUtf8(disposition);
        if (nameExpression.match(dispositionText).captured(1) != u"file"_s)
            continue;
        const QString filename = filenameExpression.match(dispositionText).captured(1);
        if (filename.isEmpty())
            return jiraError(400, {u"The file part has no file name."_s});

        Attachment attachment;
        attachment.id = QString::number(m_nextAttachmentId++);
        attachment.issueId = issue->id;
        attachment.filename = filename;
        attachment.mimeType = QString::fromUtf8(partType);
        attachment.author = m_myself;
        attachment.created = now();
        attachment.content = content;
        if (attachment.mimeType.startsWith(u"image/"_s))
            attachment.thumbnail = content;
        m_attachments.insert(attachment.id, attachment);
        issue->attachmentIds.append(attachment.id);
        created.append(renderAttachment(attachment));
    }
    if (created.isEmpty())
        return jiraError(400, {u"No file was supplied in the part named 'file'."_s});
    issue->fields.insert(u"updated"_s, now());
    return ScriptedReply::json(created);
}

ScriptedReply JiraSite::rankIssues(const SandboxRequest &request)
{
    bool ok = false;
    const QJsonObject body = parseBody(request, &ok);
    if (!ok)
        return badJson();
    const QJsonArray refs = body.value(u"issues"_s).toArray();
    if (refs.isEmpty() || refs.size() > 50)
        return jiraError(400, {u"Between 1 and 50 issues must be given."_s});
    const bool before = body.contains(u"rankBeforeIssue"_s);
    if (before == body.contains(u"rankAfterIssue"_s))
        return jiraError(400, {u"Exactly one of 'rankBeforeIssue' or 'rankAfterIssue' must be given."_s});
    const Issue *target = findIssue(body.value(before ? u"rankBeforeIssue"_s : u"rankAfterIssue"_s).toVariant().toString());
    if (!target)
        return jiraError(400, {u"The issue to rank against does not exist."_s});

    QJsonArray entries;
    QStringList moving;
    bool failures = false;
    for (const QJsonValue &ref : refs) {
        const Issue *issue = findIssue(ref.toVariant().toString());
        if (!issue || issue->id == target->id) {
            failures = true;
            entries.append(QJsonObject{{u"issueId"_s, issue ? issue->id.toLongLong() : 0},
                                       {u"issueKey"_s, issue ? issue->key : ref.toVariant().toString()},
                                       {u"status"_s, issue ? 400 : 404},
                                       {u"errors"_s, QJsonArray{issue ? u"An issue can't be ranked against itself."_s
                                                                      : u"Issue does not exist."_s}}});
            continue;
        }
        moving.append(issue->id);
        entries.append(QJsonObject{{u"issueId"_s, issue->id.toLongLong()}, {u"issueKey"_s, issue->key}, {u"status"_s, 200}});
    }
    for (const QString &id : std::as_const(moving))
        m_rank.removeAll(id);
    qsizetype at = m_rank.indexOf(target->id) + (before ? 0 : 1);
    for (const QString &id : std::as_const(moving))
        m_rank.insert(at++, id);
    if (failures)
        return ScriptedReply::json(QJsonObject{{u"entries"_s, entries}}, 207);
    return ScriptedReply::empty(204);
}
