#pragma once

// The change rule of the view models' properties: the member takes the new
// value and its notify signal is emitted only when the value differs.
// Returns whether it changed.
template<class Owner, class T, class Signal>
bool assignChanged(Owner *owner, T &member, const T &value, Signal signal)
{
    if (member == value)
        return false;
    member = value;
    emit(owner->*signal)();
    return true;
}
