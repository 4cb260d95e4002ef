#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A project version (release). Identity: id. Dates stay the text the server sent
// (releaseDate reads as "yyyy-MM-dd"); an absent flag counts as false to readers.
struct JiraFixVersion
{
    QString id;
    QString name;
    std::optional<QString> description;
    std::optional<bool> archived;
    std::optional<bool> released;
    std::optional<QString> releaseDate;
    std::optional<QString> startDate;
    std::optional<qint64> projectId;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &JiraFixVersion::id),
            jsonField("name", &JiraFixVersion::name),
            jsonField("description", &JiraFixVersion::description),
            jsonField("archived", &JiraFixVersion::archived),
            jsonField("released", &JiraFixVersion::released),
            jsonField("releaseDate", &JiraFixVersion::releaseDate),
            jsonField("startDate", &JiraFixVersion::startDate),
            jsonField("projectId", &JiraFixVersion::projectId),
        };
    }
    friend bool operator==(const JiraFixVersion &a, const JiraFixVersion &b) { return jsonEquals(a, b); }
};
