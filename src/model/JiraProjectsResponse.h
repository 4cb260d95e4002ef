#pragma once

#include "model/JiraProject.h"
#include "model/JsonCodec.h"

#include <QList>

#include <optional>

// The reply of GET project, in either of its two shapes: a paged object with
// the projects under "values", or a bare array of projects (which gives
// `values` and no counters). An object is read only as an object: a failure
// inside it is not retried as an array. Always written as an object.
struct JiraProjectsResponse
{
    std::optional<qint64> startAt;
    std::optional<qint64> maxResults;
    std::optional<qint64> total;
    std::optional<QList<JiraProject>> values;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("startAt", &JiraProjectsResponse::startAt),
            jsonField("maxResults", &JiraProjectsResponse::maxResults),
            jsonField("total", &JiraProjectsResponse::total),
            jsonField("values", &JiraProjectsResponse::values),
        };
    }
};

template<>
struct JsonCodec<JiraProjectsResponse> : JsonRecordCodec<JiraProjectsResponse>
{
    static JiraProjectsResponse decode(const JsonView &value, const CodingPath &path)
    {
        if (value.isObject())
            return JsonRecordCodec<JiraProjectsResponse>::decode(value, path);
        JiraProjectsResponse response;
        response.values = JsonCodec<QList<JiraProject>>::decode(value, path);
        return response;
    }
};
