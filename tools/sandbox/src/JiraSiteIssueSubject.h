#pragma once

// One seeded issue as the JQL reader sees it: the values of its fields by JQL
// name. Used by the search and board-issue routes.

#include "JiraSite.h"
#include "JiraSiteSupport.h"
#include "JqlQuery.h"

// A private header of the site's route files, which all read Jira's names as u""_s literals.
using namespace Qt::StringLiterals;
using namespace JiraSiteSupport;

class JiraSite::IssueSubject : public JqlQuery::Subject
{
public:
    IssueSubject(const JiraSite &site, const Issue &issue) : m_site(site), m_issue(issue) {}

    QList<QStringList> values(const QString &field) const override
    {
        const QJsonObject &f = m_issue.fields;
        const QJsonObject project = m_site.projectById(m_issue.projectId);
        auto one = [](QStringList names) { return QList<QStringList>{std::move(names)}; };
        if (field == u"project"_s)
            return one({project.value(u"id"_s).toString(), project.value(u"key"_s).toString(), project.value(u"name"_s).toString()});
        if (field == u"status"_s) {
            const QString id = f.value(u"status"_s).toString();
            return one({id, m_site.m_statuses.value(id).value(u"name"_s).toString()});
        }
        if (field == u"statusCategory"_s) {
            const int id = m_site.m_statuses.value(f.value(u"status"_s).toString()).value(u"categoryId"_s).toInt();
            const QJsonObject category = m_site.m_categories.value(id);
            return one({QString::number(id), category.value(u"key"_s).toString(), category.value(u"name"_s).toString()});
        }
        if (field == u"issuetype"_s) {
            const QString id = f.value(u"issuetype"_s).toString();
            return one({id, m_site.m_issueTypes.value(id).value(u"name"_s).toString()});
        }
        if (field == u"priority"_s) {
            const QString id = f.value(u"priority"_s).toString();
            if (id.isEmpty())
                return {};
            return one({id, m_site.m_priorities.value(id).value(u"name"_s).toString()});
        }
        if (field == u"assignee"_s || field == u"reporter"_s || field == u"creator"_s) {
            const QString id = f.value(field).toString();
            if (id.isEmpty())
                return {};
            const QJsonObject user = m_site.renderUser(id).toObject();
            return one({id, user.value(u"displayName"_s).toString(), user.value(u"emailAddress"_s).toString()});
        }
        if (field == u"fixVersion"_s || field == u"affectedVersion"_s) {
            QList<QStringList> list;
            const QString key = field == u"fixVersion"_s ? u"fixVersions"_s : u"versions"_s;
            for (const QJsonValue &id : f.value(key).toArray()) {
                const QJsonObject version = m_site.findVersion(project, QJsonObject{{u"id"_s, id}});
                list.append({id.toString(), version.value(u"name"_s).toString()});
            }
            return list;
        }
        if (field == u"component"_s) {
            QList<QStringList> list;
            for (const QJsonValue &id : f.value(u"components"_s).toArray()) {
                for (const QJsonValue &component : project.value(u"components"_s).toArray()) {
                    if (component[u"id"_s] == id)
                        list.append({id.toString(), component[u"name"_s].toString()});
                }
            }
            return list;
        }
        if (field == u"parent"_s) {
            const Issue *parent = m_site.findIssue(f.value(u"parent"_s).toString());
            return parent ? one({parent->id, parent->key}) : QList<QStringList>();
        }
        if (field == u"key"_s)
            return one({m_issue.id, m_issue.key});
        if (field == u"labels"_s) {
            QList<QStringList> list;
            for (const QJsonValue &label : f.value(u"labels"_s).toArray())
                list.append({label.toString()});
            return list;
        }
        if (field == u"sprint"_s) {
            QList<QStringList> list;
            for (const QJsonValue &id : f.value(kSprintField).toArray())
                list.append({QString::number(id.toInt()), m_site.renderSprint(id.toInt()).value(u"name"_s).toString()});
            return list;
        }
        if (field == u"resolution"_s) {
            const QString id = f.value(u"resolution"_s).toString();
            if (id.isEmpty())
                return {};
            return one({id, m_site.m_resolutions.value(id).value(u"name"_s).toString()});
        }
        if (field == u"customfield_10030"_s) {
            const QJsonValue option = m_site.renderFieldValue(m_issue, field);
            return option.isObject() ? one({option[u"id"_s].toString(), option[u"value"_s].toString()}) : QList<QStringList>();
        }
        if (field == u"rank"_s)
            return one({m_site.rankValue(m_issue.id)});
        const QJsonValue value = f.value(field);
        if (value.isNull() || value.isUndefined() || (value.isString() && value.toString().isEmpty()))
            return {};
        if (value.isDouble())
            return one({QString::number(value.toDouble())});
        if (field == u"description"_s)
            return one({plainText(value)});
        return one({value.toVariant().toString()});
    }

    QString text(const QString &field) const override
    {
        const QString summary = m_issue.fields.value(u"summary"_s).toString();
        const QString description = plainText(m_issue.fields.value(u"description"_s));
        if (field == u"summary"_s)
            return summary;
        if (field == u"description"_s)
            return description;
        QString all = summary + u'\n' + description;
        for (const QJsonObject &comment : m_issue.comments)
            all += u'\n' + plainText(comment.value(u"body"_s));
        return all;
    }

private:
    const JiraSite &m_site;
    const Issue &m_issue;
};

