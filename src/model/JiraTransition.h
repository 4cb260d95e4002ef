/*
 * Holds a transition, the status it leads to and, optionally, the fields of its screen. The target
 * is a full JiraStatus, so its name and category can be read without another lookup. The
 * transition and its screen fields each have a key table and an equality that goes through
 * jsonEquals.
 */
#pragma once

#include "model/JsonCodec.h"
#include "model/AnyCodableValue.h"
#include "model/JiraStatus.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A workflow transition an issue can take. Identity: id, which is sent back to
// run it; `to` is the status the issue has afterwards.
struct JiraTransition
{
    // One field of the transition's screen.
    struct TransitionField
    {
        bool required = false;
        std::optional<QString> name;
        std::optional<QList<QString>> operations;
        // Kept as generic JSON values, so the element type does not tie the choices to one shape;
        // a reader must examine each value before using it.
        std::optional<QList<AnyCodableValue>> allowedValues;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("required", &TransitionField::required),
                jsonField("name", &TransitionField::name),
                jsonField("operations", &TransitionField::operations),
                jsonField("allowedValues", &TransitionField::allowedValues),
            };
        }
        friend bool operator==(const TransitionField &a, const TransitionField &b) { return jsonEquals(a, b); }
    };

    QString id;
    QString name;
    // Not optional, unlike the flags below: a default-constructed transition has a target with an
    // empty id and no category.
    JiraStatus to;
    std::optional<bool> hasScreen;
    std::optional<bool> isGlobal;
    std::optional<bool> isInitial;
    std::optional<bool> isConditional;
    // Keyed by text, and QMap iterates in key order, so the order in which the server listed the
    // fields is not kept. No map at all differs from an empty map.
    std::optional<QMap<QString, TransitionField>> fields;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &JiraTransition::id),
            jsonField("name", &JiraTransition::name),
            jsonField("to", &JiraTransition::to),
            jsonField("hasScreen", &JiraTransition::hasScreen),
            jsonField("isGlobal", &JiraTransition::isGlobal),
            jsonField("isInitial", &JiraTransition::isInitial),
            jsonField("isConditional", &JiraTransition::isConditional),
            jsonField("fields", &JiraTransition::fields),
        };
    }
    friend bool operator==(const JiraTransition &a, const JiraTransition &b) { return jsonEquals(a, b); }
};
