#pragma once

#include "model/JsonCodec.h"

#include <QString>
#include <tuple>

// Body of a transition: {"transition":{"id":"<id>"}}.
struct TransitionRequest
{
    struct TransitionId
    {
        QString id;

        static constexpr auto jsonFields()
        {
            return std::tuple{jsonField("id", &TransitionId::id)};
        }
        friend bool operator==(const TransitionId &a, const TransitionId &b) { return jsonEquals(a, b); }
    };

    TransitionId transition;

    static constexpr auto jsonFields()
    {
        return std::tuple{jsonField("transition", &TransitionRequest::transition)};
    }
    friend bool operator==(const TransitionRequest &a, const TransitionRequest &b) { return jsonEquals(a, b); }
};
