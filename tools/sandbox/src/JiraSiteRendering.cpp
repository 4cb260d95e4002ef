// The sandbox site: records rendered as Jira Cloud sends them.

#include "JiraSite.h"

#include "JiraSiteSupport.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace JiraSiteSupport;

// --------------------------------------------------------------------------- rendering

QJsonValue JiraSite::renderUser(const QString &accountId) const
{
    // An empty id, as for an issue without an assignee, gives JSON null instead of an object. That
    // is why the return type is QJsonValue, and why callers can pass a stored field's toString()
    // without checking it first.
    if (accountId.isEmpty())
        return QJsonValue::Null;
    for (const QJsonObject &user : m_users) {
        if (user.value(u"accountId"_s).toString() != accountId)
            continue;
        // One image serves all four sizes; the URLs differ only in the s query value.
        const QString avatar = publicUrl(avatarFileFor(accountId));
        // A user record may leave out accountType and active, which then read as "atlassian" and
        // true. Other missing values, such as timeZone, are undefined, and QJsonObject drops a key
        // whose value is undefined.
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
    // An id that matches no record reads the same as no user at all.
    return QJsonValue::Null;
}

QJsonObject JiraSite::renderStatusCategory(int id) const
{
    // An unknown id yields an empty record here. Its undefined values are dropped on insertion, so
    // the result then holds just self and id.
    const QJsonObject category = m_categories.value(id);
    return QJsonObject{{u"self"_s, api(u"statuscategory/"_s + QString::number(id))},
                       {u"id"_s, id},
                       {u"key"_s, category.value(u"key"_s)},
                       {u"colorName"_s, category.value(u"colorName"_s)},
                       {u"name"_s, category.value(u"name"_s)}};
}

QJsonObject JiraSite::renderStatus(const QString &id) const
{
    // The record stores its category as a number under categoryId, and the whole category object
    // is nested in its place. A record without one asks for category 0.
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
    // The icon's file name comes from the record's icon value, not from the priority's id or name.
    // This method has no null result, so a caller that wants null for an unset priority must test
    // for that itself, as renderFieldValue does.
    const QJsonObject priority = m_priorities.value(id);
    return QJsonObject{{u"self"_s, api(u"priority/"_s + id)},
                       {u"iconUrl"_s, publicUrl(u"priority-"_s + priority.value(u"icon"_s).toString() + u".svg"_s)},
                       {u"name"_s, priority.value(u"name"_s)},
                       {u"id"_s, id}};
}

QJsonObject JiraSite::renderIssueType(const QString &id) const
{
    // The icon's file name is built from the id here, so each issue type id needs its own image:
    // id 10001 asks for issuetype-10001.svg.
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
    // Unlike statuses and priorities, an empty or unknown id gives null, because an issue that is
    // still open has no resolution.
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
    // Project ids are stored as strings but projectId goes out as a number, so "10000" becomes
    // 10000. The version's own id stays a string.
    QJsonObject object{{u"self"_s, api(u"version/"_s + id)},
                       {u"id"_s, id},
                       {u"description"_s, version.value(u"description"_s)},
                       {u"name"_s, version.value(u"name"_s)},
                       {u"archived"_s, version.value(u"archived"_s).toBool()},
                       {u"released"_s, version.value(u"released"_s).toBool()},
                       {u"projectId"_s, project.value(u"id"_s).toString().toLongLong()}};
    // Both dates are optional, and their keys are left out entirely when not stored. Each one goes
    // out twice: as stored, and in the form userDate gives it.
    if (version.contains(u"startDate"_s)) {
        object.insert(u"startDate"_s, version.value(u"startDate"_s));
        object.insert(u"userStartDate"_s, userDate(version.value(u"startDate"_s).toString()));
    }
    if (version.contains(u"releaseDate"_s)) {
        const QString releaseDate = version.value(u"releaseDate"_s).toString();
        object.insert(u"releaseDate"_s, releaseDate);
        object.insert(u"userReleaseDate"_s, userDate(releaseDate));
        // Only an unreleased version with a release date carries overdue. The comparison is
        // strict, so a version due today is not overdue yet and becomes so tomorrow.
        if (!version.value(u"released"_s).toBool())
            object.insert(u"overdue"_s, QDate::fromString(releaseDate, Qt::ISODate) < QDate::currentDate());
    }
    return object;
}

QJsonObject JiraSite::renderComponent(const QJsonObject &, const QJsonObject &component) const
{
    const QString id = component.value(u"id"_s).toString();
    QJsonObject object{{u"self"_s, api(u"component/"_s + id)}, {u"id"_s, id}, {u"name"_s, component.value(u"name"_s)}};
    // An empty description is left out instead of being sent as an empty string.
    if (!component.value(u"description"_s).toString().isEmpty())
        object.insert(u"description"_s, component.value(u"description"_s));
    return object;
}

QJsonObject JiraSite::renderProjectSummary(const QJsonObject &project) const
{
    const QString id = project.value(u"id"_s).toString();
    // Image names use the project key in lower case, so key ABC points to project-abc.png.
    // renderBoard builds the same name, so the two must change together.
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
    // The full form is the summary plus more keys, so a change to renderProjectSummary shows up
    // here and in the project field of issues as well.
    QJsonObject object = renderProjectSummary(project);
    object.insert(u"description"_s, project.value(u"description"_s));
    object.insert(u"lead"_s, renderUser(project.value(u"lead"_s).toString()));
    QJsonArray components;
    for (const QJsonValue &component : project.value(u"components"_s).toArray()) {
        QJsonObject rendered = renderComponent(project, component.toObject());
        // These keys belong to the component as seen from its project. They are added here and not
        // in renderComponent, so the components listed on an issue stay short.
        rendered.insert(u"assigneeType"_s, u"PROJECT_DEFAULT"_s);
        rendered.insert(u"isAssigneeTypeValid"_s, false);
        rendered.insert(u"project"_s, project.value(u"key"_s));
        rendered.insert(u"projectId"_s, project.value(u"id"_s).toString().toLongLong());
        // A component's lead is optional. Without this test a component with no lead would get a
        // lead key holding null.
        if (component[u"lead"_s].isString())
            rendered.insert(u"lead"_s, renderUser(component[u"lead"_s].toString()));
        components.append(rendered);
    }
    object.insert(u"components"_s, components);
    QJsonArray types;
    // The project stores bare type ids; each is expanded to the full type in stored order.
    for (const QJsonValue &typeId : project.value(u"issueTypes"_s).toArray())
        types.append(renderIssueType(typeId.toString()));
    object.insert(u"issueTypes"_s, types);
    object.insert(u"assigneeType"_s, u"UNASSIGNED"_s);
    QJsonArray versions;
    for (const QJsonValue &version : project.value(u"versions"_s).toArray())
        versions.append(renderVersion(project, version.toObject()));
    object.insert(u"versions"_s, versions);
    // The role ids are the same for every project; only the project id in the path differs.
    const QString base = u"project/"_s + project.value(u"id"_s).toString() + u"/role/"_s;
    object.insert(u"roles"_s, QJsonObject{{u"Administrators"_s, api(base + u"10002"_s)},
                                          {u"Member"_s, api(base + u"10004"_s)},
                                          {u"Viewer"_s, api(base + u"10005"_s)}});
    object.insert(u"url"_s, siteUrl() + u"/projects/"_s + project.value(u"key"_s).toString());
    return object;
}

QJsonObject JiraSite::renderSprint(int id) const
{
    // Sprints are searched one by one by number. An id that matches none gives an empty object,
    // not null, so a caller cannot tell it from a sprint by the JSON type alone.
    for (const QJsonObject &sprint : m_sprints) {
        if (sprint.value(u"id"_s).toInt() != id)
            continue;
        QJsonObject object{{u"id"_s, id},
                           {u"name"_s, sprint.value(u"name"_s)},
                           {u"state"_s, sprint.value(u"state"_s)},
                           {u"boardId"_s, sprint.value(u"boardId"_s)},
                           {u"goal"_s, sprint.value(u"goal"_s)}};
        // A sprint that has not started or not finished lacks some of these dates, and the missing
        // ones are left out of the result.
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
    // An attachment's bytes are either held in memory or kept in a file. With no contentFile the
    // size is counted from the bytes in memory, otherwise the recorded size is used, so whoever
    // sets contentFile must set size too.
    QJsonObject object{{u"self"_s, api(u"attachment/"_s + attachment.id)},
                       {u"id"_s, attachment.id},
                       {u"filename"_s, attachment.filename},
                       {u"author"_s, renderUser(attachment.author)},
                       {u"created"_s, attachment.created},
                       {u"size"_s, attachment.contentFile.isEmpty() ? qint64(attachment.content.size()) : attachment.size},
                       {u"mimeType"_s, attachment.mimeType},
                       {u"content"_s, api(u"attachment/content/"_s + attachment.id)}};
    // The thumbnail key is present only when there is a thumbnail to serve, which lets a client
    // decide from the key alone whether to ask for one.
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
    // The HTML is made from the plain text of the body, one paragraph per line, so formatting is
    // lost, unlike in renderDescriptionHtml. Escaping comes after the split and before the tags
    // are added: the lines "a" and "<b>" become <p>a</p><p>&lt;b&gt;</p>. An empty body still
    // yields one empty paragraph, since splitting an empty string gives one empty part.
    if (renderedBody) {
        QString html;
        for (const QString &line : plainText(comment.value(u"body"_s)).split(u'\n'))
            html += u"<p>"_s + line.toHtmlEscaped() + u"</p>"_s;
        object.insert(u"renderedBody"_s, html);
    }
    return object;
}

// Jira's HTML names a picture by its attachment's content address, while the
// document names it by its media id. The site stands in for the media
// service: a media id that is an attachment id of the issue, else the
// issue's attachment named by the node's alt text.
void JiraSite::appendNodeHtml(const Issue &issue, const QJsonObject &node, QString &html) const
{
    const QString type = node.value(u"type"_s).toString();
    const QJsonObject attrs = node.value(u"attrs"_s).toObject();
    // Recursion happens here. Every level appends to the same html string, so output order is
    // document order and nothing has to be joined afterwards.
    auto children = [&] {
        for (const QJsonValue &child : node.value(u"content"_s).toArray())
            appendNodeHtml(issue, child.toObject(), html);
    };
    // The tag goes into the markup unescaped, so it must be a fixed name or built from checked
    // parts, as the heading level is.
    auto wrapped = [&](const QString &tag) {
        html += u'<' + tag + u'>';
        children();
        html += u"</"_s + tag + u'>';
    };
    if (type == u"text"_s) {
        // Text nodes are leaves and hold the only running text that gets written, so it is escaped
        // here. Their marks, such as bold or links, are not read, so just the words come through.
        html += node.value(u"text"_s).toString().toHtmlEscaped();
    } else if (type == u"hardBreak"_s) {
        html += u"<br/>"_s;
    } else if (type == u"paragraph"_s) {
        wrapped(u"p"_s);
    } else if (type == u"heading"_s) {
        // A missing level counts as 1 and others are held within 1 to 6, the headings HTML has:
        // level 3 gives h3, level 9 gives h6.
        wrapped(u"h"_s + QString::number(std::clamp(attrs.value(u"level"_s).toInt(1), 1, 6)));
    } else if (type == u"bulletList"_s) {
        wrapped(u"ul"_s);
    } else if (type == u"orderedList"_s) {
        wrapped(u"ol"_s);
    } else if (type == u"listItem"_s) {
        wrapped(u"li"_s);
    } else if (type == u"codeBlock"_s) {
        wrapped(u"pre"_s);
    } else if (type == u"blockquote"_s) {
        wrapped(u"blockquote"_s);
    } else if (type == u"mediaSingle"_s || type == u"mediaGroup"_s) {
        wrapped(u"p"_s);
    } else if (type == u"media"_s) {
        const QString mediaId = attrs.value(u"id"_s).toString();
        const QString alt = attrs.value(u"alt"_s).toString();
        QString attachmentId;
        // The media id is tried against all attachments first, so an exact id wins over a file
        // name even if the named file comes earlier in the list.
        for (const QString &id : issue.attachmentIds) {
            if (id == mediaId)
                attachmentId = id;
        }
        // Runs to effect only if no id matched. Once a name matches, attachmentId is no longer
        // empty and later ones are skipped, so of two attachments with the same file name the
        // first in the issue's order is taken. An empty alt text matches nothing.
        for (const QString &id : issue.attachmentIds) {
            if (attachmentId.isEmpty() && !alt.isEmpty() && m_attachments.value(id).filename == alt)
                attachmentId = id;
        }
        // A picture that cannot be matched leaves no markup. Only this node's call ends; its
        // siblings are still written by the caller's loop.
        if (attachmentId.isEmpty())
            return;
        const Attachment attachment = m_attachments.value(attachmentId);
        // The address is a path from the site root with no host, so the reader of the HTML has to
        // resolve it against the site. The alt text written is the attachment's file name, not the
        // alt given in the node.
        html += u"<span class=\"image-wrap\" style=\"\"><img src=\"/rest/api/3/attachment/content/"_s + attachmentId
                + u"\" alt=\""_s + attachment.filename.toHtmlEscaped() + u'"';
        // Sizes are read as doubles, so whole and broken numbers both work: 640 is written as 640
        // and 320.5 as 320.5. A size the node lacks adds no attribute.
        if (attrs.contains(u"height"_s))
            html += u" height=\""_s + QString::number(attrs.value(u"height"_s).toDouble()) + u'"';
        if (attrs.contains(u"width"_s))
            html += u" width=\""_s + QString::number(attrs.value(u"width"_s).toDouble()) + u'"';
        html += u" style=\"border: 0px solid black\" /></span>"_s;
    } else {
        // Node types not listed above lose their own tag but keep their content, so the text
        // inside a table, say, still appears. A leaf of an unlisted type adds nothing.
        children();
    }
}

QString JiraSite::renderDescriptionHtml(const Issue &issue) const
{
    QString html;
    // The walk starts at the children of the document, so the root node gets no tag. A missing
    // description, or one stored as a plain string, reads as an empty object here and gives an
    // empty result.
    for (const QJsonValue &node : issue.fields.value(u"description"_s).toObject().value(u"content"_s).toArray())
        appendNodeHtml(issue, node.toObject(), html);
    return html;
}

QJsonObject JiraSite::renderIssueRef(const Issue &issue) const
{
    // The short form used for parents and subtasks. It must not include either of these itself: a
    // parent lists its subtasks and each subtask names its parent, so nesting them would never
    // end.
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
    // Issues mostly store ids, which the cases below expand to full objects. A field the issue
    // lacks is undefined here, and toString() or toArray() on it gives an empty string or array,
    // which many of the cases rely on.
    const QJsonValue stored = f.value(fieldId);

    if (fieldId == u"status"_s)
        return renderStatus(stored.toString());
    if (fieldId == u"issuetype"_s)
        return renderIssueType(stored.toString());
    // Without the test, an issue with no priority would get an object for an empty id instead of
    // null.
    if (fieldId == u"priority"_s)
        return stored.isString() ? QJsonValue(renderPriority(stored.toString())) : QJsonValue(QJsonValue::Null);
    if (fieldId == u"assignee"_s || fieldId == u"reporter"_s || fieldId == u"creator"_s)
        return renderUser(stored.toString());
    if (fieldId == u"project"_s) {
        // An issue carries a shorter project than the project summary does, so the keys it lacks
        // are taken out of the shared form again.
        QJsonObject summary = renderProjectSummary(project);
        summary.remove(u"expand"_s);
        summary.remove(u"isPrivate"_s);
        summary.remove(u"properties"_s);
        summary.remove(u"style"_s);
        return summary;
    }
    if (fieldId == u"resolution"_s)
        return renderResolution(stored.toString());
    // An issue without labels gives an empty array, not null.
    if (fieldId == u"labels"_s)
        return stored.isArray() ? stored : QJsonArray();
    if (fieldId == u"components"_s) {
        QJsonArray list;
        // The outer loop runs over the stored ids, so the issue's order is kept, not the
        // project's. An id that the project no longer has is skipped. The ids are compared as JSON
        // values, so both sides must be of the same type: the string "10001" does not equal the
        // number 10001.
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
        // Same lookup as for components; both version fields draw on the project's one list of
        // versions.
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
        // All comments go out at once, so this is always a single full page: three comments give
        // maxResults 3, total 3 and startAt 0. The bodies are left as documents; renderIssue turns
        // them into text for the agile API.
        return QJsonObject{{u"comments"_s, list},
                           {u"self"_s, api(u"issue/"_s + issue.id + u"/comment"_s)},
                           {u"maxResults"_s, qint64(list.size())},
                           {u"total"_s, qint64(list.size())},
                           {u"startAt"_s, 0}};
    }
    if (fieldId == u"subtasks"_s) {
        QJsonArray list;
        // The iterator is used without a test for the end, so subtaskIdsOf must return only ids
        // that m_issues holds.
        for (const QString &id : subtaskIdsOf(issue.key))
            list.append(renderIssueRef(*m_issues.constFind(id)));
        return list;
    }
    if (fieldId == u"parent"_s) {
        // An issue with no parent, or with one that findIssue does not know, gives null.
        const Issue *parent = findIssue(stored.toString());
        return parent ? QJsonValue(renderIssueRef(*parent)) : QJsonValue(QJsonValue::Null);
    }
    if (fieldId == u"issuelinks"_s)
        return QJsonArray();
    if (fieldId == u"watches"_s) {
        // The list is stored under watchers while the field is called watches, so it is read by
        // its own key and stored is not used.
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
        // Time tracking is derived from one custom field that holds hours. Without a number there
        // the result is an empty object, not null.
        const QJsonValue hours = f.value(u"customfield_10034"_s);
        if (!hours.isDouble())
            return QJsonObject{};
        // 3 hours give 10800 seconds and the text "3h"; the text carries whole hours only.
        // Remaining equals original because the site reports no logged work, as the empty worklog
        // above shows.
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
    // The rank is worked out from the issue's id through rankValue, so a value stored in the
    // issue's fields under this id would have no effect here.
    if (fieldId == kRankField)
        return rankValue(issue.id);
    if (fieldId == kSprintField) {
        const QJsonArray ids = stored.toArray();
        // No sprint gives null where components and labels give an empty array, so the empty case
        // is handled before the list is built.
        if (ids.isEmpty())
            return QJsonValue::Null;
        QJsonArray list;
        for (const QJsonValue &id : ids)
            list.append(renderSprint(id.toInt()));
        return list;
    }

    // This test has to stay below the cases above: attachments, comments, progress and others are
    // computed and have no stored value, so an earlier test would turn them into null. Fields with
    // no case of their own, such as timespent, become null here when the issue does not store
    // them.
    if (stored.isNull() || stored.isUndefined())
        return QJsonValue::Null;
    // From here on the field's schema decides, not its id, so a new custom field of a known type
    // needs a definition but no code.
    const QJsonObject definition = m_fieldById.value(fieldId);
    const QJsonObject schema = definition.value(u"schema"_s).toObject();
    const QString type = schema.value(u"type"_s).toString();
    const QString items = schema.value(u"items"_s).toString();
    // The issue stores an option's id, and the choices are listed in the field's definition under
    // sandboxOptions. An id not in that list gives null.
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
    // System user fields were dealt with by id above, so this case is limited to custom ones.
    if (type == u"user"_s && definition.value(u"custom"_s).toBool())
        return renderUser(stored.toString());
    if (type == u"array"_s && (items == u"option"_s || items == u"user"_s)) {
        QJsonArray list;
        for (const QJsonValue &value : stored.toArray())
            list.append(items == u"option"_s ? option(value) : renderUser(value.toString()));
        // A multiple-choice or multiple-user field with nothing chosen is null, not an empty
        // array.
        return list.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(list);
    }
    // Multi-line text fields are documents in this API version.
    if (takesDocument(definition) && stored.isString())
        return textDocument(stored.toString());
    // Whatever remains, such as numbers, dates, plain strings and descriptions already stored as
    // documents, goes out as stored.
    return stored;
}

QJsonObject JiraSite::renderIssue(const Issue &issue, const std::optional<QSet<QString>> &fields, bool agileExtras) const
{
    // These are rendered in addition to the definitions in m_fields. An id found in both is simply
    // written twice with the same value, since insert replaces.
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
    // No set means every field, while an empty set means none, so the two must not be mixed up by
    // the caller. Filtering before rendering also spares the work for fields nobody asked for.
    auto add = [&](const QString &id) {
        if (fields && !fields->contains(id))
            return;
        rendered.insert(id, renderFieldValue(issue, id));
    };
    for (const QJsonObject &definition : m_fields) {
        const QString id = definition.value(u"id"_s).toString();
        // The key is sent beside the fields at the top of the issue, so it is not repeated among
        // them.
        if (id != u"issuekey"_s)
            add(id);
    }
    for (const QString &id : extraFields)
        add(id);

    if (agileExtras) {
        QJsonArray closed;
        QJsonValue current = QJsonValue::Null;
        // The issue's one list of sprints is split in two. With sprints 1 and 2 closed and 3
        // active, closedSprints holds 1 and 2 and sprint holds 3. There is room for just one
        // sprint that is not closed, so if several are stored the last one stays.
        for (const QJsonValue &id : issue.fields.value(kSprintField).toArray()) {
            QJsonObject sprint = renderSprint(id.toInt());
            sprint.insert(u"self"_s, agile(u"sprint/"_s + QString::number(id.toInt())));
            // The agile form calls the board originBoardId. take() removes the old key as it reads
            // it, so the value does not appear under both names.
            sprint.insert(u"originBoardId"_s, sprint.take(u"boardId"_s));
            if (sprint.value(u"state"_s).toString() == u"closed"_s)
                closed.append(sprint);
            else
                current = sprint;
        }
        if (!fields || fields->contains(u"sprint"_s))
            rendered.insert(u"sprint"_s, current);
        // With no closed sprints this key is left out, whereas sprint above is sent as null when
        // there is none.
        if (!closed.isEmpty() && (!fields || fields->contains(u"closedSprints"_s)))
            rendered.insert(u"closedSprints"_s, closed);
        if (!fields || fields->contains(u"flagged"_s))
            rendered.insert(u"flagged"_s, !issue.fields.value(kFlaggedField).toArray().isEmpty());
        // The epic is not stored as such; it is the issue's parent, provided that parent is of the
        // right type.
        if (!fields || fields->contains(u"epic"_s)) {
            QJsonValue epic = QJsonValue::Null;
            const Issue *parent = findIssue(issue.fields.value(u"parent"_s).toString());
            // Hierarchy level 1 marks an epic. The parent of a subtask has another level, so it
            // leaves epic as null, and so does a type that is unknown, because its level reads as
            // 0.
            if (parent && m_issueTypes.value(parent->fields.value(u"issuetype"_s).toString()).value(u"hierarchyLevel"_s).toInt() == 1) {
                const int category = m_statuses.value(parent->fields.value(u"status"_s).toString()).value(u"categoryId"_s).toInt();
                // The colour follows from the epic's id, so it stays the same between requests.
                // The sum gives 1 to 14: id 10020 leaves 10 when divided by 14, which makes
                // color_11. The epic counts as done when its status is in category 3.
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
            // This pass must come after all fields are inserted. It replaces values in place, so
            // no key is added or removed while iterating, and it looks only at the field values
            // themselves, not inside them.
            if (isAdfDocument(it.value()))
                it.value() = plainText(it.value());
        }
        // Comment bodies lie two levels down, out of reach of the loop above, so they are
        // converted on their own. The container is missing when the comment field was filtered
        // out.
        if (rendered.contains(u"comment"_s)) {
            QJsonObject container = rendered.value(u"comment"_s).toObject();
            QJsonArray comments = container.value(u"comments"_s).toArray();
            for (qsizetype i = 0; i < comments.size(); ++i) {
                // Qt's JSON types are values, so this is a copy. Each changed comment has to be
                // put back in the array, the array in the container and the container in the
                // fields, or the changes are lost.
                QJsonObject comment = comments.at(i).toObject();
                comment.insert(u"body"_s, plainText(comment.value(u"body"_s)));
                comment.insert(u"self"_s, comment.value(u"self"_s).toString().replace(u"/rest/api/3/"_s, u"/rest/api/2/"_s));
                comments.replace(i, comment);
            }
            container.insert(u"comments"_s, comments);
            rendered.insert(u"comment"_s, container);
        }
    }

    // The id and key are sent whatever the filter says, so an issue can be told apart even when
    // fields is empty.
    return QJsonObject{{u"expand"_s, u"renderedFields,names,schema,operations,editmeta,changelog,versionedRepresentations"_s},
                       {u"id"_s, issue.id},
                       {u"self"_s, agileExtras ? agile(u"issue/"_s + issue.id) : api(u"issue/"_s + issue.id)},
                       {u"key"_s, issue.key},
                       {u"fields"_s, rendered}};
}

QJsonObject JiraSite::renderTransition(const QJsonObject &transition, bool withFields) const
{
    // One flag drives both hasScreen and the fields below, so a transition that claims a screen
    // also offers the resolution on it.
    const bool screen = transition.value(u"screen"_s).toBool();
    // A transition that lists no starting statuses can be taken from any of them, so an empty from
    // makes it global. No check against an issue's current status is made here; isAvailable is
    // fixed.
    QJsonObject object{{u"id"_s, transition.value(u"id"_s)},
                       {u"name"_s, transition.value(u"name"_s)},
                       {u"to"_s, renderStatus(transition.value(u"to"_s).toString())},
                       {u"hasScreen"_s, screen},
                       {u"isGlobal"_s, transition.value(u"from"_s).toArray().isEmpty()},
                       {u"isInitial"_s, false},
                       {u"isAvailable"_s, true},
                       {u"isConditional"_s, false},
                       {u"isLooped"_s, false}};
    // When fields are asked for, the key is present even without a screen, then as an empty
    // object. Otherwise it is absent.
    if (withFields) {
        QJsonObject fieldsObject;
        if (screen) {
            QJsonArray allowed;
            // Each record is looked up again by its own id in renderResolution, so that id must
            // equal the key it is filed under in m_resolutions; otherwise null would end up among
            // the choices.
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
    // A board stores only its project's id; the whole location is taken from the project, so a
    // renamed project shows at once on its boards.
    const QJsonObject project = projectById(board.value(u"projectId"_s).toString());
    // A project named Demo with key DM gives "Demo (DM)", used for both displayName and name.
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
