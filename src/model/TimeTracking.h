#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QString>

#include <optional>

// The estimates and time spent on an issue (its "timetracking" field).
// Duration texts stay as sent.
struct TimeTracking
{
    std::optional<QString> originalEstimate;
    std::optional<QString> remainingEstimate;
    std::optional<QString> timeSpent;
    std::optional<qint64> originalEstimateSeconds;
    std::optional<qint64> remainingEstimateSeconds;
    std::optional<qint64> timeSpentSeconds;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("originalEstimate", &TimeTracking::originalEstimate),
            jsonField("remainingEstimate", &TimeTracking::remainingEstimate),
            jsonField("timeSpent", &TimeTracking::timeSpent),
            jsonField("originalEstimateSeconds", &TimeTracking::originalEstimateSeconds),
            jsonField("remainingEstimateSeconds", &TimeTracking::remainingEstimateSeconds),
            jsonField("timeSpentSeconds", &TimeTracking::timeSpentSeconds),
        };
    }
    friend bool operator==(const TimeTracking &a, const TimeTracking &b) { return jsonEquals(a, b); }
};
