#pragma once

#include <QString>
#include <QtGlobal>

// How the sandbox takes request bodies, shared by all its connections and
// changeable while it runs.
struct RequestBodyRules
{
    // A body larger than this is refused with 413, as a site refuses a file
    // over its attachment limit: the answer goes out as soon as the head is
    // in, and the body is read and dropped.
    qint64 maxBytes = 4LL * 1024 * 1024 * 1024;
    // Bodies are read at most this fast (0: as fast as they come), as over a
    // slow link; the client's sends slow down to match.
    qint64 bytesPerSecond = 0;
    // Bodies larger than this go to a file in `spoolDir` as they arrive,
    // instead of memory.
    qint64 spoolAbove = 1024 * 1024;
    QString spoolDir; // empty: the system's temporary folder
};
