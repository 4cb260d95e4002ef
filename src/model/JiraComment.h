#pragma once

#include "model/ADFDocument.h"
#include "model/ADFTextSalvage.h"
#include "model/JiraUser.h"
#include "model/JsonCodec.h"

#include <QString>

#include <optional>

// One comment of an issue. Identity: id.
//
// The "body" never fails a comment: an Atlassian document gives `body`; a JSON
// string (the empty one included) gives `bodyPlain`; missing or null gives
// neither; anything else (a document that does not decode, a number) gives
// `unreadableBody`, so that it is never taken for an empty comment. At most
// one of the three is present. Only `body` is written back.
struct JiraComment
{
    // The visibility restriction the server reports, kept as sent.
    struct Visibility
    {
        QString type;
        QString value;
        std::optional<QString> identifier;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("type", &Visibility::type),
                jsonField("value", &Visibility::value),
                jsonField("identifier", &Visibility::identifier),
            };
        }
        friend bool operator==(const Visibility &a, const Visibility &b) { return jsonEquals(a, b); }
    };

    QString id;
    SharedOptional<JiraUser> author;
    SharedOptional<JiraUser> updateAuthor;
    std::optional<ADFDocument> body;
    std::optional<QString> bodyPlain;
    std::optional<QString> created;
    std::optional<QString> updated;
    std::optional<Visibility> visibility;
    std::optional<QString> renderedBody;
    // A body that is there but cannot be read: the text that could be found
    // in it, possibly empty. Set by decoding (JsonCodec<JiraComment>).
    std::optional<QString> unreadableBody;

    // "body" as a document, or nothing; a failure is discarded.
    struct DocumentBodyCodec
    {
        using Value = std::optional<ADFDocument>;
        static constexpr bool decodesAbsence = true;
        static Value decode(const JsonView &value, const CodingPath &path)
        {
            if (!value.isObject())
                return std::nullopt;
            try {
                return JsonCodec<ADFDocument>::decode(value, path);
            } catch (const DecodingError &) {
                return std::nullopt;
            }
        }
        static QJsonValue encode(const Value &value, const CodingPath &path)
        {
            return value ? JsonCodec<ADFDocument>::encode(*value, path) : QJsonValue(QJsonValue::Undefined);
        }
    };

    // "body" as plain text when it is a JSON string (never a document); never
    // written.
    struct PlainBodyCodec
    {
        using Value = std::optional<QString>;
        static constexpr bool decodesAbsence = true;
        static Value decode(const JsonView &value, const CodingPath &)
        {
            if (!value.isString())
                return std::nullopt;
            return value.toString();
        }
        static QJsonValue encode(const Value &, const CodingPath &) { return QJsonValue(QJsonValue::Undefined); }
    };

    // Filled after the other fields (see JsonCodec<JiraComment>); never
    // written.
    struct UnreadableBodyCodec
    {
        using Value = std::optional<QString>;
        static constexpr bool decodesAbsence = true;
        static Value decode(const JsonView &, const CodingPath &) { return std::nullopt; }
        static QJsonValue encode(const Value &, const CodingPath &) { return QJsonValue(QJsonValue::Undefined); }
    };

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &JiraComment::id),
            jsonField("author", &JiraComment::author),
            jsonField("updateAuthor", &JiraComment::updateAuthor),
            jsonField<DocumentBodyCodec>("body", &JiraComment::body),
            jsonField<PlainBodyCodec>("body", &JiraComment::bodyPlain),
            jsonField("created", &JiraComment::created),
            jsonField("updated", &JiraComment::updated),
            jsonField("visibility", &JiraComment::visibility),
            jsonField("renderedBody", &JiraComment::renderedBody),
            jsonField<UnreadableBodyCodec>("body", &JiraComment::unreadableBody),
        };
    }
    friend bool operator==(const JiraComment &a, const JiraComment &b);
};

template<>
struct JsonCodec<JiraComment> : JsonRecordCodec<JiraComment>
{
    static JiraComment decode(const JsonView &value, const CodingPath &path)
    {
        JiraComment comment = JsonRecordCodec<JiraComment>::decode(value, path);
        if (!comment.body && !comment.bodyPlain) {
            const JsonView body = value.toObject().value(QLatin1String("body"));
            if (!body.isUndefined() && !body.isNull())
                comment.unreadableBody = ADFTextSalvage::plainText(body);
        }
        return comment;
    }
};

inline bool operator==(const JiraComment &a, const JiraComment &b)
{
    return jsonEquals(a, b);
}
