#pragma once

#include "support/FakeTokenProvider.h"
#include "support/TaskRunner.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

