/*
 * Pairs a map of field values, keyed by field id, with the one JSON member name it goes under;
 * equality goes through jsonEquals.
 */
#pragma once

#include "model/AnyCodableValue.h"
#include "model/JsonCodec.h"

#include <QMap>
#include <QString>
#include <tuple>

// Body of the create-issue request: {"fields": {...}}.
struct CreateIssueRequest
{
    QMap<QString, AnyCodableValue> fields;

    static constexpr auto jsonFields()
    {
        return std::tuple{jsonField("fields", &CreateIssueRequest::fields)};
    }
    friend bool operator==(const CreateIssueRequest &a, const CreateIssueRequest &b) { return jsonEquals(a, b); }
};
