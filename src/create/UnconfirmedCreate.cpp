#include "create/UnconfirmedCreate.h"

#include "services/Jql.h"

#include <QStringList>

namespace {

// How much earlier than the request the window of the search opens, for the
// site's clock and the whole minutes of the query.
constexpr qint64 searchSlackMinutes = 2;

QString comparable(const QString &text)
{
    return text.trimmed().normalized(QString::NormalizationForm_C);
}

} // namespace

QString UnconfirmedCreate::query(const QString &projectKey, const QString &summary, qint64 elapsedMs)
{
    const qint64 minutes = std::max<qint64>(elapsedMs, 0) / 60000 + searchSlackMinutes;
    return QStringList{
        QStringLiteral("project = ") + Jql::projectValue(projectKey),
        QStringLiteral("creator = currentUser()"),
        QStringLiteral("created >= \"-%1m\"").arg(minutes),
        QStringLiteral("summary ~ ") + Jql::textPhrase(summary.trimmed()),
    }.join(QStringLiteral(" AND "))
           + QStringLiteral(" ORDER BY created DESC");
}

QList<JiraIssue> UnconfirmedCreate::fitting(const QList<JiraIssue> &candidates, const QString &summary,
                                            const QString &issueTypeId)
{
    const QString wanted = comparable(summary);
    QList<JiraIssue> fit;
    for (const JiraIssue &issue : candidates) {
        const QString &text = issue.fields().summary;
        if (text != summary && comparable(text) != wanted)
            continue;
        if (issue.fields().issuetype && issue.fields().issuetype->id != issueTypeId)
            continue;
        fit.append(issue);
        if (fit.size() == 2)
            break;
    }
    return fit;
}

std::optional<bool> UnconfirmedCreate::made(const QList<JiraIssue> &candidates, const QString &summary,
                                            const QString &issueTypeId)
{
    const qsizetype fit = fitting(candidates, summary, issueTypeId).size();
    if (fit > 1)
        return std::nullopt;
    return fit == 1;
}

std::optional<CreateIssueResponse> UnconfirmedCreate::pick(const QList<JiraIssue> &candidates,
                                                           const QString &summary, const QString &issueTypeId)
{
    const QList<JiraIssue> fit = fitting(candidates, summary, issueTypeId);
    if (fit.size() != 1)
        return std::nullopt;
    const JiraIssue &issue = fit.constFirst();
    return CreateIssueResponse{issue.id(), issue.key(), issue.self().value_or(QString())};
}
