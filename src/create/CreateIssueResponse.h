/*
 * Holds three strings from the create-issue reply and ties each to its JSON name in one table.
 */
#pragma once

#include "model/JsonCodec.h"

#include <QString>
#include <tuple>

// Reply of the create-issue request; other members are ignored.
struct CreateIssueResponse
{
    QString id;
    QString key;
    QString self_;

    static constexpr auto jsonFields()
    {
        // The JSON name is "self", without the underscore of the member.
        return std::tuple{
            jsonField("id", &CreateIssueResponse::id),
            jsonField("key", &CreateIssueResponse::key),
            jsonField("self", &CreateIssueResponse::self_),
        };
    }
    friend bool operator==(const CreateIssueResponse &a, const CreateIssueResponse &b) { return jsonEquals(a, b); }
};
