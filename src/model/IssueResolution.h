#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QString>

#include <optional>

// The resolution of an issue (an issue's "resolution" field).
struct IssueResolution
{
    QString id;
    QString name;
    std::optional<QString> description;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &IssueResolution::id),
            jsonField("name", &IssueResolution::name),
            jsonField("description", &IssueResolution::description),
        };
    }
    friend bool operator==(const IssueResolution &a, const IssueResolution &b) { return jsonEquals(a, b); }
};
