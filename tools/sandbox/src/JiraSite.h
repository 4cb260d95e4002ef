#pragma once

#include "RecordedRequest.h"
#include "SandboxMediaFile.h"
#include "ScriptedReply.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class JqlQuery;

// One Jira Cloud site of the sandbox: the seeded records (loaded from
// :/sandbox/data/site.json and issues.json), their state after writes, and the
// handlers of the platform (api/3) and agile (agile/1.0) routes. Replies are
// rendered from the normalised state on every read, so a change shows everywhere.
class JiraSite
{
public:
    using Call = std::function<ScriptedReply(JiraSite &, const SandboxRequest &)>;
    struct RouteSpec
    {
        QByteArray method;
        QString pattern; // below /ex/jira/{cloudId}/rest/
        Call call;
    };

    // Hands bytes to the media host and returns the address the gateway redirects to.
    using MediaPublisher = std::function<QUrl(const SandboxMediaFile &)>;

    JiraSite(QString cloudId, QString name, std::function<QString()> gatewayBase, std::function<QString()> serverBase);

    // Without a publisher (or with "redirect=false" in the query) the
    // attachment content and thumbnail routes answer the bytes themselves.
    void setMediaPublisher(MediaPublisher publisher) { m_publishMedia = std::move(publisher); }
    // Where the content of files uploaded in a big body is kept (one file
    // each); without a folder it is kept in memory.
    void setFileStore(const QString &folder) { m_fileStore = folder; }

    QString cloudId() const { return m_cloudId; }
    QString name() const { return m_name; }
    QString siteUrl() const;
    QString avatarUrl() const;

    // The gateway routes, in matching order (literal paths before {param} ones).
    static const QList<RouteSpec> &routes();

    // Public files (avatars, icons) by name, without credentials; empty when unknown.
    static QByteArray publicFile(const QString &name, QByteArray *mimeType);
    // A small HTML page standing in for the issue's browse address.
    ScriptedReply browsePage(const QString &key) const;

    // Stress text for the views, applied to the seed before anything is
    // served. HostileMarkup appends markup (bold, an image, a script link) to
    // every name and summary, which a view must show literally. LongText
    // makes every name at least 48 characters with an unbroken tail, every
    // summary and the "Customer reference" text field 10,000 characters.
    // UnreadableDocuments serves rich text a strict reader refuses, in the
    // shapes Jira sends: HBR-2's description nested 500 levels deep (lists in
    // lists around its own content), and HBR-3's description and first
    // comment each with one malformed node (a heading whose level is text).
    // HostileLinks gives HBR-8's description a paragraph of links that must
    // not open as they are: a mail link that asks to attach a file, a web
    // address disguised by a user part, and javascript:, file: and data:
    // links. LocalPictures serves every picture address (avatars, the
    // site's, projects', issue types' and priorities' icons) as a file:
    // address of a copy on this machine, as a hostile site could.
    // BigTables gives HBR-9's description bigTablesDescription(true).
    enum class TextStress { HostileMarkup, LongText, UnreadableDocuments, HostileLinks, LocalPictures, BigTables };
    static const QString &hostileMarkup();
    // A long design document as a description: 200 paragraphs and, with
    // `withTables`, 5 tables of 41 rows (a header row and 40 rows) × 10
    // columns spread among them (after every 40th paragraph).
    static QJsonObject bigTablesDescription(bool withTables);
    void applyTextStress(TextStress stress);

    // Makes the first board (Kanban board 1 of project HBR) show at least
    // `issueCount` issues: copies of its seeded issues (summary, ADF
    // description, people, status, versions, custom fields and comments),
    // each with an id and key of its own, ranked below the seeded ones.
    // Returns how many issues the board shows now.
    int fillFirstBoard(int issueCount);

    // Read access for tests that check a write reached the state.
    QJsonObject issueJson(const QString &idOrKey) const; // as GET issue renders it; empty when unknown
    bool isArchived(const QString &idOrKey) const;
    QStringList rankedKeys(const QString &projectKey) const;
    int issueCount() const { return int(m_issues.size()); }
    // The bytes the site holds for an attachment; empty when unknown.
    QByteArray attachmentBytes(const QString &id) const;

    // Called for every request that may change the site (any method other
    // than GET): what reads keep between requests is made again.
    void noteWrite() { ++m_stateVersion; }

    // The state writes change (issues, comments, attachments, rank, next ids),
    // for a sandbox that keeps it across restarts. restoreState() leaves the
    // site as it is and answers false for a state that doesn't fit the seed.
    QJsonObject saveState() const;
    bool restoreState(const QJsonObject &state);

private:
    struct Issue
    {
        QString id;
        QString key;
        QString projectId;
        bool archived = false;
        QJsonObject fields; // normalised: references by id
        QList<QJsonObject> comments;
        QStringList attachmentIds;
    };
    struct Attachment
    {
        QString id;
        QString issueId;
        QString filename;
        QString mimeType;
        QString author;
        QString created;
        QByteArray content;
        // Kept on disk instead of `content`: the file's name in the store.
        QString contentFile;
        qint64 size = 0;
        QByteArray thumbnail;
    };
    class IssueSubject;

    void loadSeed();
    void applyUnreadableDocuments();
    void applyHostileLinks();
    void applyLocalPictures();

    // URLs
    QString api(const QString &path) const;
    QString agile(const QString &path) const;
    QString publicUrl(const QString &path) const;

    // Rendering
    QJsonValue renderUser(const QString &accountId) const;
    QJsonObject renderStatus(const QString &id) const;
    QJsonObject renderStatusCategory(int id) const;
    QJsonObject renderPriority(const QString &id) const;
    QJsonObject renderIssueType(const QString &id) const;
    QJsonValue renderResolution(const QString &id) const;
    QJsonObject renderVersion(const QJsonObject &project, const QJsonObject &version) const;
    QJsonObject renderComponent(const QJsonObject &project, const QJsonObject &component) const;
    QJsonObject renderProjectSummary(const QJsonObject &project) const;
    QJsonObject renderProjectFull(const QJsonObject &project) const;
    QJsonObject renderSprint(int id) const;
    QJsonObject renderAttachment(const Attachment &attachment) const;
    QJsonObject renderComment(const Issue &issue, const QJsonObject &comment, bool renderedBody) const;
    // The description as the server's HTML (the issue read's "renderedFields").
    QString renderDescriptionHtml(const Issue &issue) const;
    void appendNodeHtml(const Issue &issue, const QJsonObject &node, QString &html) const;
    QJsonObject renderIssueRef(const Issue &issue) const;
    QJsonValue renderFieldValue(const Issue &issue, const QString &fieldId) const;
    QJsonObject renderIssue(const Issue &issue, const std::optional<QSet<QString>> &fields, bool agileExtras) const;
    QJsonObject renderTransition(const QJsonObject &transition, bool withFields) const;
    QJsonObject renderBoard(const QJsonObject &board) const;

    // Lookups
    Issue *findIssue(const QString &idOrKey);
    const Issue *findIssue(const QString &idOrKey) const;
    // The issue a route's {idOrKey} names; null when there is none or it is
    // archived (both answer "Issue does not exist").
    Issue *liveIssue(const SandboxRequest &request);
    const Issue *liveIssue(const SandboxRequest &request) const;
    QJsonObject findProject(const QString &idOrKey) const;
    QJsonObject projectById(const QString &id) const;
    QJsonObject findBoard(const QString &id) const;
    QJsonObject findVersion(const QJsonObject &project, const QJsonValue &reference) const;
    int rankPosition(const QString &issueId) const;
    // The ids of the sub-tasks whose parent is the given key, in rank order.
    QList<QString> subtaskIdsOf(const QString &parentKey) const;
    QString rankValue(const QString &issueId) const;
    QList<QJsonObject> transitionsFor(const Issue &issue) const;
    QString initialStatus(const QJsonObject &project) const;
    std::optional<QSet<QString>> fieldSelection(const SandboxRequest &request, bool defaultAll) const;
    QList<const Issue *> runJql(const JqlQuery &query, const QString &restrictToProjectId) const;
    // The issues a board shows (its project, by rank, narrowed by its
    // sub-query) that match the caller's query.
    QList<const Issue *> boardMatches(const QJsonObject &board, const JqlQuery &callerQuery) const;
    QStringList functionValues(const QString &field, const QString &function) const;
    QString now() const;

    // Field writes shared by edit, create and transition
    bool applyFields(Issue &issue, const QJsonObject &fields, const QSet<QString> &allowed, QJsonObject *errors);
    static QSet<QString> editableFields();

    // Handlers
    ScriptedReply myself(const SandboxRequest &request);
    ScriptedReply userSearch(const SandboxRequest &request);
    ScriptedReply assignableUsers(const SandboxRequest &request);
    ScriptedReply projects(const SandboxRequest &request);
    ScriptedReply project(const SandboxRequest &request);
    ScriptedReply projectStatuses(const SandboxRequest &request);
    ScriptedReply projectVersions(const SandboxRequest &request);
    ScriptedReply priorities(const SandboxRequest &request);
    ScriptedReply fields(const SandboxRequest &request);
    ScriptedReply getIssue(const SandboxRequest &request);
    ScriptedReply editIssue(const SandboxRequest &request);
    ScriptedReply deleteIssue(const SandboxRequest &request);
    ScriptedReply createIssue(const SandboxRequest &request);
    ScriptedReply archiveIssues(const SandboxRequest &request);
    ScriptedReply transitions(const SandboxRequest &request);
    ScriptedReply doTransition(const SandboxRequest &request);
    ScriptedReply comments(const SandboxRequest &request);
    ScriptedReply addComment(const SandboxRequest &request);
    ScriptedReply uploadAttachments(const SandboxRequest &request);
    // An attachment's bytes, from memory or its file in the store.
    QByteArray contentOf(const Attachment &attachment) const;
    ScriptedReply attachmentMeta(const SandboxRequest &request);
    ScriptedReply attachmentContent(const SandboxRequest &request);
    ScriptedReply attachmentThumbnail(const SandboxRequest &request);
    ScriptedReply serveMedia(const SandboxRequest &request, SandboxMediaFile file) const;
    ScriptedReply createMeta(const SandboxRequest &request);
    ScriptedReply searchJql(const SandboxRequest &request);
    ScriptedReply boards(const SandboxRequest &request);
    ScriptedReply board(const SandboxRequest &request);
    ScriptedReply boardConfiguration(const SandboxRequest &request);
    ScriptedReply boardIssues(const SandboxRequest &request);
    ScriptedReply rankIssues(const SandboxRequest &request);
    // A read answered as it was while no write came in between (successful answers only).
    ScriptedReply keptRead(const SandboxRequest &request, ScriptedReply (JiraSite::*read)(const SandboxRequest &));

    QString m_cloudId;
    QString m_name;
    std::function<QString()> m_gatewayBase;
    std::function<QString()> m_serverBase;
    MediaPublisher m_publishMedia;
    QString m_fileStore;

    QHash<int, QJsonObject> m_categories;
    QHash<QString, QJsonObject> m_statuses;
    QHash<QString, QJsonObject> m_resolutions;
    QHash<QString, QJsonObject> m_priorities;
    QStringList m_priorityOrder;
    QHash<QString, QJsonObject> m_issueTypes;
    QList<QJsonObject> m_users;
    QList<QJsonObject> m_fields;
    QHash<QString, QJsonObject> m_fieldById;
    QJsonObject m_createScreens;
    QList<QJsonObject> m_projects;
    QJsonObject m_workflows;
    QList<QJsonObject> m_boards;
    QList<QJsonObject> m_sprints;
    QString m_myself;

    QHash<QString, Issue> m_issues; // by id
    QHash<QString, QString> m_idByKey;
    QStringList m_rank; // issue ids, highest rank first
    QHash<QString, Attachment> m_attachments;
    int m_nextIssueId = 0;
    int m_nextCommentId = 0;
    int m_nextAttachmentId = 0;
    QHash<QString, int> m_nextIssueNumber; // by project id

    // What reads keep between requests while the state stays as it is (a
    // large board is paged by many requests alike): the rank positions, the
    // sub-tasks of each parent, and the matches of the last board-issue query.
    quint64 m_stateVersion = 0;
    mutable quint64 m_rankIndexVersion = ~quint64(0);
    mutable QHash<QString, int> m_rankIndex;
    mutable quint64 m_subtaskIndexVersion = ~quint64(0);
    mutable QHash<QString, QList<QString>> m_subtaskIndex; // by parent key
    struct BoardQueryMatches
    {
        quint64 version = 0;
        QString board;
        QString jql;
        QList<const Issue *> matches;
    };
    mutable std::optional<BoardQueryMatches> m_lastBoardQuery;
    // The pages of searches and board issues answered since the last write,
    // by path and query: a client pages a large board (and the issues of a
    // release) again and again, and rendering them anew would make the site
    // the slow side of every measurement.
    quint64 m_keptVersion = ~quint64(0);
    QHash<QString, ScriptedReply> m_keptReads;
    // LocalPictures: where the copies of the public pictures are.
    std::shared_ptr<QTemporaryDir> m_localPictures;
};
