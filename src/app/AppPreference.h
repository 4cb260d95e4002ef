#pragma once

// One preference as the preferences store keeps it: its key, exactly as
// users' files hold it (nullptr for a value kept only while the app runs),
// and its value while none of the right kind is stored. A preference that
// names what it is logged as writes a debug line for each assignment
// ("Selected board: 7"); the rest are not logged. One that settles is
// written to the disk once it stops changing (a drag, a slider), the rest
// at once.
//
// Each is declared in AppPreferenceSchema, which is generated from
// AppPreferences.toml.
template<class T>
struct AppPreference
{
    const char *key;
    T fallback;
    const char *loggedAs;
    bool settles;
};
