/*
 * Wraps the transitions listed under the reply's "transitions" key; the list is not optional, so
 * having none shows as an empty list.
 */
#pragma once

#include "model/JsonCodec.h"
#include "model/JiraTransition.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The reply of GET issue/{issueIdOrKey}/transitions.
struct JiraTransitionsResponse
{
    QList<JiraTransition> transitions;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("transitions", &JiraTransitionsResponse::transitions),
        };
    }
};
