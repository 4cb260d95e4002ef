// The sandbox site: JQL over the seeded issues.

#include "JiraSite.h"

#include "JiraSiteIssueSubject.h"
#include "JiraSiteSupport.h"

using namespace Qt::StringLiterals;
using namespace JiraSiteSupport;

// --------------------------------------------------------------------------- JQL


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
