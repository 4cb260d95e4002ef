#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A field definition of the site. Identity: id, the key of the field's value in
// an issue's "fields" object.
struct JiraField
{
    // The type of a field's value ("array", "user", "option", ...), in a field
    // definition and in the create metadata alike.
    struct FieldSchema
    {
        QString type;
        std::optional<QString> items;
        std::optional<QString> system;
        std::optional<QString> custom;
        std::optional<qint64> customId;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("type", &FieldSchema::type),
                jsonField("items", &FieldSchema::items),
                jsonField("system", &FieldSchema::system),
                jsonField("custom", &FieldSchema::custom),
                jsonField("customId", &FieldSchema::customId),
            };
        }
        friend bool operator==(const FieldSchema &a, const FieldSchema &b) { return jsonEquals(a, b); }
    };

    QString id;
    QString name;
    bool custom = false;
    std::optional<bool> searchable;
    std::optional<bool> navigable;
    std::optional<bool> orderable;
    std::optional<FieldSchema> schema;
    std::optional<QList<QString>> clauseNames;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &JiraField::id),
            jsonField("name", &JiraField::name),
            jsonField("custom", &JiraField::custom),
            jsonField("searchable", &JiraField::searchable),
            jsonField("navigable", &JiraField::navigable),
            jsonField("orderable", &JiraField::orderable),
            jsonField("schema", &JiraField::schema),
            jsonField("clauseNames", &JiraField::clauseNames),
        };
    }
    friend bool operator==(const JiraField &a, const JiraField &b) { return jsonEquals(a, b); }
};
