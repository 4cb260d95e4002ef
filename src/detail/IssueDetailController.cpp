#include "detail/IssueDetailController.h"

#include "api/JiraAPIClient.h"
#include "core/ChangeRule.h"
#include "detail/CommentComposer.h"
#include "detail/DetailLogging.h"
#include "detail/IssueDetailFormat.h"
#include "detail/IssueDetailViewModel.h"
#include "detail/IssueFieldValues.h"
#include "detail/LightboxPresenter.h"
#include "detail/SystemFileOpener.h"
#include "services/DetachedTask.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace {

using Field = IssueDetailViewModel::EditingField;

QCoro::Task<void> discardBool(QCoro::Task<bool> task)
{
    co_await task;
}

} // namespace

IssueDetailController::IssueDetailController(QObject *parent)
    : QObject(parent),
      m_urlOpener(&SystemFileOpener::open),
      m_fileOpener(&SystemFileOpener::open),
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
    if (!assignChanged(this, m_viewModel, viewModel, &IssueDetailController::viewModelChanged))
        return;
    load();
    showComposer();
}

void IssueDetailController::setIssueKey(const QString &key)
{
    if (m_issueKey == key)
        return;
    m_issueKey = key;
    showComposer();
    // A question about the previous issue's description is not this one's.
    setShowPlainTextEditConfirmation(false);
    emit issueKeyChanged();
    emit siteUrlChanged(); // the browse address follows the key
    // What failed on the issue left stays with it.
    setBrowserError(QString());
    setOpenError(QString());
    load();
}

void IssueDetailController::load()
{
    if (m_viewModel && !m_issueKey.isEmpty())
        runDetached(m_viewModel->loadIssue(m_issueKey), lcDetailUi);
}

void IssueDetailController::showComposer()
{
    if (m_viewModel)
        m_viewModel->commentThread()->composer()->showIssue(m_issueKey);
}

void IssueDetailController::setSiteUrl(const QString &url)
{
    assignChanged(this, m_siteUrl, url, &IssueDetailController::siteUrlChanged);
}

JiraAPIClient *IssueDetailController::apiClient() const
{
    return m_apiClient.data();
}

void IssueDetailController::setApiClient(JiraAPIClient *client)
{
    assignChanged(this, m_apiClient, client, &IssueDetailController::apiClientChanged);
}

void IssueDetailController::setLightboxPresenter(LightboxPresenter *presenter)
{
    assignChanged(this, m_lightboxes, presenter, &IssueDetailController::lightboxPresenterChanged);
}

void IssueDetailController::setDownloader(Downloader downloader)
{
    m_downloader = std::move(downloader);
}

void IssueDetailController::setUrlOpener(UrlOpener opener)
{
    m_urlOpener = std::move(opener);
}

void IssueDetailController::setFileOpener(FileOpener opener)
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

void IssueDetailController::setShowIssueTypePopover(bool show)
{
    assignChanged(this, m_showIssueTypePopover, show, &IssueDetailController::popoversChanged);
}

void IssueDetailController::setShowPriorityPopover(bool show)
{
    assignChanged(this, m_showPriorityPopover, show, &IssueDetailController::popoversChanged);
}

void IssueDetailController::setShowStatusPopover(bool show)
{
    if (!assignChanged(this, m_showStatusPopover, show, &IssueDetailController::popoversChanged))
        return;
    if (!show && m_viewModel && m_viewModel->fieldEdits()->editingField() == Field::Status)
        cancelEditing();
}

void IssueDetailController::setShowAssigneePopover(bool show)
{
    assignChanged(this, m_showAssigneePopover, show, &IssueDetailController::popoversChanged);
}

void IssueDetailController::setShowDeleteConfirmation(bool show)
{
    assignChanged(this, m_showDeleteConfirmation, show, &IssueDetailController::popoversChanged);
}

void IssueDetailController::setShowArchiveConfirmation(bool show)
{
    assignChanged(this, m_showArchiveConfirmation, show, &IssueDetailController::popoversChanged);
}

void IssueDetailController::setShowPlainTextEditConfirmation(bool show)
{
    assignChanged(this, m_showPlainTextEditConfirmation, show, &IssueDetailController::popoversChanged);
}

void IssueDetailController::setShowCopiedTooltip(bool show)
{
    assignChanged(this, m_showCopiedTooltip, show, &IssueDetailController::showCopiedTooltipChanged);
}

void IssueDetailController::setOpenError(const QString &message)
{
    assignChanged(this, m_openError, message, &IssueDetailController::openErrorChanged);
}

// --- Panel, header and rows ---------------------------------------------------

void IssueDetailController::retry()
{
    if (m_viewModel)
        runDetached(m_viewModel->reload(), lcDetailUi);
}

void IssueDetailController::retryComments()
{
    if (m_viewModel)
        runDetached(m_viewModel->commentThread()->reloadFailedComments(), lcDetailUi);
}

void IssueDetailController::dismissError()
{
    if (m_viewModel)
        m_viewModel->fieldEdits()->setSaveError(std::nullopt);
    setOpenError(QString());
}

bool IssueDetailController::offersEdits() const
{
    return m_viewModel && !m_viewModel->issueGone();
}

void IssueDetailController::beginEditing(IssueFieldEdits::EditingField field)
{
    if (!offersEdits())
        return;
    const std::optional<JiraIssue> &issue = m_viewModel->issue();
    if (field == Field::Description && issue && issue->fields().unreadableDescription
        && m_viewModel->fieldEdits()->editingField() != Field::Description) {
        setShowPlainTextEditConfirmation(true);
        return;
    }
    m_viewModel->startEditing(field);
}

void IssueDetailController::confirmPlainTextEdit()
{
    setShowPlainTextEditConfirmation(false);
    if (m_viewModel)
        m_viewModel->startEditing(IssueDetailViewModel::EditingField::Description);
}

void IssueDetailController::cancelEditing()
{
    if (!m_viewModel)
        return;
    m_viewModel->fieldEdits()->setEditingField(std::nullopt);
    m_viewModel->fieldEdits()->setSaveError(std::nullopt);
}

void IssueDetailController::save(IssueFieldEdits::EditingField field)
{
    // Return in an editor stands for its Save button, which waits while a
    // save runs (the editors are read-only until it ends).
    if (!offersEdits() || m_viewModel->fieldEdits()->isSaving())
        return;
    IssueFieldEdits *edits = m_viewModel->fieldEdits();
    switch (field) {
    case Field::Summary: runDetached(edits->saveSummary(), lcDetailUi); break;
    case Field::Description: runDetached(edits->saveDescription(), lcDetailUi); break;
    case Field::Labels: runDetached(edits->saveLabels(), lcDetailUi); break;
    case Field::FixVersions: runDetached(edits->saveFixVersions(), lcDetailUi); break;
    case Field::StoryPoints: runDetached(edits->saveStoryPoints(), lcDetailUi); break;
    case Field::DueDate: runDetached(edits->saveDueDate(), lcDetailUi); break;
    case Field::Assignee:
    case Field::Priority:
    case Field::IssueType:
    case Field::Status:
        break; // saved by their pickers
    case Field::None:
        break;
    }
}

void IssueDetailController::openIssueTypePicker()
{
    if (!offersEdits())
        return;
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
            runDetached(m_viewModel->fieldEdits()->changeIssueType(type), lcDetailUi);
            return;
        }
    }
}

void IssueDetailController::openPriorityPicker()
{
    if (!offersEdits())
        return;
    m_viewModel->startEditing(Field::Priority);
    setShowPriorityPopover(true);
}

void IssueDetailController::choosePriority(const QString &id)
{
    setShowPriorityPopover(false);
    if (m_viewModel)
        runDetached(m_viewModel->fieldEdits()->saveField(QStringLiteral("priority"),
                                           AnyCodableValue::object({{QStringLiteral("id"), AnyCodableValue(id)}})),
                    lcDetailUi);
}

void IssueDetailController::openStatusPicker()
{
    if (!offersEdits())
        return;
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
        runDetached(m_viewModel->fieldEdits()->changeStatus(*chosen), lcDetailUi);
}

void IssueDetailController::openAssigneePicker()
{
    // Each opening starts with an empty search, whatever was searched on
    // this or another issue before.
    if (!offersEdits())
        return;
    m_viewModel->setUserSearchQuery(QString());
    m_viewModel->startEditing(Field::Assignee);
    setShowAssigneePopover(true);
}

void IssueDetailController::chooseAssignee(const QString &accountId)
{
    setShowAssigneePopover(false);
    if (m_viewModel)
        runDetached(m_viewModel->fieldEdits()->saveField(
                        QStringLiteral("assignee"),
                        AnyCodableValue::object({{QStringLiteral("accountId"), AnyCodableValue(accountId)}})),
                    lcDetailUi);
}

void IssueDetailController::unassign()
{
    setShowAssigneePopover(false);
    if (m_viewModel)
        runDetached(m_viewModel->fieldEdits()->saveField(QStringLiteral("assignee"), AnyCodableValue(nullptr)), lcDetailUi);
}

void IssueDetailController::searchUsers(const QString &query)
{
    if (!m_viewModel)
        return;
    m_viewModel->setUserSearchQuery(query);
    runDetached(m_viewModel->searchUsers(query), lcDetailUi);
}

void IssueDetailController::retryAssignableUsers()
{
    if (m_viewModel && !m_viewModel->isLoadingAssignableUsers())
        runDetached(m_viewModel->loadAssignableUsers(), lcDetailUi);
}

void IssueDetailController::addLabel()
{
    if (!m_viewModel)
        return;
    const QString label = m_viewModel->fieldEdits()->draftLabelInput().trimmed();
    if (label.isEmpty() || m_viewModel->fieldEdits()->draftLabels().contains(label))
        return;
    QStringList labels = m_viewModel->fieldEdits()->draftLabels();
    labels.append(label);
    m_viewModel->fieldEdits()->setDraftLabels(labels);
    m_viewModel->fieldEdits()->setDraftLabelInput(QString());
}

void IssueDetailController::removeLabel(const QString &label)
{
    if (!m_viewModel)
        return;
    QStringList labels = m_viewModel->fieldEdits()->draftLabels();
    labels.removeAll(label);
    m_viewModel->fieldEdits()->setDraftLabels(labels);
}

void IssueDetailController::setVersionSelected(const QString &id, bool selected)
{
    if (!m_viewModel)
        return;
    QStringList ids = m_viewModel->fieldEdits()->selectedVersionIds();
    if (selected && !ids.contains(id))
        ids.append(id);
    else if (!selected)
        ids.removeAll(id);
    m_viewModel->fieldEdits()->setSelectedVersionIds(ids);
}

void IssueDetailController::setDueDate()
{
    if (!m_viewModel)
        return;
    m_viewModel->fieldEdits()->setDraftHasDueDate(true);
    m_viewModel->fieldEdits()->setDraftDueDate(QDate::currentDate());
}

void IssueDetailController::clearDueDate()
{
    if (m_viewModel)
        m_viewModel->fieldEdits()->setDraftHasDueDate(false);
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
        runDetached(openAddress(*url, m_issueKey), lcDetailUi);
}

QCoro::Task<void> IssueDetailController::openAddress(QUrl url, QString issueKey)
{
    const QPointer<IssueDetailController> self(this);
    setBrowserError(QString());
    auto opening = m_urlOpener(url);
    const bool opened = co_await opening;
    if (!self || opened)
        co_return;
    qCWarning(lcDetailUi, "No browser opened %s", qUtf8Printable(url.toString(QUrl::FullyEncoded)));
    if (issueKey != m_issueKey) // the panel has moved on to another issue
        co_return;
    setBrowserError(tr("Could not open %1 in a web browser. Set a default browser on this computer, or copy "
                       "the issue's link and paste it into your browser.")
                        .arg(issueKey));
}

void IssueDetailController::dismissBrowserError()
{
    setBrowserError(QString());
}

void IssueDetailController::setBrowserError(const QString &message)
{
    assignChanged(this, m_browserError, message, &IssueDetailController::browserErrorChanged);
}

void IssueDetailController::confirmDelete()
{
    setShowDeleteConfirmation(false);
    if (m_viewModel)
        runDetached(discardBool(m_viewModel->deleteIssue()), lcDetailUi);
}

void IssueDetailController::confirmArchive()
{
    setShowArchiveConfirmation(false);
    if (m_viewModel)
        runDetached(discardBool(m_viewModel->archiveIssue()), lcDetailUi);
}
