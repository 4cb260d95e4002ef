/*
 * Holds one component of an issue and ties each member to its JSON key.
 */
#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QString>

#include <optional>

// One component of an issue. Identity: id.
struct IssueComponent
{
    QString id;
    QString name;
    // The only member that can be absent; the id and the name are plain strings.
    std::optional<QString> description;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &IssueComponent::id),
            jsonField("name", &IssueComponent::name),
            jsonField("description", &IssueComponent::description),
        };
    }
    friend bool operator==(const IssueComponent &a, const IssueComponent &b) { return jsonEquals(a, b); }
};
