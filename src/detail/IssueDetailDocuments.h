#pragma once

#include <QtQml/qqmlregistration.h>

#include "model/JiraAttachment.h"

#include <QObject>
#include <QPointer>

#include <optional>

class ADFMediaContext;
class ADFRenderDocument;
class CommentListModel;
class IssueDetailViewModel;
class JiraAPIClient;
Q_MOC_INCLUDE("api/JiraAPIClient.h")
class LightboxPresenter;
Q_MOC_INCLUDE("richtext/ADFMediaContext.h")
Q_MOC_INCLUDE("richtext/ADFRenderDocument.h")
Q_MOC_INCLUDE("detail/CommentListModel.h")
Q_MOC_INCLUDE("detail/IssueDetailViewModel.h")
Q_MOC_INCLUDE("detail/LightboxPresenter.h")

// The rich text of the open issue as the panel draws it: the description
// with its media context (full-size tiles) and the comments, each with its
// own document and context. Follows the view model; documents that did not
// change are kept as they are. A picture or video tile opens the panel's
// lightboxes.
class IssueDetailDocuments : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(IssueDetailViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(JiraAPIClient *apiClient READ apiClient WRITE setApiClient NOTIFY apiClientChanged)
    Q_PROPERTY(LightboxPresenter *lightboxPresenter READ lightboxPresenter WRITE setLightboxPresenter NOTIFY lightboxPresenterChanged)
    Q_PROPERTY(ADFRenderDocument *description READ description CONSTANT)
    Q_PROPERTY(ADFMediaContext *descriptionMedia READ descriptionMedia CONSTANT)
    Q_PROPERTY(CommentListModel *comments READ comments CONSTANT)

public:
    explicit IssueDetailDocuments(QObject *parent = nullptr);
    ~IssueDetailDocuments() override;

    IssueDetailViewModel *viewModel() const { return m_viewModel; }
    void setViewModel(IssueDetailViewModel *viewModel);
    JiraAPIClient *apiClient() const;
    void setApiClient(JiraAPIClient *client);
    LightboxPresenter *lightboxPresenter() const { return m_lightboxes; }
    void setLightboxPresenter(LightboxPresenter *presenter);

    ADFRenderDocument *description() const { return m_description; }
    ADFMediaContext *descriptionMedia() const { return m_descriptionMedia; }
    CommentListModel *comments() const { return m_comments; }

signals:
    void viewModelChanged();
    void apiClientChanged();
    void lightboxPresenterChanged();

private:
    void readIssue();
    void readComments();
    std::optional<JiraAttachment> attachment(const QString &id) const;
    void openImage(const QString &attachmentId);
    void openVideo(const QString &attachmentId);

    QPointer<IssueDetailViewModel> m_viewModel;
    QPointer<JiraAPIClient> m_client;
    QPointer<LightboxPresenter> m_lightboxes;
    ADFRenderDocument *m_description;
    ADFMediaContext *m_descriptionMedia;
    CommentListModel *m_comments;
};
