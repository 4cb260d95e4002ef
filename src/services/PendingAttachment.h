#pragma once

#include "api/UploadSource.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

// A file chosen for upload but not sent yet. Each value gets a fresh random
// id so lists can tell pending files apart.
//
// A file picked from disk stays there (`filePath`, its size when picked in
// `fileSize`) and is read only while it is sent; a pasted picture has no
// file and is held in `data`.
struct PendingAttachment
{
    QUuid id = QUuid::createUuid();
    QString filename;
    QByteArray data;
    std::optional<QString> mimeType;
    // A small picture of an image file for its tile (PNG or the pasted bytes).
    std::optional<QByteArray> previewImage;
    QString filePath;
    qint64 fileSize = 0;

    // The size shown for it and expected on the site.
    qint64 byteSize() const { return filePath.isEmpty() ? data.size() : fileSize; }
    // What its upload sends.
    UploadSource source() const { return filePath.isEmpty() ? UploadSource(data) : UploadSource::file(filePath); }

    friend bool operator==(const PendingAttachment &, const PendingAttachment &) = default;
};
