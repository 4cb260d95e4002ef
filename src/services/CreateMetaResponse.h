#pragma once

#include "model/JsonCodec.h"
#include "services/CreateMetaField.h"

#include <QMap>
#include <QString>
#include <optional>

// The create metadata of one issue type in one project: one page of the
// endpoint, or all pages merged. "fields" is a JSON array of field objects,
// kept by each field's key ("fieldId", else "key"; a field with neither is
// dropped; a later field with the same key replaces the earlier one).
struct CreateMetaResponse
{
    QMap<QString, CreateMetaField> fields;
    std::optional<qint64> maxResults;
    std::optional<qint64> startAt;
    std::optional<qint64> total;

    // Elements of this page's "fields" array as the server sent them, the
    // dropped ones included: what the next page's start advances by. Not part
    // of equality.
    qsizetype receivedCount = 0;

    friend bool operator==(const CreateMetaResponse &a, const CreateMetaResponse &b)
    {
        return a.maxResults == b.maxResults && a.startAt == b.startAt && a.total == b.total
            && jsonEquals(a.fields, b.fields);
    }
};

template<>
struct JsonCodec<CreateMetaResponse>
{
    static CreateMetaResponse decode(const JsonView &value, const CodingPath &path);
    static QJsonValue encode(const CreateMetaResponse &value, const CodingPath &path);
    static bool equal(const CreateMetaResponse &a, const CreateMetaResponse &b) { return a == b; }
};
