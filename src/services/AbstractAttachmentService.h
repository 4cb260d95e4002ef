#pragma once

#include "api/UploadSource.h"
#include "model/JiraAttachment.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

// Uploads one file to an issue, once, and returns the attachment the server
// created. Without a MIME type one is chosen from the file name. A file on
// disk is read as it is sent; `progress` is told how much has gone. A reply
// without attachments throws AttachmentError, and so do a file that can't
// be read and one the site refuses as too large (each naming the file).
class AbstractAttachmentService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AbstractAttachmentService() override = default;

    virtual QCoro::Task<JiraAttachment> uploadAttachment(QString issueKey, QString filename, UploadSource source,
                                                         std::optional<QString> mimeType,
                                                         UploadProgress progress = {}) = 0;
};
