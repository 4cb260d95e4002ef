#include "create/ParentCandidateQuery.h"

#include "services/Jql.h"

namespace ParentCandidateQuery {

QStringList parentIssueTypeNames(const std::optional<JiraIssueType> &selected,
                                 const QList<JiraIssueType> &issueTypes)
{
    QStringList names;
    if (!selected)
        return names;
    if (selected->subtask) {
        for (const JiraIssueType &type : issueTypes) {
            if (!type.subtask && (!type.hierarchyLevel || *type.hierarchyLevel == 0))
                names.append(type.name);
        }
        return names;
    }
    if (selected->hierarchyLevel) {
        const qint64 parentLevel = *selected->hierarchyLevel + 1;
        for (const JiraIssueType &type : issueTypes) {
            if (type.hierarchyLevel == parentLevel)
                names.append(type.name);
        }
        if (!names.isEmpty())
            return names;
    }
    for (const JiraIssueType &type : issueTypes) {
        if (type.name.compare(QLatin1String("Epic"), Qt::CaseInsensitive) == 0
            || (type.hierarchyLevel && *type.hierarchyLevel > 0))
            names.append(type.name);
    }
    return names;
}

QString jql(const QString &projectKey, const QStringList &typeNames)
{
    QString query = QStringLiteral("project = ") + Jql::stringLiteral(projectKey);
    if (!typeNames.isEmpty()) {
        QStringList quoted;
        for (const QString &name : typeNames)
            quoted.append(Jql::stringLiteral(name));
        query += QStringLiteral(" AND issuetype in (") + quoted.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return query + QStringLiteral(" ORDER BY updated DESC");
}

} // namespace ParentCandidateQuery
