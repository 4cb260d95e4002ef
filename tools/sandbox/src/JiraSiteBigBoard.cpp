// The sandbox site: a board made to hold many issues, for trying the client
// with a large board.

#include "JiraSite.h"

#include "JiraSiteIssueSubject.h"
#include "JiraSiteSupport.h"

using namespace Qt::StringLiterals;
using namespace JiraSiteSupport;

QList<const JiraSite::Issue *> JiraSite::boardMatches(const QJsonObject &board, const JqlQuery &callerQuery) const
{
    QString error;
    const std::optional<JqlQuery> boardQuery = JqlQuery::parse(board.value(u"subQuery"_s).toString(), &error);
    const auto expand = [this](const QString &field, const QString &function) { return functionValues(field, function); };
    QList<const Issue *> matches = runJql(callerQuery, board.value(u"projectId"_s).toString());
    if (boardQuery) {
        matches.erase(std::remove_if(matches.begin(), matches.end(),
                                     [&](const Issue *issue) { return !boardQuery->matches(IssueSubject(*this, *issue), expand); }),
                      matches.end());
    }
    return matches;
}

int JiraSite::fillFirstBoard(int issueCount)
{
    if (m_boards.isEmpty())
        return 0;
    const QJsonObject board = m_boards.first();
    QString error;
    const std::optional<JqlQuery> everything = JqlQuery::parse(QString(), &error);
    if (!everything)
        return 0;
    noteWrite();
    const QList<const Issue *> shown = boardMatches(board, *everything);
    // The copies are made of the board's own issues (other than epics, whose
    // children point at them), so every copy passes the board's filter too.
    QList<Issue> templates;
    for (const Issue *issue : shown) {
        if (m_issueTypes.value(issue->fields.value(u"issuetype"_s).toString()).value(u"hierarchyLevel"_s).toInt() < 1)
            templates.append(*issue);
    }
    if (templates.isEmpty())
        return int(shown.size());

    const QString projectId = board.value(u"projectId"_s).toString();
    const QString projectKey = projectById(projectId).value(u"key"_s).toString();
    int count = int(shown.size());
    for (int n = 0; count < issueCount; ++n, ++count) {
        const Issue &source = templates.at(n % templates.size());
        Issue issue;
        issue.id = QString::number(m_nextIssueId++);
        issue.key = projectKey + u'-' + QString::number(m_nextIssueNumber[projectId]++);
        issue.projectId = projectId;
        issue.fields = source.fields;
        issue.fields.insert(u"summary"_s, u"%1 (%2)"_s.arg(source.fields.value(u"summary"_s).toString(), issue.key));
        // Attachments stay with the seeded issue; comments are copied with ids of their own.
        for (QJsonObject comment : source.comments) {
            comment.insert(u"id"_s, QString::number(m_nextCommentId++));
            issue.comments.append(comment);
        }
        m_idByKey.insert(issue.key, issue.id);
        m_rank.append(issue.id);
        m_issues.insert(issue.id, std::move(issue));
    }
    noteWrite();
    return count;
}
