#pragma once

#include <type_traits>

// The change rule of the view models' properties: the member takes the new
// value and its notify signal is emitted only when the value differs.
// Returns whether it changed. The value is taken as the member's type (a
// raw pointer for a QPointer member, say).
template<class Owner, class T, class Signal>
bool assignChanged(Owner *owner, T &member, const std::type_identity_t<T> &value, Signal signal)
{
    if (member == value)
        return false;
    member = value;
    emit(owner->*signal)();
    return true;
}
