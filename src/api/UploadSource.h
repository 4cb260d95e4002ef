#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

// What an upload sends: a file on disk, read as it goes out so that a big
// file is never held in memory, or bytes already in memory (a pasted
// picture).
struct UploadSource
{
    // Set: the file's bytes, read while the body is sent.
    QString filePath;
    // Without a file: these bytes.
    QByteArray bytes;

    UploadSource() = default;
    // Bytes stand for themselves, so they convert.
    UploadSource(QByteArray inMemory) : bytes(std::move(inMemory)) {}
    static UploadSource file(QString path)
    {
        UploadSource source;
        source.filePath = std::move(path);
        return source;
    }
    bool isFile() const { return !filePath.isEmpty(); }
};

// Told as an upload's body goes out: the bytes sent so far and the body's
// whole size. Runs on the main thread and must not throw. When the site
// asks to wait before the body is sent again (it answered 429), it is told
// (0, uploadWaitsToResend): nothing of the next send has gone yet.
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;
inline constexpr qint64 uploadWaitsToResend = -1;
