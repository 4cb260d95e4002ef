#pragma once

#include "model/AnyCodableValue.h"
#include "model/JiraField.h"
#include "model/JsonCodec.h"
#include "services/AllowedValue.h"

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

// One field an issue of some type can be created with.
struct CreateMetaField
{
    bool required = false;
    std::optional<JiraField::FieldSchema> schema;
    QString name;
    std::optional<QString> fieldId;
    std::optional<QString> key;
    std::optional<bool> hasDefaultValue;
    std::optional<QList<QString>> operations;
    std::optional<QList<AllowedValue>> allowedValues;
    std::optional<QString> autoCompleteUrl;
    std::optional<AnyCodableValue> defaultValue; // null in JSON: absent

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("required", &CreateMetaField::required),
            jsonField("schema", &CreateMetaField::schema),
            jsonField("name", &CreateMetaField::name),
            jsonField("fieldId", &CreateMetaField::fieldId),
            jsonField("key", &CreateMetaField::key),
            jsonField("hasDefaultValue", &CreateMetaField::hasDefaultValue),
            jsonField("operations", &CreateMetaField::operations),
            jsonField("allowedValues", &CreateMetaField::allowedValues),
            jsonField("autoCompleteUrl", &CreateMetaField::autoCompleteUrl),
            jsonField("defaultValue", &CreateMetaField::defaultValue),
        };
    }
    friend bool operator==(const CreateMetaField &a, const CreateMetaField &b) { return jsonEquals(a, b); }

    // The key the field is known by: "fieldId", else "key"; none without either.
    std::optional<QString> mapKey() const { return fieldId ? fieldId : key; }
};
