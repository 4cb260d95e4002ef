// The sandbox site: its seed, addresses, lookups and route table.

#include "JiraSite.h"

#include "JiraSiteSupport.h"

using namespace Qt::StringLiterals;
using namespace JiraSiteSupport;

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
    if (m_localPictures) {
        // The copy's file: address, with the query the web address had.
        const qsizetype query = path.indexOf(u'?');
        const QString name = query < 0 ? path : path.left(query);
        return QUrl::fromLocalFile(m_localPictures->filePath(name)).toString() + (query < 0 ? QString() : path.mid(query));
    }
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

JiraSite::Issue *JiraSite::liveIssue(const SandboxRequest &request)
{
    Issue *issue = findIssue(request.param(u"idOrKey"_s));
    return issue && !issue->archived ? issue : nullptr;
}

const JiraSite::Issue *JiraSite::liveIssue(const SandboxRequest &request) const
{
    const Issue *issue = findIssue(request.param(u"idOrKey"_s));
    return issue && !issue->archived ? issue : nullptr;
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
    if (m_rankIndexVersion != m_stateVersion) {
        m_rankIndex.clear();
        m_rankIndex.reserve(m_rank.size());
        for (qsizetype i = 0; i < m_rank.size(); ++i)
            m_rankIndex.insert(m_rank.at(i), int(i));
        m_rankIndexVersion = m_stateVersion;
    }
    return m_rankIndex.value(issueId, -1);
}

QList<QString> JiraSite::subtaskIdsOf(const QString &parentKey) const
{
    if (m_subtaskIndexVersion != m_stateVersion) {
        m_subtaskIndex.clear();
        for (const QString &id : m_rank) {
            const Issue &child = *m_issues.constFind(id);
            const QString parent = child.fields.value(u"parent"_s).toString();
            if (!parent.isEmpty()
                && m_issueTypes.value(child.fields.value(u"issuetype"_s).toString()).value(u"subtask"_s).toBool())
                m_subtaskIndex[parent].append(id);
        }
        m_subtaskIndexVersion = m_stateVersion;
    }
    return m_subtaskIndex.value(parentKey);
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
        {"GET", u"api/3/search/jql"_s,
         [](JiraSite &site, const SandboxRequest &request) { return site.keptRead(request, &JiraSite::searchJql); }},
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
        {"GET", u"agile/1.0/board/{boardId}/issue"_s,
         [](JiraSite &site, const SandboxRequest &request) { return site.keptRead(request, &JiraSite::boardIssues); }},
        {"PUT", u"agile/1.0/issue/rank"_s, &JiraSite::rankIssues},
    };
    return table;
}

ScriptedReply JiraSite::keptRead(const SandboxRequest &request, ScriptedReply (JiraSite::*read)(const SandboxRequest &))
{
    if (m_keptVersion != m_stateVersion) {
        m_keptReads.clear();
        m_keptVersion = m_stateVersion;
    }
    const QString key = request.path + u'?' + QString::fromUtf8(request.rawQuery);
    if (const auto kept = m_keptReads.constFind(key); kept != m_keptReads.constEnd())
        return *kept;
    ScriptedReply reply = (this->*read)(request);
    if (reply.status == 200)
        m_keptReads.insert(key, reply);
    return reply;
}

QJsonObject JiraSite::issueJson(const QString &idOrKey) const
{
    const Issue *issue = findIssue(idOrKey);
    return issue ? renderIssue(*issue, std::nullopt, false) : QJsonObject();
}

bool JiraSite::isArchived(const QString &idOrKey) const
{
    const Issue *issue = findIssue(idOrKey);
    return issue && issue->archived;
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
