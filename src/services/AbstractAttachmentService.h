#pragma once

#include "model/JiraAttachment.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

// Uploads one file to an issue, once, and returns the attachment the server
// created. Without a MIME type one is chosen from the file name. A reply
// without attachments throws AttachmentError.
class AbstractAttachmentService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AbstractAttachmentService() override = default;

    virtual QCoro::Task<JiraAttachment> uploadAttachment(QString issueKey, QString filename,
                                                         QByteArray data,
                                                         std::optional<QString> mimeType) = 0;
};
