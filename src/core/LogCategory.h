#pragma once

#include "core/AppIdentity.h"

#include <QLoggingCategory>

// Every component logs under the application identifier
// ("io.tavolin.Tavolin.<component>"); each layer declares its own categories
// next to its code and defines them with this macro. Debug output is off
// unless enabled through QT_LOGGING_RULES, e.g.
// "io.tavolin.Tavolin.networking.debug=true".
#define TAVOLIN_LOG_CATEGORY(name, component) \
    Q_LOGGING_CATEGORY(name, TAVOLIN_APP_IDENTIFIER "." component, QtInfoMsg)
