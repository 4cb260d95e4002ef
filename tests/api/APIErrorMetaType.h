#pragma once

#include "api/APIError.h"

#include <QMetaType>

// Data-driven tests of the api folder carry errors in their rows.
Q_DECLARE_METATYPE(APIError)
