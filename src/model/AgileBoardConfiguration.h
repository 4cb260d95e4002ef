/*
 * Models a board configuration as a tree of small value structs, each tying its members to JSON
 * keys through a compile-time tuple and comparing through jsonEquals. The outer struct holds the
 * column setup directly, while the sub-query, estimation and ranking parts are optional and can be
 * absent as a whole. Inner structs are declared before the ones that hold them, since lists and
 * optionals store them by value. A new member needs its own entry in the tuple beside it to be
 * tied to a key.
 */
#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A board's configuration: its columns with their statuses and limits, and its
// sub-query, estimation and ranking settings. Order of columns and statuses counts.
struct AgileBoardConfiguration
{
    // A workflow status shown by a column; its id is text (a number fails).
    struct ColumnStatus
    {
        QString id;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("id", &ColumnStatus::id),
            };
        }
        friend bool operator==(const ColumnStatus &a, const ColumnStatus &b) { return jsonEquals(a, b); }
    };

    // One column, with its work-in-progress limits. Identity: name.
    struct Column
    {
        QString name;
        QList<ColumnStatus> statuses;
        // An empty limit differs from a limit of 0, so test has_value() rather than the number;
        // either limit can be set without the other.
        std::optional<qint64> min;
        std::optional<qint64> max;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("name", &Column::name),
                jsonField("statuses", &Column::statuses),
                jsonField("min", &Column::min),
                jsonField("max", &Column::max),
            };
        }
        friend bool operator==(const Column &a, const Column &b) { return jsonEquals(a, b); }
    };

    // The board's columns, first to last.
    struct ColumnConfig
    {
        QList<Column> columns;
        std::optional<QString> constraintType;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("columns", &ColumnConfig::columns),
                jsonField("constraintType", &ColumnConfig::constraintType),
            };
        }
        friend bool operator==(const ColumnConfig &a, const ColumnConfig &b) { return jsonEquals(a, b); }
    };

    // Can be absent as a whole, or present with an empty query; the two optionals keep these
    // states apart.
    struct SubQuery
    {
        std::optional<QString> query;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("query", &SubQuery::query),
            };
        }
        friend bool operator==(const SubQuery &a, const SubQuery &b) { return jsonEquals(a, b); }
    };

    struct EstimationField
    {
        std::optional<QString> fieldId;
        std::optional<QString> displayName;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("fieldId", &EstimationField::fieldId),
                jsonField("displayName", &EstimationField::displayName),
            };
        }
        friend bool operator==(const EstimationField &a, const EstimationField &b) { return jsonEquals(a, b); }
    };

    struct EstimationConfig
    {
        std::optional<QString> type;
        // May be empty even when type is set, so it needs its own test before fieldId is read.
        std::optional<EstimationField> field;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("type", &EstimationConfig::type),
                jsonField("field", &EstimationConfig::field),
            };
        }
        friend bool operator==(const EstimationConfig &a, const EstimationConfig &b) { return jsonEquals(a, b); }
    };

    struct RankingConfig
    {
        // A number, while EstimationField::fieldId is text, so the two cannot be compared without
        // a conversion.
        std::optional<qint64> rankCustomFieldId;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("rankCustomFieldId", &RankingConfig::rankCustomFieldId),
            };
        }
        friend bool operator==(const RankingConfig &a, const RankingConfig &b) { return jsonEquals(a, b); }
    };

    qint64 id = 0;
    std::optional<QString> name;
    // Not optional, unlike the parts below: a default-built configuration has an empty column list
    // here, so looping over the columns needs no test first.
    ColumnConfig columnConfig;
    std::optional<SubQuery> subQuery;
    std::optional<EstimationConfig> estimation;
    std::optional<RankingConfig> ranking;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &AgileBoardConfiguration::id),
            jsonField("name", &AgileBoardConfiguration::name),
            jsonField("columnConfig", &AgileBoardConfiguration::columnConfig),
            jsonField("subQuery", &AgileBoardConfiguration::subQuery),
            jsonField("estimation", &AgileBoardConfiguration::estimation),
            jsonField("ranking", &AgileBoardConfiguration::ranking),
        };
    }
    friend bool operator==(const AgileBoardConfiguration &a, const AgileBoardConfiguration &b) { return jsonEquals(a, b); }
};
