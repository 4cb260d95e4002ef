#pragma once

#include <QtQml/qqmlregistration.h>

#include "detail/DetailComment.h"
#include "model/JiraAttachment.h"
#include "model/JiraComment.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

class ADFMediaContext;
class ADFRenderDocument;
class JiraAPIClient;
Q_MOC_INCLUDE("richtext/ADFMediaContext.h")
Q_MOC_INCLUDE("richtext/ADFRenderDocument.h")

// The comments of the open issue as the panel's comment list draws them:
// per row the comment's plain form, its body as a render document and the
// media context of its pictures (compact tiles, its own media map). Rows
// stay with their comment id: a comment that comes again keeps its document
// and context, so an unchanged body is not rebuilt. The model owns every
// document and context; a row's objects go when the comment leaves.
class CommentListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the panel's documents")

public:
    enum Role {
        CommentIdRole = Qt::UserRole + 1,
        CommentRole,     // DetailComment
        HasBodyRole,     // the comment has a rich-text body
        DocumentRole,    // ADFRenderDocument *
        MediaContextRole // ADFMediaContext *
    };

    explicit CommentListModel(QObject *parent = nullptr);
    ~CommentListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setComments(const QList<JiraComment> &comments);
    // What every row's media context resolves against.
    void setAttachments(const QList<JiraAttachment> &attachments);
    void setApiClient(JiraAPIClient *client);

    ADFRenderDocument *documentAt(int row) const;
    ADFMediaContext *mediaContextAt(int row) const;

signals:
    // A tile of some comment asks to open an attachment of the issue.
    void imageRequested(const QString &attachmentId);
    void videoRequested(const QString &attachmentId);

private:
    struct Row
    {
        JiraComment comment;
        DetailComment plain;
        ADFRenderDocument *document = nullptr;
        ADFMediaContext *media = nullptr;
    };

    Row makeRow(const JiraComment &comment);
    void updateRow(Row &row, const JiraComment &comment);
    void dropRow(Row &row);

    QList<Row> m_rows;
    QList<JiraAttachment> m_attachments;
    QPointer<JiraAPIClient> m_client;
};
