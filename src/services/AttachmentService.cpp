#include "services/AttachmentService.h"

#include "services/ServiceLogging.h"
#include "services/AttachmentError.h"
#include "services/ServiceSupport.h"

#include <QFile>
#include <QFileInfo>

AttachmentService::AttachmentService(JiraAPIClient *client, QObject *parent)
    : AbstractAttachmentService(parent), m_client(client)
{
}

QCoro::Task<JiraAttachment> AttachmentService::uploadAttachment(QString issueKey, QString filename,
                                                                UploadSource source, std::optional<QString> mimeType,
                                                                UploadProgress progress)
{
    qCDebug(lcAttachmentService, "Uploading attachment '%s' to issue %s", qUtf8Printable(filename),
            qUtf8Printable(issueKey));
    if (source.isFile()) {
        QFile file(source.filePath);
        if (!QFileInfo(source.filePath).isFile() || !file.open(QIODevice::ReadOnly)) {
            qCWarning(lcAttachmentService, "Cannot read %s: %s", qUtf8Printable(source.filePath),
                      qUtf8Printable(file.errorString()));
            throw AttachmentError::unreadable(filename);
        }
    }
    JiraAPIClient &client = ServiceSupport::client(m_client);
    QList<JiraAttachment> created;
    try {
        auto uploading = client.uploadAttachment(issueKey, filename, std::move(source), std::move(mimeType),
                                              std::move(progress));
        created = co_await std::move(uploading);
    } catch (const APIError &error) {
        if (error.kind() != APIError::Kind::HttpError || error.statusCode() != 413)
            throw;
        qCWarning(lcAttachmentService, "The site refused %s as too large: %s", qUtf8Printable(filename),
                  qUtf8Printable(error.serverMessage().value_or(QStringLiteral("no message"))));
        throw AttachmentError::tooLarge(filename, error.serverMessage());
    }
    if (created.isEmpty())
        throw AttachmentError::uploadFailed(tr("No attachment returned from server"));
    qCInfo(lcAttachmentService, "Successfully uploaded attachment: %s", qUtf8Printable(created.first().id));
    co_return created.first();
}
