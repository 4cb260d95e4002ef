#pragma once

#include <QByteArray>
#include <QString>

// Bytes the gateway hands over to the media host for one download: the
// content of an attachment ("binary") or its thumbnail ("image").
struct SandboxMediaFile
{
    QString fileId;      // stable per site and attachment
    QString kind;        // "binary" or "image"
    QByteArray mimeType;
    QString name;        // the attachment's file name
    QByteArray bytes;
};
