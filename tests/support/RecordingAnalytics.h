#pragma once

#include "core/AnalyticsClient.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

// An analytics client that keeps every event it is given and every opt-in
// or opt-out call.
class RecordingAnalytics : public AnalyticsClient
{
public:
    void capture(AnalyticsEvent event, const QVariantMap &properties) override
    {
        events.append(analyticsEventName(event));
        propertyMaps.append(properties);
    }
    void setOptOut(bool optedOut) override { optOutCalls.append(optedOut); }

    // "name:source" per event, for events that say where they came from.
    QStringList summary() const
    {
        QStringList out;
        for (qsizetype i = 0; i < events.size(); ++i)
            out << events.at(i) + QLatin1Char(':') + propertyMaps.at(i).value(QStringLiteral("source")).toString();
        return out;
    }

    QStringList events;
    QList<QVariantMap> propertyMaps;
    QList<bool> optOutCalls;
};
