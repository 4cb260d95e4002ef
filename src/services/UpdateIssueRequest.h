#pragma once

#include "model/AnyCodableValue.h"
#include "model/JsonCodec.h"

#include <QMap>
#include <QString>
#include <tuple>

// Body of a field update: {"fields":{...}}; a null value is written as JSON
// null and clears that field.
struct UpdateIssueRequest
{
    QMap<QString, AnyCodableValue> fields;

    static constexpr auto jsonFields()
    {
        return std::tuple{jsonField("fields", &UpdateIssueRequest::fields)};
    }
    friend bool operator==(const UpdateIssueRequest &a, const UpdateIssueRequest &b) { return jsonEquals(a, b); }
};
