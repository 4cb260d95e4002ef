#include "core/SafeFileWrite.h"

#include <QSaveFile>

namespace SafeFileWrite {

bool replace(const QString &path, const QByteArray &contents, QString *error,
             std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    const auto fail = [&file, error] {
        if (error)
            *error = file.errorString();
        // The temporary file goes; the old file stays as it was.
        file.cancelWriting();
        file.commit();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    if (permissions && !file.setPermissions(*permissions))
        return fail();
    // QSaveFile buffers small writes and, in Qt 6.4, does not notice when the
    // buffer fails to reach the disk at commit(): flush here and check.
    if (file.write(contents) != contents.size() || !file.flush())
        return fail();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace SafeFileWrite
