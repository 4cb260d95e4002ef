#pragma once

#include "model/JsonCodec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <tuple>

// Reply of a rank change. A full success has no content (204); a partial one
// (207) lists an entry per issue with its own status and errors. Read
// leniently: an empty body, or JSON of another shape, has no entries.
struct RankIssuesResponse
{
    struct Entry
    {
        std::optional<QString> issueKey;
        std::optional<qint64> status;
        std::optional<QList<QString>> errors;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("issueKey", &Entry::issueKey),
                jsonField("status", &Entry::status),
                jsonField("errors", &Entry::errors),
            };
        }
        friend bool operator==(const Entry &a, const Entry &b) { return jsonEquals(a, b); }
    };

    QList<Entry> entries;
    // The reply's HTTP status, set by the client.
    int httpStatus = 0;
    void setHttpStatus(int status) { httpStatus = status; }

    // False when an entry has a status other than 2xx, or when a 207 ("some
    // issues were not ranked") comes without entries that say which.
    bool isComplete() const
    {
        return failures().isEmpty() && (httpStatus != 207 || !entries.isEmpty());
    }
    // The entries whose status is not a 2xx one.
    QList<Entry> failures() const;
    // "KEY: error. error" for each failed entry, joined by "; ".
    QString failureMessage() const;
};

// Any body that is empty or well-formed JSON reads (as no entries when it is
// not a rank reply); only bytes that are not JSON fail.
template<>
RankIssuesResponse decodeJson<RankIssuesResponse>(const QByteArray &json);
