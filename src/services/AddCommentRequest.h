#pragma once

#include "model/ADFDocument.h"
#include "model/JsonCodec.h"

#include <tuple>

// Body of a new comment: {"body": <ADF document>}.
struct AddCommentRequest
{
    ADFDocument body;

    static constexpr auto jsonFields()
    {
        return std::tuple{jsonField("body", &AddCommentRequest::body)};
    }
    friend bool operator==(const AddCommentRequest &a, const AddCommentRequest &b) { return jsonEquals(a, b); }
};
