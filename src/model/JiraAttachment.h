#pragma once

#include "model/JsonCodec.h"
#include "model/JiraUser.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A file attached to an issue. Identity: id. `content` and `thumbnail` download
// with the user's bearer token.
struct JiraAttachment
{
    QString id;
    QString filename;
    std::optional<QString> mimeType;
    std::optional<qint64> size;
    std::optional<JiraUser> author;
    std::optional<QString> created;
    std::optional<QString> content;
    std::optional<QString> thumbnail;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &JiraAttachment::id),
            jsonField("filename", &JiraAttachment::filename),
            jsonField("mimeType", &JiraAttachment::mimeType),
            jsonField("size", &JiraAttachment::size),
            jsonField("author", &JiraAttachment::author),
            jsonField("created", &JiraAttachment::created),
            jsonField("content", &JiraAttachment::content),
            jsonField("thumbnail", &JiraAttachment::thumbnail),
        };
    }
    friend bool operator==(const JiraAttachment &a, const JiraAttachment &b) { return jsonEquals(a, b); }
};
