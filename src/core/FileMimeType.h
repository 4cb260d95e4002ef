#pragma once

#include <QString>

#include <optional>

// The one MIME type lookup for a file by its name, wherever a file is read
// for upload or sent: the system's MIME database by the name's extensions
// (the longest known pattern wins, so "a.tar.gz" is a compressed tar), then
// by the lower-cased last extension, then a small table for systems without
// a MIME database. Only the last path component counts; a name without an
// extension, or with one nobody knows, has no type.
class FileMimeType
{
public:
    static std::optional<QString> of(const QString &fileName);
};
