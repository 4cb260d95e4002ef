#pragma once

#include <QFileDevice>
#include <QString>

#include <optional>

// Writing a whole file so that the new one replaces the old only once all of
// it is on disk: a full disk or a failed write leaves the last good file as
// it was, and nothing half-written is ever read back.
namespace SafeFileWrite {

// Writes `contents` to `path`. `permissions`, when given, go on the new file
// before it replaces the old one, so it is never readable by others, not even
// for a moment. Returns false on failure, with what failed in `error`.
bool replace(const QString &path, const QByteArray &contents, QString *error,
             std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace SafeFileWrite
