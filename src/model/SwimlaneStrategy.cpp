#include "model/SwimlaneStrategy.h"

QString swimlaneStrategyRawValue(SwimlaneStrategy strategy)
{
    switch (strategy) {
    case SwimlaneStrategy::None:
        return QStringLiteral("none");
    case SwimlaneStrategy::Epic:
        return QStringLiteral("epic");
    case SwimlaneStrategy::Assignee:
        return QStringLiteral("assignee");
    case SwimlaneStrategy::ParentChild:
        return QStringLiteral("parentChild");
    case SwimlaneStrategy::Story:
        return QStringLiteral("story");
    case SwimlaneStrategy::Custom:
        return QStringLiteral("custom");
    }
    return QStringLiteral("none");
}

std::optional<SwimlaneStrategy> swimlaneStrategyFromRawValue(const QString &raw)
{
    for (SwimlaneStrategy s : {SwimlaneStrategy::None, SwimlaneStrategy::Epic, SwimlaneStrategy::Assignee,
                               SwimlaneStrategy::ParentChild, SwimlaneStrategy::Story, SwimlaneStrategy::Custom}) {
        if (swimlaneStrategyRawValue(s) == raw)
            return s;
    }
    return std::nullopt;
}

SwimlaneStrategy JsonCodec<SwimlaneStrategy>::decode(const JsonView &value, const CodingPath &path)
{
    const QString raw = JsonCodec<QString>::decode(value, path);
    if (const auto strategy = swimlaneStrategyFromRawValue(raw))
        return *strategy;
    JsonErrors::dataCorrupted(path, QStringLiteral("Cannot initialize SwimlaneStrategy from invalid String value %1")
                                        .arg(raw));
}
