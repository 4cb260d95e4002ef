#pragma once

#include "model/UserFacingError.h"

#include <QCoreApplication>

// The service an owner was given, or the error a signed-out owner meets.
template<class Service>
Service &signedInService(Service *service)
{
    if (!service)
        throw UserFacingError(QCoreApplication::translate("SignedInService", "Not signed in."));
    return *service;
}
