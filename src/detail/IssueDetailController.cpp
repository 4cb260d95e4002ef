#include "detail/IssueDetailController.h"

#include "api/JiraAPIClient.h"
#include "detail/CommentReply.h"
#include "detail/DetailLogging.h"
#include "detail/IssueDetailFormat.h"
#include "detail/IssueDetailViewModel.h"
#include "detail/IssueFieldValues.h"
#include "detail/LightboxPresenter.h"
#include "detail/PrivateTempFolder.h"
#include "services/ServiceSupport.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QTimer>

namespace {

using Field = IssueDetailViewModel::EditingField;

constexpr qint64 maxUploadBytes = 100LL * 1024 * 1024;

// Runs a view-model operation nobody waits for; it never throws, but a
// stray exception must not escape the event loop.
QCoro::Task<void> detach(QCoro::Task<void> task)
{
    try {
        co_await task;
    } catch (const std::exception &e) {
        qCCritical(lcDetailUi, "Detail panel action failed: %s", e.what());
    } catch (...) {
        qCCritical(lcDetailUi, "Detail panel action failed");
    }
}

void run(QCoro::Task<void> task)
{
    detach(std::move(task));
}

QCoro::Task<void> discardBool(QCoro::Task<bool> task)
{
    co_await task;
}

} // namespace

IssueDetailController::IssueDetailController(QObject *parent)
    : QObject(parent),
      m_urlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); }),
      m_fileOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); }),
      m_clipboardWriter([](const QString &text) {
          if (QClipboard *clipboard = QGuiApplication::clipboard()) {
              clipboard->clear();
              clipboard->setText(text);
          }
      })
{
}

IssueDetailController::~IssueDetailController() = default;

void IssueDetailController::setViewModel(IssueDetailViewModel *viewModel)
{
    if (m_viewModel == viewModel)
        return;
    m_viewModel = viewModel;
    emit viewModelChanged();
    load();
}

void IssueDetailController::setIssueKey(const QString &key)
{
    if (m_issueKey == key)
        return;
    m_issueKey = key;
    emit issueKeyChanged();
    emit siteUrlChanged(); // the browse address follows the key
    load();
}

void IssueDetailController::load()
{
    if (m_viewModel && !m_issueKey.isEmpty())
        run(m_viewModel->loadIssue(m_issueKey));
}

void IssueDetailController::setSiteUrl(const QString &url)
{
    if (m_siteUrl == url)
        return;
    m_siteUrl = url;
    emit siteUrlChanged();
}

QObject *IssueDetailController::apiClientObject() const
{
    return m_apiClient.data();
}

void IssueDetailController::setApiClientObject(QObject *client)
{
    auto *typed = qobject_cast<JiraAPIClient *>(client);
    if (m_apiClient == typed)
        return;
    m_apiClient = typed;
    emit apiClientChanged();
}

void IssueDetailController::setLightboxPresenter(LightboxPresenter *presenter)
{
    if (m_lightboxes == presenter)
        return;
    m_lightboxes = presenter;
    emit lightboxPresenterChanged();
}

void IssueDetailController::setDownloader(Downloader downloader)
{
    m_downloader = std::move(downloader);
}

void IssueDetailController::setUrlOpener(UrlOpener opener)
{
    m_urlOpener = std::move(opener);
}

void IssueDetailController::setFileOpener(UrlOpener opener)
{
    m_fileOpener = std::move(opener);
}

void IssueDetailController::setClipboardWriter(TextWriter writer)
{
    m_clipboardWriter = std::move(writer);
}

void IssueDetailController::setCopiedDurationMs(int ms)
{
    m_copiedDurationMs = ms;
}

// --- Presentation flags -----------------------------------------------------

void IssueDetailController::setFlag(bool &flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    emit popoversChanged();
}

void IssueDetailController::setShowIssueTypePopover(bool show)
{
    setFlag(m_showIssueTypePopover, show);
}

void IssueDetailController::setShowPriorityPopover(bool show)
{
    setFlag(m_showPriorityPopover, show);
}

void IssueDetailController::setShowStatusPopover(bool show)
{
    if (m_showStatusPopover == show)
        return;
    setFlag(m_showStatusPopover, show);
    if (!show && m_viewModel && m_viewModel->editingField() == Field::Status)
        cancelEditing();
}

void IssueDetailController::setShowAssigneePopover(bool show)
{
    setFlag(m_showAssigneePopover, show);
}

void IssueDetailController::setShowDeleteConfirmation(bool show)
{
    setFlag(m_showDeleteConfirmation, show);
}

void IssueDetailController::setShowArchiveConfirmation(bool show)
{
    setFlag(m_showArchiveConfirmation, show);
}

void IssueDetailController::setShowCopiedTooltip(bool show)
{
    if (m_showCopiedTooltip == show)
        return;
    m_showCopiedTooltip = show;
    emit showCopiedTooltipChanged();
}

void IssueDetailController::setOpenError(const QString &message)
{
    if (m_openError == message)
        return;
    m_openError = message;
    emit openErrorChanged();
}

// --- Panel, header and rows ---------------------------------------------------

void IssueDetailController::retry()
{
    if (m_viewModel)
        run(m_viewModel->reload());
}

void IssueDetailController::dismissError()
{
    if (m_viewModel)
        m_viewModel->setSaveError(std::nullopt);
    setOpenError(QString());
}

void IssueDetailController::beginEditing(const QString &field)
{
    const auto parsed = IssueDetailViewModel::editingFieldFromName(field);
    if (m_viewModel && parsed)
        m_viewModel->startEditing(*parsed);
}

void IssueDetailController::cancelEditing()
{
    if (!m_viewModel)
        return;
    m_viewModel->setEditingField(std::nullopt);
    m_viewModel->setSaveError(std::nullopt);
}

void IssueDetailController::save(const QString &field)
{
    if (!m_viewModel)
        return;
    if (field == QLatin1String("summary"))
        run(m_viewModel->saveSummary());
    else if (field == QLatin1String("description"))
        run(m_viewModel->saveDescription());
    else if (field == QLatin1String("labels"))
        run(m_viewModel->saveLabels());
    else if (field == QLatin1String("fixVersions"))
        run(m_viewModel->saveFixVersions());
    else if (field == QLatin1String("storyPoints"))
        run(m_viewModel->saveStoryPoints());
    else if (field == QLatin1String("dueDate"))
        run(m_viewModel->saveDueDate());
}

void IssueDetailController::openIssueTypePicker()
{
    if (m_viewModel)
        m_viewModel->startEditing(Field::IssueType);
    setShowIssueTypePopover(true);
}

void IssueDetailController::chooseIssueType(const QString &id)
{
    setShowIssueTypePopover(false);
    if (!m_viewModel)
        return;
    for (const JiraIssueType &type : m_viewModel->availableIssueTypes()) {
        if (type.id == id) {
            run(m_viewModel->changeIssueType(type));
            return;
        }
    }
}

void IssueDetailController::openPriorityPicker()
{
    if (m_viewModel)
        m_viewModel->startEditing(Field::Priority);
    setShowPriorityPopover(true);
}

void IssueDetailController::choosePriority(const QString &id)
{
    setShowPriorityPopover(false);
    if (m_viewModel)
        run(m_viewModel->saveField(QStringLiteral("priority"),
                                   AnyCodableValue::object({{QStringLiteral("id"), AnyCodableValue(id)}})));
}

void IssueDetailController::openStatusPicker()
{
    if (m_viewModel)
        m_viewModel->startEditing(Field::Status);
    setShowStatusPopover(true);
}

void IssueDetailController::chooseTransition(const QString &id)
{
    std::optional<JiraTransition> chosen;
    if (m_viewModel) {
        for (const JiraTransition &transition : m_viewModel->availableTransitions()) {
            if (transition.id == id)
                chosen = transition;
        }
    }
    // The popover closes first (which leaves status editing), then the
    // change runs.
    setShowStatusPopover(false);
    if (m_viewModel && chosen)
        run(m_viewModel->changeStatus(*chosen));
}

void IssueDetailController::openAssigneePicker()
{
    if (m_viewModel)
        m_viewModel->startEditing(Field::Assignee);
    setShowAssigneePopover(true);
}

void IssueDetailController::chooseAssignee(const QString &accountId)
{
    setShowAssigneePopover(false);
    if (m_viewModel)
        run(m_viewModel->saveField(QStringLiteral("assignee"),
                                   AnyCodableValue::object({{QStringLiteral("accountId"), AnyCodableValue(accountId)}})));
}

void IssueDetailController::unassign()
{
    setShowAssigneePopover(false);
    if (m_viewModel)
        run(m_viewModel->saveField(QStringLiteral("assignee"), AnyCodableValue(nullptr)));
}

void IssueDetailController::searchUsers(const QString &query)
{
    if (!m_viewModel)
        return;
    m_viewModel->setUserSearchQuery(query);
    run(m_viewModel->searchUsers(query));
}

void IssueDetailController::addLabel()
{
    if (!m_viewModel)
        return;
    const QString label = m_viewModel->draftLabelInput().trimmed();
    if (label.isEmpty() || m_viewModel->draftLabels().contains(label))
        return;
    QStringList labels = m_viewModel->draftLabels();
    labels.append(label);
    m_viewModel->setDraftLabels(labels);
    m_viewModel->setDraftLabelInput(QString());
}

void IssueDetailController::removeLabel(const QString &label)
{
    if (!m_viewModel)
        return;
    QStringList labels = m_viewModel->draftLabels();
    labels.removeAll(label);
    m_viewModel->setDraftLabels(labels);
}

void IssueDetailController::setVersionSelected(const QString &id, bool selected)
{
    if (!m_viewModel)
        return;
    QStringList ids = m_viewModel->selectedVersionIds();
    if (selected && !ids.contains(id))
        ids.append(id);
    else if (!selected)
        ids.removeAll(id);
    m_viewModel->setSelectedVersionIds(ids);
}

void IssueDetailController::setDueDate()
{
    if (!m_viewModel)
        return;
    m_viewModel->setDraftHasDueDate(true);
    m_viewModel->setDraftDueDate(QDate::currentDate());
}

void IssueDetailController::clearDueDate()
{
    if (m_viewModel)
        m_viewModel->setDraftHasDueDate(false);
}

QString IssueDetailController::browseAddress() const
{
    return IssueDetailFormat::browseAddress(m_siteUrl, m_issueKey);
}

void IssueDetailController::copyIssueUrl()
{
    const QString address = browseAddress();
    if (address.isEmpty())
        return;
    m_clipboardWriter(address);
    setShowCopiedTooltip(true);
    // A later copy does not extend this one: the label goes 3 s after the first.
    QTimer::singleShot(m_copiedDurationMs, this, [this] { setShowCopiedTooltip(false); });
}

void IssueDetailController::openInBrowser()
{
    const std::optional<QUrl> url = IssueDetailFormat::browsableUrl(browseAddress());
    if (url)
        m_urlOpener(*url);
}

void IssueDetailController::confirmDelete()
{
    setShowDeleteConfirmation(false);
    if (m_viewModel)
        run(discardBool(m_viewModel->deleteIssue()));
}

void IssueDetailController::confirmArchive()
{
    setShowArchiveConfirmation(false);
    if (m_viewModel)
        run(discardBool(m_viewModel->archiveIssue()));
}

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
        run(m_viewModel->uploadPendingAttachments());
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
    run(openFile(*attachment));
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
    if (!m_fileOpener(QUrl::fromLocalFile(*path)))
        setOpenError(tr("No application is set up to open %1.").arg(attachment.filename));
}

// --- Composer ------------------------------------------------------------------------

void IssueDetailController::setCommentText(const QString &text)
{
    if (m_commentText == text)
        return;
    m_commentText = text;
    emit composerChanged();
}

QString IssueDetailController::replyBannerText() const
{
    if (!m_replyingTo)
        return QString();
    return tr("Replying to %1").arg(m_replyingTo->author ? m_replyingTo->author->displayName : tr("comment"));
}

QString IssueDetailController::replyQuoteText() const
{
    return m_replyDraft ? m_replyDraft->content.first().plainText() : QString();
}

std::optional<ADFDocument> IssueDetailController::commentDocument() const
{
    if (!m_replyDraft && m_commentText.isEmpty())
        return std::nullopt;
    ADFDocument document;
    if (m_replyDraft)
        document.content.append(m_replyDraft->content.first()); // the quote
    if (!m_commentText.isEmpty()) {
        for (const QString &line : m_commentText.split(QLatin1Char('\n')))
            document.content.append(line.isEmpty() ? ADFNode::paragraph() : ADFNode::paragraph({ADFNode::text(line)}));
    } else if (m_replyDraft) {
        document.content.append(ADFNode::paragraph());
    }
    return document;
}

bool IssueDetailController::canSubmitComment() const
{
    return CommentReply::canSubmit(commentDocument());
}

std::optional<JiraComment> IssueDetailController::commentById(const QString &id) const
{
    if (!m_viewModel)
        return std::nullopt;
    for (const JiraComment &comment : m_viewModel->comments()) {
        if (comment.id == id)
            return comment;
    }
    return std::nullopt;
}

void IssueDetailController::startReply(const QString &commentId)
{
    const std::optional<JiraComment> comment = commentById(commentId);
    if (!comment)
        return;
    m_replyingTo = comment;
    m_replyDraft = CommentReply::replyDocument(*comment, CommentReply::authorName(*comment));
    m_commentText.clear();
    emit composerChanged();
}

void IssueDetailController::cancelReply()
{
    m_replyingTo.reset();
    m_replyDraft.reset();
    m_commentText.clear();
    emit composerChanged();
}

void IssueDetailController::submit()
{
    run(submitComment());
}

QCoro::Task<void> IssueDetailController::submitComment()
{
    if (m_isSubmittingComment || !m_viewModel)
        co_return;
    const std::optional<ADFDocument> document = commentDocument();
    if (!document || !CommentReply::canSubmit(document))
        co_return;
    QPointer<IssueDetailController> self(this);
    QPointer<IssueDetailViewModel> viewModel = m_viewModel;
    m_isSubmittingComment = true;
    m_commentError.clear();
    emit composerChanged();
    auto post = viewModel->addComment(*document);
    const bool added = co_await post;
    if (!self)
        co_return;
    m_isSubmittingComment = false;
    if (added) {
        m_commentText.clear();
        m_replyingTo.reset();
        m_replyDraft.reset();
    } else {
        // The draft stays so it can be sent again.
        m_commentError = viewModel && viewModel->error() ? *viewModel->error()
                                                          : tr("Failed to add comment. Try again.");
    }
    emit composerChanged();
}
