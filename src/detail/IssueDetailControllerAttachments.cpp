// The attachments of IssueDetailController: files picked or dropped for
// upload, and opening an attachment (pictures and videos in the lightbox,
// other files from a private copy in the system's application).

#include "detail/IssueDetailController.h"

#include "api/JiraAPIClient.h"
#include "detail/DetailLogging.h"
#include "detail/IssueDetailViewModel.h"
#include "detail/LightboxPresenter.h"
#include "detail/PrivateTempFolder.h"
#include "services/DetachedTask.h"
#include "services/ServiceSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

constexpr qint64 maxUploadBytes = 100LL * 1024 * 1024;

} // namespace

// --- Attachments ------------------------------------------------------------------

void IssueDetailController::addFiles(const QList<QUrl> &urls)
{
    if (!m_viewModel)
        return;
    QList<PendingAttachment> files = m_viewModel->pendingAttachments();
    const QMimeDatabase mimes;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        QFile file(url.toLocalFile());
        const QFileInfo info(file);
        if (info.size() > maxUploadBytes) {
            m_viewModel->setSaveError(tr("%1 is too large to upload.").arg(info.fileName()));
            continue;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcDetailUi, "Cannot read %s: %s", qUtf8Printable(info.fileName()),
                      qUtf8Printable(file.errorString()));
            m_viewModel->setSaveError(tr("Could not read %1. Check that the file still exists.").arg(info.fileName()));
            continue;
        }
        PendingAttachment pending;
        pending.filename = info.fileName();
        pending.data = file.readAll();
        pending.mimeType = mimes.mimeTypeForFile(info).name();
        files.append(pending);
    }
    m_viewModel->setPendingAttachments(files);
}

void IssueDetailController::removePendingFile(const QString &id)
{
    if (!m_viewModel)
        return;
    QList<PendingAttachment> files = m_viewModel->pendingAttachments();
    files.removeIf([&](const PendingAttachment &file) { return file.id.toString(QUuid::WithoutBraces) == id; });
    m_viewModel->setPendingAttachments(files);
}

void IssueDetailController::upload()
{
    if (m_viewModel)
        runDetached(m_viewModel->uploadPendingAttachments(), lcDetailUi);
}

std::optional<JiraAttachment> IssueDetailController::attachmentById(const QString &id) const
{
    if (!m_viewModel)
        return std::nullopt;
    for (const JiraAttachment &attachment : m_viewModel->attachments()) {
        if (attachment.id == id)
            return attachment;
    }
    return std::nullopt;
}

void IssueDetailController::openAttachment(const QString &attachmentId)
{
    const std::optional<JiraAttachment> attachment = attachmentById(attachmentId);
    if (!attachment)
        return;
    const QString mime = attachment->mimeType.value_or(QString());
    if (mime.startsWith(QLatin1String("image/")) && m_lightboxes) {
        m_lightboxes->presentImage(*attachment);
        return;
    }
    if (mime.startsWith(QLatin1String("video/")) && m_lightboxes) {
        m_lightboxes->presentVideo(*attachment);
        return;
    }
    runDetached(openFile(*attachment), lcDetailUi);
}

QCoro::Task<void> IssueDetailController::openFile(JiraAttachment attachment)
{
    const QUrl url(attachment.content.value_or(QString()));
    if (!url.isValid() || url.isRelative())
        co_return;
    QPointer<IssueDetailController> self(this);
    Downloader downloader = m_downloader;
    if (!downloader) {
        QPointer<JiraAPIClient> client = m_apiClient;
        downloader = [client](QUrl address) -> QCoro::Task<QByteArray> {
            if (!client)
                throw ServiceSupport::cancelled();
            auto task = client->downloadData(address);
            co_return co_await task;
        };
    }
    setOpenError(QString());
    QByteArray data;
    QString failure;
    try {
        auto task = downloader(url);
        data = co_await task;
    } catch (const std::exception &e) {
        failure = ServiceSupport::describe(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        qCWarning(lcDetailUi, "Could not download attachment %s: %s", qUtf8Printable(attachment.id),
                  qUtf8Printable(failure));
        setOpenError(tr("Could not open %1. Check your connection and try again.").arg(attachment.filename));
        co_return;
    }
    const std::optional<QString> path = PrivateTempFolder::instance().writeFile(attachment.filename, data);
    if (!path) {
        setOpenError(tr("Could not open %1: the file could not be saved.").arg(attachment.filename));
        co_return;
    }
    auto opening = m_fileOpener(QUrl::fromLocalFile(*path));
    const bool opened = co_await opening;
    if (!self)
        co_return;
    if (!opened)
        setOpenError(tr("No application on this computer opens %1. Install one for this type of file, "
                        "then click the attachment again.")
                         .arg(attachment.filename));
}
