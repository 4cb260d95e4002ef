#pragma once

#include "model/JsonCodec.h"

#include <QHashFunctions>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace SwimlaneStrategyEnum {
Q_NAMESPACE
QML_NAMED_ELEMENT(SwimlaneStrategy)

// How the board groups each column's issues into lanes. `Story` and `Custom`
// group like `None`. In JSON a strategy is its raw value as a string.
enum class SwimlaneStrategy { None, Epic, Assignee, ParentChild, Story, Custom };
Q_ENUM_NS(SwimlaneStrategy)

} // namespace SwimlaneStrategyEnum

using SwimlaneStrategy = SwimlaneStrategyEnum::SwimlaneStrategy;

// "none", "epic", "assignee", "parentChild", "story" or "custom".
QString swimlaneStrategyRawValue(SwimlaneStrategy strategy);
// The strategy whose raw value equals `raw` exactly (case and blanks count).
std::optional<SwimlaneStrategy> swimlaneStrategyFromRawValue(const QString &raw);

namespace SwimlaneStrategyEnum {
inline size_t qHash(SwimlaneStrategy strategy, size_t seed = 0)
{
    return ::qHash(swimlaneStrategyRawValue(strategy), seed);
}
} // namespace SwimlaneStrategyEnum

template<>
struct JsonCodec<SwimlaneStrategy>
{
    static SwimlaneStrategy decode(const JsonView &value, const CodingPath &path);
    static QJsonValue encode(SwimlaneStrategy value, const CodingPath &)
    {
        return swimlaneStrategyRawValue(value);
    }
    static bool equal(SwimlaneStrategy a, SwimlaneStrategy b) { return a == b; }
};
