#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QString>
#include <tuple>

// Body of an archive request: {"issueIdsOrKeys":["<key>"]}.
struct ArchiveIssuesRequest
{
    QList<QString> issueIdsOrKeys;

    static constexpr auto jsonFields()
    {
        return std::tuple{jsonField("issueIdsOrKeys", &ArchiveIssuesRequest::issueIdsOrKeys)};
    }
    friend bool operator==(const ArchiveIssuesRequest &a, const ArchiveIssuesRequest &b) { return jsonEquals(a, b); }
};
