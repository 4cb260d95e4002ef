#pragma once

#include "core/AnalyticsEvent.h"

#include <QVariantMap>

// The product-analytics client as the rest of the app sees it: fire-and-forget
// capture of named events with small property maps, and the opt-out switch.
// Senders never look at the consent; the client drops events while opted out.
class AnalyticsClient
{
public:
    virtual ~AnalyticsClient() = default;
    virtual void capture(AnalyticsEvent event, const QVariantMap &properties = {}) = 0;
    virtual void setOptOut(bool optedOut) = 0;

    // The usage-data switch: on opts in, off opts out.
    void optIn() { setOptOut(false); }
    void optOut() { setOptOut(true); }
};
