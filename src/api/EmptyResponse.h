#pragma once

#include <QByteArray>

// The reply type of calls whose reply carries no content (edit, delete,
// transition, rank). An empty body gives it without decoding; any well-formed
// JSON value is accepted and ignored; other bytes fail to decode.
struct EmptyResponse
{
    // True when `body` is exactly one well-formed JSON value (any type).
    static bool isWellFormedJson(const QByteArray &body);
};
