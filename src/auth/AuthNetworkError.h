#pragma once

#include "model/UserFacingError.h"

// A request of the sign-in got no HTTP answer (no connection, time-out,
// refused TLS ...). The message is the network layer's description.
class AuthNetworkError : public UserFacingError
{
public:
    explicit AuthNetworkError(QString message) : UserFacingError(std::move(message)) {}
};
