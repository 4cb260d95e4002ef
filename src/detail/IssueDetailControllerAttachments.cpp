// The attachments of IssueDetailController: the upload of the files chosen
// in the picker, and opening an attachment (pictures and videos in the
// lightbox, other files from a private copy in the system's application).

#include "detail/IssueDetailController.h"

#include "api/APIError.h"
#include "api/JiraAPIClient.h"
#include "detail/DetailLogging.h"
#include "detail/IssueDetailViewModel.h"
#include "detail/LightboxPresenter.h"
#include "detail/PrivateTempFolder.h"
#include "services/DetachedTask.h"
#include "services/ServiceSupport.h"

namespace {

// Why an attachment could not be fetched, in one sentence: only a failure
// on the way asks the user to check their connection.
QString downloadFailureSentence(const QString &filename, const std::optional<APIError> &error)
{
    using Kind = APIError::Kind;
    const Kind kind = error ? error->kind() : Kind::NetworkError;
    switch (kind) {
    case Kind::InvalidRequest:
        return IssueDetailController::tr("Tavolin did not open %1: its address is not on your Jira site, and files "
                                         "are only fetched from there.")
            .arg(filename);
    case Kind::NotFound:
        return IssueDetailController::tr("Could not open %1: the site no longer has it.").arg(filename);
    case Kind::Unauthorized:
        return IssueDetailController::tr("Could not open %1: the site did not let you download it. Sign in again "
                                         "and try again.")
            .arg(filename);
    case Kind::HttpError:
        if (error->statusCode() == 403)
            return IssueDetailController::tr("Could not open %1: the site did not let you download it.").arg(filename);
        return IssueDetailController::tr("Could not open %1: the site refused to send it.").arg(filename);
    case Kind::ServerError:
    case Kind::RateLimited:
        return IssueDetailController::tr("Could not open %1: the site could not send it just now. Try again later.")
            .arg(filename);
    default:
        return IssueDetailController::tr("Could not open %1. Check your connection and try again.").arg(filename);
    }
}

} // namespace

// --- Attachments ------------------------------------------------------------------

void IssueDetailController::upload()
{
    if (offersEdits())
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
    // What the download came to belongs to the issue it was asked on.
    const QString key = m_issueKey;
    QByteArray data;
    QString failure;
    std::optional<APIError> apiError;
    try {
        auto task = downloader(url);
        data = co_await task;
    } catch (const APIError &e) {
        failure = ServiceSupport::describe(e);
        apiError = e;
    } catch (const std::exception &e) {
        failure = ServiceSupport::describe(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        qCWarning(lcDetailUi, "Could not download attachment %s: %s", qUtf8Printable(attachment.id),
                  qUtf8Printable(failure));
        if (m_issueKey == key)
            setOpenError(downloadFailureSentence(attachment.filename, apiError));
        co_return;
    }
    if (m_issueKey != key)
        co_return;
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
