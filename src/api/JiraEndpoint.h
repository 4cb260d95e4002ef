#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// One Jira Cloud REST call: which API (agile or platform), which method,
// which path and which query. Services pick an endpoint; only the client
// turns it into a URL. Values are written into the path as one segment
// each (percent-encoded) and query values are fully percent-encoded, so no
// value from the server or the user can change the shape of a URL.
class JiraEndpoint
{
public:
    enum class Kind {
        BoardConfiguration,
        BoardIssues,
        Issue,
        EditIssue,
        DeleteIssue,
        Transitions,
        DoTransition,
        Comments,
        AddComment,
        Attachments,
        CreateMeta,
        UserSearch,
        AssignableUsers,
        Project,
        ProjectStatuses,
        ProjectVersions,
        SearchJQL,
        Boards,
        RankIssues,
        CreateIssue,
        ArchiveIssues,
        Fields,
        Projects,
        Priorities,
        Myself,
    };

    using QueryItems = QList<QPair<QString, QString>>;

    static JiraEndpoint boardConfiguration(qint64 boardId);
    static JiraEndpoint boardIssues(qint64 boardId, qint64 startAt, qint64 maxResults,
                                    std::optional<QString> jql = std::nullopt);
    static JiraEndpoint issue(const QString &idOrKey);
    static JiraEndpoint editIssue(const QString &idOrKey);
    static JiraEndpoint deleteIssue(const QString &idOrKey);
    static JiraEndpoint transitions(const QString &issueIdOrKey);
    static JiraEndpoint doTransition(const QString &issueIdOrKey);
    static JiraEndpoint comments(const QString &issueIdOrKey, qint64 startAt, qint64 maxResults);
    static JiraEndpoint addComment(const QString &issueIdOrKey);
    static JiraEndpoint attachments(const QString &issueIdOrKey);
    static JiraEndpoint createMeta(const QString &projectIdOrKey, const QString &issueTypeId,
                                   qint64 startAt, qint64 maxResults);
    static JiraEndpoint userSearch(const QString &query);
    static JiraEndpoint assignableUsers(const QString &projectKey);
    static JiraEndpoint project(const QString &idOrKey);
    static JiraEndpoint projectStatuses(const QString &projectIdOrKey);
    static JiraEndpoint projectVersions(const QString &projectIdOrKey);
    static JiraEndpoint searchJQL(const QString &jql, qint64 maxResults,
                                  std::optional<QString> nextPageToken = std::nullopt,
                                  std::optional<QStringList> fields = std::nullopt);
    static JiraEndpoint boards(qint64 startAt, qint64 maxResults);
    static JiraEndpoint rankIssues();
    static JiraEndpoint createIssue();
    static JiraEndpoint archiveIssues();
    static JiraEndpoint fields();
    static JiraEndpoint projects();
    static JiraEndpoint priorities();
    static JiraEndpoint myself();

    // The field ids a JQL search asks for when the caller names none (the
    // typed fields of JiraIssueFields::requestedFieldKeys()).
    static const QStringList &defaultSearchFields();

    // The default API gateway; the client passes the configured one.
    static QUrl defaultGatewayUrl();

    Kind kind() const { return m_kind; }

    // Path relative to the API base, values written as given (for display).
    QString path() const;
    // Query items in the order they are sent; nullopt when the call has no query.
    std::optional<QueryItems> queryItems() const;
    // "agile/1.0" or "api/3".
    QString apiBase() const;
    // A call of the agile API (Jira Software) rather than the platform API.
    bool isAgile() const;
    // "GET", "POST", "PUT" or "DELETE".
    QByteArray httpMethod() const;
    // Sent at most once although their method is PUT: archiving, ranking and
    // editing an issue. A lost reply leaves their outcome unknown, and the
    // caller reads back what the site holds instead of sending them again:
    // a repeated archive finds the issue archived and is refused, a repeated
    // rank or edit may undo what someone did meanwhile.
    bool mustNotRepeat() const
    {
        return m_kind == Kind::ArchiveIssues || m_kind == Kind::RankIssues || m_kind == Kind::EditIssue;
    }
    // gateway + "/ex/jira/" + cloudId + "/rest/" + apiBase + "/" + path [+ "?" + query].
    // Each value (and the cloud id) becomes exactly one percent-encoded path
    // segment; an empty, "." or ".." value, or one with control characters,
    // gives no URL.
    std::optional<QUrl> url(const QString &cloudId, const QUrl &gatewayUrl = defaultGatewayUrl()) const;
    // Method, blank, "/rest/" + apiBase + "/" + path; no host, no cloud id, no query.
    QString description() const;

    // True when `value` can stand as one path segment of a URL.
    static bool isValidPathSegment(const QString &value);

private:
    explicit JiraEndpoint(Kind kind) : m_kind(kind) {}

    struct Segment
    {
        QString text;
        bool isValue = false;
    };
    QList<Segment> segments() const;

    Kind m_kind;
    qint64 m_boardId = 0;
    qint64 m_startAt = 0;
    qint64 m_maxResults = 0;
    QString m_text;       // idOrKey / issueIdOrKey / projectIdOrKey / projectKey / query / jql
    QString m_secondText; // issueTypeId
    std::optional<QString> m_optionalText; // boardIssues jql / searchJQL nextPageToken
    std::optional<QStringList> m_fields;
};
