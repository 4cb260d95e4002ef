#include "services/AttachmentService.h"

#include "services/ServiceLogging.h"
#include "services/AttachmentError.h"
#include "services/ServiceSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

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
    // A given type is used as it is, even an empty one.
    const QString type = mimeType ? *mimeType : AttachmentService::mimeType(filename);
    JiraAPIClient &client = ServiceSupport::client(m_client);
    QList<JiraAttachment> created;
    try {
        auto uploading = client.uploadAttachment(issueKey, filename, std::move(source), type, std::move(progress));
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

QString AttachmentService::mimeType(const QString &fileName)
{
    // The last path component's text after its last dot.
    const QString last = fileName.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : last.mid(dot + 1).toLower();

    if (!extension.isEmpty()) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension,
                                                               QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault())
            return type.name();
    }

    static const QList<QPair<QStringList, QString>> table = {
        {{QStringLiteral("jpg"), QStringLiteral("jpeg")}, QStringLiteral("image/jpeg")},
        {{QStringLiteral("png")}, QStringLiteral("image/png")},
        {{QStringLiteral("gif")}, QStringLiteral("image/gif")},
        {{QStringLiteral("pdf")}, QStringLiteral("application/pdf")},
        {{QStringLiteral("txt")}, QStringLiteral("text/plain")},
        {{QStringLiteral("json")}, QStringLiteral("application/json")},
        {{QStringLiteral("xml")}, QStringLiteral("application/xml")},
        {{QStringLiteral("zip")}, QStringLiteral("application/zip")},
        {{QStringLiteral("doc")}, QStringLiteral("application/msword")},
        {{QStringLiteral("docx")},
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {{QStringLiteral("xls")}, QStringLiteral("application/vnd.ms-excel")},
        {{QStringLiteral("xlsx")},
         QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
    };
    for (const auto &[extensions, type] : table) {
        if (extensions.contains(extension))
            return type;
    }
    return QStringLiteral("application/octet-stream");
}
