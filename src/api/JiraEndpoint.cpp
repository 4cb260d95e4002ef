#include "api/JiraEndpoint.h"

#include "api/ServerConfiguration.h"
#include "model/JiraIssueFields.h"

namespace {

QString number(qint64 value)
{
    return QString::number(value);
}

QByteArray encoded(const QString &value)
{
    // Leaves only the unreserved characters (A-Z a-z 0-9 - . _ ~) as they are:
    // "/", "?", "#", "%", "&", "=", "+" and blanks all travel escaped.
    return QUrl::toPercentEncoding(value);
}

} // namespace

JiraEndpoint JiraEndpoint::boardConfiguration(qint64 boardId)
{
    JiraEndpoint e(Kind::BoardConfiguration);
    e.m_boardId = boardId;
    return e;
}

JiraEndpoint JiraEndpoint::boardIssues(qint64 boardId, qint64 startAt, qint64 maxResults,
                                       std::optional<QString> jql)
{
    JiraEndpoint e(Kind::BoardIssues);
    e.m_boardId = boardId;
    e.m_startAt = startAt;
    e.m_maxResults = maxResults;
    e.m_optionalText = std::move(jql);
    return e;
}

#define TAVOLIN_TEXT_ENDPOINT(function, kind)           \
    JiraEndpoint JiraEndpoint::function(const QString &value) \
    {                                                   \
        JiraEndpoint e(Kind::kind);                     \
        e.m_text = value;                               \
        return e;                                       \
    }

TAVOLIN_TEXT_ENDPOINT(issue, Issue)
TAVOLIN_TEXT_ENDPOINT(editIssue, EditIssue)
TAVOLIN_TEXT_ENDPOINT(deleteIssue, DeleteIssue)
TAVOLIN_TEXT_ENDPOINT(transitions, Transitions)
TAVOLIN_TEXT_ENDPOINT(doTransition, DoTransition)
TAVOLIN_TEXT_ENDPOINT(addComment, AddComment)
TAVOLIN_TEXT_ENDPOINT(attachments, Attachments)
TAVOLIN_TEXT_ENDPOINT(userSearch, UserSearch)
TAVOLIN_TEXT_ENDPOINT(assignableUsers, AssignableUsers)
TAVOLIN_TEXT_ENDPOINT(project, Project)
TAVOLIN_TEXT_ENDPOINT(projectStatuses, ProjectStatuses)
TAVOLIN_TEXT_ENDPOINT(projectVersions, ProjectVersions)

#undef TAVOLIN_TEXT_ENDPOINT

JiraEndpoint JiraEndpoint::comments(const QString &issueIdOrKey, qint64 startAt, qint64 maxResults)
{
    JiraEndpoint e(Kind::Comments);
    e.m_text = issueIdOrKey;
    e.m_startAt = startAt;
    e.m_maxResults = maxResults;
    return e;
}

JiraEndpoint JiraEndpoint::createMeta(const QString &projectIdOrKey, const QString &issueTypeId,
                                      qint64 startAt, qint64 maxResults)
{
    JiraEndpoint e(Kind::CreateMeta);
    e.m_text = projectIdOrKey;
    e.m_secondText = issueTypeId;
    e.m_startAt = startAt;
    e.m_maxResults = maxResults;
    return e;
}

JiraEndpoint JiraEndpoint::searchJQL(const QString &jql, qint64 maxResults,
                                     std::optional<QString> nextPageToken,
                                     std::optional<QStringList> fields)
{
    JiraEndpoint e(Kind::SearchJQL);
    e.m_text = jql;
    e.m_maxResults = maxResults;
    e.m_optionalText = std::move(nextPageToken);
    e.m_fields = std::move(fields);
    return e;
}

JiraEndpoint JiraEndpoint::boards(qint64 startAt, qint64 maxResults)
{
    JiraEndpoint e(Kind::Boards);
    e.m_startAt = startAt;
    e.m_maxResults = maxResults;
    return e;
}
JiraEndpoint JiraEndpoint::rankIssues() { return JiraEndpoint(Kind::RankIssues); }
JiraEndpoint JiraEndpoint::createIssue() { return JiraEndpoint(Kind::CreateIssue); }
JiraEndpoint JiraEndpoint::archiveIssues() { return JiraEndpoint(Kind::ArchiveIssues); }
JiraEndpoint JiraEndpoint::fields() { return JiraEndpoint(Kind::Fields); }
JiraEndpoint JiraEndpoint::projects() { return JiraEndpoint(Kind::Projects); }
JiraEndpoint JiraEndpoint::priorities() { return JiraEndpoint(Kind::Priorities); }
JiraEndpoint JiraEndpoint::myself() { return JiraEndpoint(Kind::Myself); }

const QStringList &JiraEndpoint::defaultSearchFields()
{
    return JiraIssueFields::requestedFieldKeys();
}

QUrl JiraEndpoint::defaultGatewayUrl()
{
    return ServerConfiguration().gatewayBaseUrl;
}

QList<JiraEndpoint::Segment> JiraEndpoint::segments() const
{
    auto fixed = [](const char *text) { return Segment{QString::fromLatin1(text), false}; };
    auto value = [](const QString &text) { return Segment{text, true}; };
    auto id = [](qint64 n) { return Segment{number(n), false}; };

    switch (m_kind) {
    case Kind::BoardConfiguration:
        return {fixed("board"), id(m_boardId), fixed("configuration")};
    case Kind::BoardIssues:
        return {fixed("board"), id(m_boardId), fixed("issue")};
    case Kind::Issue:
    case Kind::EditIssue:
    case Kind::DeleteIssue:
        return {fixed("issue"), value(m_text)};
    case Kind::Transitions:
    case Kind::DoTransition:
        return {fixed("issue"), value(m_text), fixed("transitions")};
    case Kind::Comments:
    case Kind::AddComment:
        return {fixed("issue"), value(m_text), fixed("comment")};
    case Kind::Attachments:
        return {fixed("issue"), value(m_text), fixed("attachments")};
    case Kind::CreateMeta:
        return {fixed("issue"), fixed("createmeta"), value(m_text), fixed("issuetypes"), value(m_secondText)};
    case Kind::UserSearch:
        return {fixed("user"), fixed("search")};
    case Kind::AssignableUsers:
        return {fixed("user"), fixed("assignable"), fixed("search")};
    case Kind::Project:
        return {fixed("project"), value(m_text)};
    case Kind::ProjectStatuses:
        return {fixed("project"), value(m_text), fixed("statuses")};
    case Kind::ProjectVersions:
        return {fixed("project"), value(m_text), fixed("versions")};
    case Kind::SearchJQL:
        return {fixed("search"), fixed("jql")};
    case Kind::Boards:
        return {fixed("board")};
    case Kind::RankIssues:
        return {fixed("issue"), fixed("rank")};
    case Kind::CreateIssue:
        return {fixed("issue")};
    case Kind::ArchiveIssues:
        return {fixed("issue"), fixed("archive")};
    case Kind::Fields:
        return {fixed("field")};
    case Kind::Projects:
        return {fixed("project")};
    case Kind::Priorities:
        return {fixed("priority")};
    case Kind::Myself:
        return {fixed("myself")};
    }
    return {};
}

QString JiraEndpoint::path() const
{
    QStringList parts;
    for (const Segment &segment : segments())
        parts.append(segment.text);
    return parts.join(QLatin1Char('/'));
}

std::optional<JiraEndpoint::QueryItems> JiraEndpoint::queryItems() const
{
    auto item = [](const char *name, const QString &value) {
        return qMakePair(QString::fromLatin1(name), value);
    };
    switch (m_kind) {
    case Kind::Issue:
        // The description's HTML names the attachments its pictures show.
        return QueryItems{item("expand", QStringLiteral("renderedFields"))};
    case Kind::BoardIssues: {
        QueryItems items{item("startAt", number(m_startAt)), item("maxResults", number(m_maxResults))};
        if (m_optionalText)
            items.append(item("jql", *m_optionalText));
        return items;
    }
    case Kind::Comments:
        return QueryItems{item("startAt", number(m_startAt)), item("maxResults", number(m_maxResults)),
                          item("expand", QStringLiteral("renderedBody"))};
    case Kind::CreateMeta:
    case Kind::Boards:
        return QueryItems{item("startAt", number(m_startAt)), item("maxResults", number(m_maxResults))};
    case Kind::UserSearch:
        return QueryItems{item("query", m_text)};
    case Kind::AssignableUsers:
        return QueryItems{item("project", m_text)};
    case Kind::SearchJQL: {
        QueryItems items{item("jql", m_text), item("maxResults", number(m_maxResults)),
                         item("fields", m_fields.value_or(defaultSearchFields()).join(QLatin1Char(',')))};
        if (m_optionalText)
            items.append(item("nextPageToken", *m_optionalText));
        return items;
    }
    default:
        return std::nullopt;
    }
}

bool JiraEndpoint::isAgile() const
{
    switch (m_kind) {
    case Kind::BoardConfiguration:
    case Kind::BoardIssues:
    case Kind::Boards:
    case Kind::RankIssues:
        return true;
    default:
        return false;
    }
}

QString JiraEndpoint::apiBase() const
{
    return isAgile() ? QStringLiteral("agile/1.0") : QStringLiteral("api/3");
}

QByteArray JiraEndpoint::httpMethod() const
{
    switch (m_kind) {
    case Kind::EditIssue:
    case Kind::RankIssues:
    case Kind::ArchiveIssues:
        return QByteArrayLiteral("PUT");
    case Kind::DoTransition:
    case Kind::AddComment:
    case Kind::Attachments:
    case Kind::CreateIssue:
        return QByteArrayLiteral("POST");
    case Kind::DeleteIssue:
        return QByteArrayLiteral("DELETE");
    default:
        return QByteArrayLiteral("GET");
    }
}

bool JiraEndpoint::isValidPathSegment(const QString &value)
{
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
        return false;
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

std::optional<QUrl> JiraEndpoint::url(const QString &cloudId, const QUrl &gatewayUrl) const
{
    if (!gatewayUrl.isValid() || gatewayUrl.host().isEmpty() || !isValidPathSegment(cloudId))
        return std::nullopt;

    QByteArray text = gatewayUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
    while (text.endsWith('/'))
        text.chop(1);
    text += "/ex/jira/";
    text += encoded(cloudId);
    text += "/rest/";
    text += apiBase().toLatin1();
    for (const Segment &segment : segments()) {
        if (segment.isValue && !isValidPathSegment(segment.text))
            return std::nullopt;
        text += '/';
        text += encoded(segment.text);
    }

    if (const std::optional<QueryItems> items = queryItems()) {
        QByteArray query;
        for (const auto &[name, value] : *items) {
            if (!query.isEmpty())
                query += '&';
            query += encoded(name);
            query += '=';
            query += encoded(value);
        }
        text += '?';
        text += query;
    }

    QUrl result = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

QString JiraEndpoint::description() const
{
    return QString::fromLatin1(httpMethod()) + QStringLiteral(" /rest/") + apiBase() + QLatin1Char('/') + path();
}
