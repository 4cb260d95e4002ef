#include "services/AttachmentService.h"

#include "services/ServiceLogging.h"
#include "services/AttachmentError.h"
#include "services/ServiceSupport.h"

#include <QFileInfo>
#include <QMimeDatabase>

AttachmentService::AttachmentService(JiraAPIClient *client, QObject *parent)
    : AbstractAttachmentService(parent), m_client(client)
{
}

QCoro::Task<JiraAttachment> AttachmentService::uploadAttachment(QString issueKey, QString filename,
                                                                QByteArray data,
                                                                std::optional<QString> mimeType)
{
    qCDebug(lcAttachmentService, "Uploading attachment '%s' to issue %s", qUtf8Printable(filename),
            qUtf8Printable(issueKey));
    // A given type is used as it is, even an empty one.
    const QString type = mimeType ? *mimeType : AttachmentService::mimeType(filename);
    JiraAPIClient &client = ServiceSupport::client(m_client);
    auto uploadAttachmentTask = client.uploadAttachment(issueKey, filename, std::move(data), type);
    const QList<JiraAttachment> created =
        co_await std::move(uploadAttachmentTask);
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
