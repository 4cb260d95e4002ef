#pragma once

#include "model/ADFDocument.h"
#include "model/JiraUser.h"
#include "model/JsonCodec.h"

#include <QList>
#include <QString>

#include <optional>

// The worklogs embedded in an issue (its "worklog" field), as one page.
struct WorklogContainer
{
    // One worklog entry. Identity: id. Its comment must be a valid document.
    struct Worklog
    {
        QString id;
        SharedOptional<JiraUser> author;
        SharedOptional<JiraUser> updateAuthor;
        std::optional<ADFDocument> comment;
        std::optional<QString> created;
        std::optional<QString> updated;
        std::optional<QString> started;
        std::optional<QString> timeSpent;
        std::optional<qint64> timeSpentSeconds;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("id", &Worklog::id),
                jsonField("author", &Worklog::author),
                jsonField("updateAuthor", &Worklog::updateAuthor),
                jsonField("comment", &Worklog::comment),
                jsonField("created", &Worklog::created),
                jsonField("updated", &Worklog::updated),
                jsonField("started", &Worklog::started),
                jsonField("timeSpent", &Worklog::timeSpent),
                jsonField("timeSpentSeconds", &Worklog::timeSpentSeconds),
            };
        }
        friend bool operator==(const Worklog &a, const Worklog &b) { return jsonEquals(a, b); }
    };

    std::optional<QList<Worklog>> worklogs;
    std::optional<qint64> maxResults;
    std::optional<qint64> total;
    std::optional<qint64> startAt;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("worklogs", &WorklogContainer::worklogs),
            jsonField("maxResults", &WorklogContainer::maxResults),
            jsonField("total", &WorklogContainer::total),
            jsonField("startAt", &WorklogContainer::startAt),
        };
    }
    friend bool operator==(const WorklogContainer &a, const WorklogContainer &b) { return jsonEquals(a, b); }
};
