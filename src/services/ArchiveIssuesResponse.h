#pragma once

#include "model/JsonCodec.h"

#include <QMap>
#include <QString>
#include <optional>
#include <tuple>

// Reply of the archive endpoint. "errors" is read leniently: when it, or any
// entry in it, is not of the expected shape, it counts as having no entries.
struct ArchiveIssuesResponse
{
    struct ArchiveErrors
    {
        struct Entry
        {
            std::optional<QString> message;

            static constexpr auto jsonFields()
            {
                return std::tuple{jsonField("message", &Entry::message)};
            }
            friend bool operator==(const Entry &a, const Entry &b) { return jsonEquals(a, b); }
        };

        QMap<QString, Entry> entries;

        friend bool operator==(const ArchiveErrors &a, const ArchiveErrors &b)
        {
            return jsonEquals(a.entries, b.entries);
        }
    };

    // Decodes the whole "errors" value as one map of entries; anything that
    // does not fit gives an empty map instead of failing the reply.
    struct ErrorsCodec
    {
        using Value = ArchiveErrors;
        static ArchiveErrors decode(const JsonView &value, const CodingPath &path);
        static QJsonValue encode(const ArchiveErrors &value, const CodingPath &path);
    };

    std::optional<qint64> numberOfIssuesUpdated;
    std::optional<ArchiveErrors> errors;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("numberOfIssuesUpdated", &ArchiveIssuesResponse::numberOfIssuesUpdated),
            jsonField<ErrorsCodec>("errors", &ArchiveIssuesResponse::errors),
        };
    }
    friend bool operator==(const ArchiveIssuesResponse &a, const ArchiveIssuesResponse &b)
    {
        return jsonEquals(a, b);
    }

    // The first entry's message, in key order, among the entries that have one.
    std::optional<QString> firstErrorMessage() const;
    // The site found none of some issues to archive (deleted, archived
    // already, or out of sight): the entry "issuesNotFound".
    bool reportsNotFound() const;
};
