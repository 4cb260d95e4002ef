#pragma once

// One preference as the preferences store keeps it: its key, exactly as
// users' files hold it, and its value while none of the right kind is
// stored. A preference that names what it is logged as writes a debug line
// for each assignment ("Selected board: 7"); the rest are not logged.
template<class T>
struct AppPreference
{
    const char *key;
    T fallback;
    const char *loggedAs;
};
