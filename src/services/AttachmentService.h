#pragma once

#include "services/AbstractAttachmentService.h"

#include <QPointer>

class JiraAPIClient;

// Uploads one file per call through the client's multipart upload, once. A
// 413 from the site becomes AttachmentError::tooLarge naming the file.
class AttachmentService : public AbstractAttachmentService
{
    Q_OBJECT
public:
    explicit AttachmentService(JiraAPIClient *client, QObject *parent = nullptr);

    QCoro::Task<JiraAttachment> uploadAttachment(QString issueKey, QString filename, UploadSource source,
                                                 std::optional<QString> mimeType, UploadProgress progress = {}) override;

private:
    QPointer<JiraAPIClient> m_client;
};
