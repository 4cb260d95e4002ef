#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

// A file chosen for upload but not sent yet. Each value gets a fresh random
// id so lists can tell pending files apart.
struct PendingAttachment
{
    QUuid id = QUuid::createUuid();
    QString filename;
    QByteArray data;
    std::optional<QString> mimeType;
    std::optional<QByteArray> previewImage;

    friend bool operator==(const PendingAttachment &, const PendingAttachment &) = default;
};
