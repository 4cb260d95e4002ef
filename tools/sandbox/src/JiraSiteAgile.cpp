// The sandbox site: boards, their configuration and issues, and ranking.

#include "JiraSite.h"

#include "JiraSiteIssueSubject.h"
#include "JiraSiteSupport.h"

using namespace Qt::StringLiterals;
using namespace JiraSiteSupport;

// --------------------------------------------------------------------------- agile reads

ScriptedReply JiraSite::boards(const SandboxRequest &request)
{
    // The three filters are optional: an empty one is skipped, and a board must pass every one
    // that is given. With none given, all boards are listed in the order of m_boards.
    const QString projectRef = queryText(request, u"projectKeyOrId"_s);
    const QString type = queryText(request, u"type"_s);
    const QString name = queryText(request, u"name"_s);
    QList<QJsonObject> matching;
    for (const QJsonObject &board : m_boards) {
        // A reference that names no project gives an empty object, whose missing id equals no
        // board's projectId, so the answer is an empty list rather than an error.
        if (!projectRef.isEmpty() && findProject(projectRef).value(u"id"_s) != board.value(u"projectId"_s))
            continue;
        // The type may be a comma-separated list, so "scrum,kanban" lets both through. Each part
        // is compared whole, with case and spaces counting.
        if (!type.isEmpty() && !type.split(u',').contains(board.value(u"type"_s).toString()))
            continue;
        if (!name.isEmpty() && !board.value(u"name"_s).toString().contains(name, Qt::CaseInsensitive))
            continue;
        matching.append(board);
    }
    const int startAt = std::max(0, queryInt(request, u"startAt"_s, 0));
    // The reply repeats the clamped values, not the ones asked for: maxResults=200 is answered as
    // 50, and 0 as 1. A client must step by what comes back.
    const int maxResults = std::clamp(queryInt(request, u"maxResults"_s, 50), 1, 50);
    QJsonArray values;
    for (qsizetype i = startAt; i < matching.size() && values.size() < maxResults; ++i)
        values.append(renderBoard(matching.at(i)));
    // isLast compares the end of this page with the filtered total. With 7 matches, startAt 5 and
    // maxResults 2, the page holds 2 boards and 5 + 2 >= 7 makes it the last. A startAt beyond the
    // end gives an empty page that is also the last.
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
        // The status id is passed on as stored, but the link needs it to be a JSON string, since
        // toString() on a number gives an empty text.
        for (const QJsonValue &id : column.value(u"statuses"_s).toArray())
            statuses.append(QJsonObject{{u"id"_s, id}, {u"self"_s, api(u"status/"_s + id.toString())}});
        QJsonObject rendered{{u"name"_s, column.value(u"name"_s)}, {u"statuses"_s, statuses}};
        // A limit is copied only if the column has it, so a column without limits has no "min" or
        // "max" key at all, not a null or 0.
        for (const QString &limit : {u"min"_s, u"max"_s}) {
            if (column.contains(limit))
                rendered.insert(limit, column.value(limit));
        }
        columns.append(rendered);
    }
    // The board's id is a JSON number, unlike the project's, so it has to be turned into text
    // before it can go into the address.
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
    // The key is left out for a board without a sub-query, so a reader can tell this from an empty
    // query.
    if (board.contains(u"subQuery"_s))
        configuration.insert(u"subQuery"_s, QJsonObject{{u"query"_s, board.value(u"subQuery"_s)}});
    return ScriptedReply::json(configuration);
}

ScriptedReply JiraSite::boardIssues(const SandboxRequest &request)
{
    // The board is looked up before the JQL is parsed, so an unknown board answers 404 even when
    // the query is malformed too.
    const QJsonObject board = findBoard(request.param(u"boardId"_s));
    if (board.isEmpty())
        return jiraError(404, {u"Board does not exist or you do not have permission to see it."_s});
    // The board's own filter (its project, by rank), narrowed by its sub-query and the caller's JQL.
    const QString callerJql = queryText(request, u"jql"_s);
    QString error;
    const auto everythingExists = [](const QString &, const QString &) { return true; };
    std::optional<JqlQuery> callerQuery = parseJql(callerJql, everythingExists, &error);
    if (!callerQuery)
        return ScriptedReply::json(QJsonObject{{u"errorMessages"_s, QJsonArray{error}}, {u"errors"_s, QJsonObject{}}}, 400);
    // Every page of a board asks the same query: its matches are kept until the next write.
    const QString boardKey = request.param(u"boardId"_s);
    // Paging and field selection are not part of the key because they only affect the rendering
    // below: startAt=0 and startAt=50 share one list. The list holds pointers into m_issues, so
    // the version check also keeps them from being used after a write. Code that changes issues or
    // their rank must therefore see to it that noteWrite() is called.
    if (!m_lastBoardQuery || m_lastBoardQuery->version != m_stateVersion || m_lastBoardQuery->board != boardKey
        || m_lastBoardQuery->jql != callerJql)
        m_lastBoardQuery = BoardQueryMatches{m_stateVersion, boardKey, callerJql, boardMatches(board, *callerQuery)};
    const QList<const Issue *> &matches = m_lastBoardQuery->matches;

    const int startAt = std::max(0, queryInt(request, u"startAt"_s, 0));
    const int maxResults = std::clamp(queryInt(request, u"maxResults"_s, 50), 1, 100);
    const std::optional<QSet<QString>> selection = fieldSelection(request, true);
    QJsonArray page;
    // Only the issues of the requested page are rendered, while the total still counts all
    // matches.
    for (qsizetype i = startAt; i < matches.size() && page.size() < maxResults; ++i)
        page.append(renderIssue(*matches.at(i), selection, true));
    return ScriptedReply::json(QJsonObject{{u"expand"_s, u"schema,names"_s},
                                           {u"startAt"_s, startAt},
                                           {u"maxResults"_s, maxResults},
                                           {u"total"_s, qint64(matches.size())},
                                           {u"issues"_s, page}});
}

// Moves the listed issues as one block directly before or after a target. Everything is checked
// and collected before m_rank is touched, so the early error replies leave the order as it was.
// Single bad entries don't stop the others from moving.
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
    // The two flags are equal when both keys are present or both are missing, and either case is
    // refused.
    if (before == body.contains(u"rankAfterIssue"_s))
        return jiraError(400, {u"Exactly one of 'rankBeforeIssue' or 'rankAfterIssue' must be given."_s});
    // Going through QVariant accepts an id sent as a number as well as a string; toString() on the
    // JSON value would lose the number.
    const Issue *target = findIssue(body.value(before ? u"rankBeforeIssue"_s : u"rankAfterIssue"_s).toVariant().toString());
    if (!target)
        return jiraError(400, {u"The issue to rank against does not exist."_s});

    QJsonArray entries;
    QStringList moving;
    bool failures = false;
    for (const QJsonValue &ref : refs) {
        const Issue *issue = findIssue(ref.toVariant().toString());
        // Keeping the target out of the moving list matters beyond the error entry: it must still
        // be in m_rank when its position is looked up after the removal.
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
    // The position is looked up after the removal because taking out issues ranked above the
    // target shifts it. With A, B, C, D and A and D moved after C, the removal leaves B, C; C is
    // at 1, so insertion starts at 2 and gives B, C, A, D. Advancing the position with each insert
    // keeps the order of the request.
    qsizetype at = m_rank.indexOf(target->id) + (before ? 0 : 1);
    for (const QString &id : std::as_const(moving))
        m_rank.insert(at++, id);
    // One failed entry is enough for a 207 with the result of each issue, even if the rest were
    // moved. Full success has no body.
    if (failures)
        return ScriptedReply::json(QJsonObject{{u"entries"_s, entries}}, 207);
    return ScriptedReply::empty(204);
}
