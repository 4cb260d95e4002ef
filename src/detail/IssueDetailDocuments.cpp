#include "detail/IssueDetailDocuments.h"

#include "api/JiraAPIClient.h"
#include "core/ChangeRule.h"
#include "detail/CommentListModel.h"
#include "detail/IssueDetailViewModel.h"
#include "detail/LightboxPresenter.h"
#include "richtext/ADFMediaContext.h"
#include "richtext/ADFMediaMap.h"
#include "richtext/ADFRenderDocument.h"

IssueDetailDocuments::IssueDetailDocuments(QObject *parent)
    : QObject(parent),
      m_description(new ADFRenderDocument(this)),
      m_descriptionMedia(new ADFMediaContext(this)),
      m_comments(new CommentListModel(this))
{
    connect(m_descriptionMedia, &ADFMediaContext::imageRequested, this, &IssueDetailDocuments::openImage);
    connect(m_descriptionMedia, &ADFMediaContext::videoRequested, this, &IssueDetailDocuments::openVideo);
    connect(m_comments, &CommentListModel::imageRequested, this, &IssueDetailDocuments::openImage);
    connect(m_comments, &CommentListModel::videoRequested, this, &IssueDetailDocuments::openVideo);
}

IssueDetailDocuments::~IssueDetailDocuments() = default;

void IssueDetailDocuments::setViewModel(IssueDetailViewModel *viewModel)
{
    if (m_viewModel == viewModel)
        return;
    if (m_viewModel) {
        disconnect(m_viewModel, nullptr, this, nullptr);
        disconnect(m_viewModel->commentThread(), nullptr, this, nullptr);
    }
    m_viewModel = viewModel;
    if (viewModel) {
        connect(viewModel, &IssueDetailViewModel::issueChanged, this, &IssueDetailDocuments::readIssue);
        connect(viewModel->commentThread(), &IssueCommentThread::commentsChanged, this,
                &IssueDetailDocuments::readComments);
    }
    readIssue();
    readComments();
    emit viewModelChanged();
}

JiraAPIClient *IssueDetailDocuments::apiClient() const
{
    return m_client.data();
}

void IssueDetailDocuments::setApiClient(JiraAPIClient *client)
{
    if (m_client == client)
        return;
    m_client = client;
    m_descriptionMedia->setApiClient(client);
    m_comments->setApiClient(client);
    emit apiClientChanged();
}

void IssueDetailDocuments::setLightboxPresenter(LightboxPresenter *presenter)
{
    assignChanged(this, m_lightboxes, presenter, &IssueDetailDocuments::lightboxPresenterChanged);
}

void IssueDetailDocuments::readIssue()
{
    const JiraIssue *issue = m_viewModel && m_viewModel->issue() ? &*m_viewModel->issue() : nullptr;
    const QList<JiraAttachment> attachments = m_viewModel ? m_viewModel->attachments() : QList<JiraAttachment>();
    // Attachments first: tiles of a new description resolve against them.
    m_descriptionMedia->setAttachments(attachments);
    const std::optional<ADFDocument> description = issue ? issue->fields().description : std::nullopt;
    m_descriptionMedia->setMediaIdToAttachmentId(ADFMediaMap::descriptionMediaMap(
        description, issue ? issue->renderedDescription() : std::nullopt, attachments));
    m_comments->setAttachments(attachments);
    m_description->setDocument(description);
}

void IssueDetailDocuments::readComments()
{
    m_comments->setComments(m_viewModel ? m_viewModel->commentThread()->comments() : QList<JiraComment>());
}

std::optional<JiraAttachment> IssueDetailDocuments::attachment(const QString &id) const
{
    return m_descriptionMedia->attachment(id);
}

void IssueDetailDocuments::openImage(const QString &attachmentId)
{
    if (const std::optional<JiraAttachment> found = attachment(attachmentId); found && m_lightboxes)
        m_lightboxes->presentImage(*found);
}

void IssueDetailDocuments::openVideo(const QString &attachmentId)
{
    if (const std::optional<JiraAttachment> found = attachment(attachmentId); found && m_lightboxes)
        m_lightboxes->presentVideo(*found);
}
