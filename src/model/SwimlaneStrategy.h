#pragma once

#include "model/JsonCodec.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

// How the board groups each column's issues into lanes. `Story` and `Custom`
// group like `None`. In JSON a strategy is its raw value as a string.
enum class SwimlaneStrategy { None, Epic, Assignee, ParentChild, Story, Custom };

// "none", "epic", "assignee", "parentChild", "story" or "custom".
QString swimlaneStrategyRawValue(SwimlaneStrategy strategy);
// The strategy whose raw value equals `raw` exactly (case and blanks count).
std::optional<SwimlaneStrategy> swimlaneStrategyFromRawValue(const QString &raw);

inline size_t qHash(SwimlaneStrategy strategy, size_t seed = 0)
{
    return qHash(swimlaneStrategyRawValue(strategy), seed);
}

template<>
struct JsonCodec<SwimlaneStrategy>
{
    static SwimlaneStrategy decode(const QJsonValue &value, const CodingPath &path);
    static QJsonValue encode(SwimlaneStrategy value, const CodingPath &)
    {
        return swimlaneStrategyRawValue(value);
    }
    static bool equal(SwimlaneStrategy a, SwimlaneStrategy b) { return a == b; }
};
