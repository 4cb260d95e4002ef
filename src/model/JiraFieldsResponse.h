#pragma once

#include "model/JiraField.h"
#include "model/JsonCodec.h"

#include <QList>

// The reply of GET field: the site's field definitions. Its JSON form is the
// bare top-level array, on reading and on writing; an object fails.
struct JiraFieldsResponse
{
    QList<JiraField> fields;
};

template<>
struct JsonCodec<JiraFieldsResponse>
{
    static JiraFieldsResponse decode(const JsonView &value, const CodingPath &path)
    {
        return JiraFieldsResponse{JsonCodec<QList<JiraField>>::decode(value, path)};
    }
    static QJsonValue encode(const JiraFieldsResponse &value, const CodingPath &path)
    {
        return JsonCodec<QList<JiraField>>::encode(value.fields, path);
    }
};
