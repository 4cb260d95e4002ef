#pragma once

#include "model/ADFDocument.h"
#include "model/JiraAttachment.h"
#include "model/JiraComment.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "api/JiraAPIClient.h"

// What the media nodes of a rendered document need: the issue's
// attachments, the API client that downloads thumbnails, the map from media
// id to attachment id (comments) and whether image tiles are compact.
// Owned by the view model that shows the document; tiles read it and ask it
// to open attachments, which the owner answers (lightboxes, files).
class ADFMediaContext : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a view model")
    Q_PROPERTY(bool compactMedia READ compactMedia WRITE setCompactMedia NOTIFY compactMediaChanged)

public:
    explicit ADFMediaContext(QObject *parent = nullptr);

    // For one comment: its media map computed once, from its body and
    // rendered body.
    static ADFMediaContext *forComment(const JiraComment &comment, QList<JiraAttachment> attachments,
                                       JiraAPIClient *client, bool compact, QObject *parent);

    const QList<JiraAttachment> &attachments() const { return m_attachments; }
    void setAttachments(QList<JiraAttachment> attachments);
    JiraAPIClient *apiClient() const { return m_client; }
    void setApiClient(JiraAPIClient *client);
    const QHash<QString, QString> &mediaIdToAttachmentId() const { return m_mediaMap; }
    void setMediaIdToAttachmentId(QHash<QString, QString> map);
    bool compactMedia() const { return m_compact; }
    void setCompactMedia(bool compact);

    // The attachment a media node stands for: the one whose id is the media
    // id, else the one the media map names.
    std::optional<JiraAttachment> resolveAttachment(const QString &mediaId) const;
    std::optional<JiraAttachment> attachment(const QString &attachmentId) const;

    // Called by tiles; the owner connects the signals below.
    Q_INVOKABLE void openImage(const QString &attachmentId);
    Q_INVOKABLE void openVideo(const QString &attachmentId);

signals:
    // Attachments, client or media map changed: tiles resolve again.
    void contentChanged();
    void compactMediaChanged();
    void imageRequested(const QString &attachmentId);
    void videoRequested(const QString &attachmentId);

private:
    QList<JiraAttachment> m_attachments;
    QPointer<JiraAPIClient> m_client;
    QHash<QString, QString> m_mediaMap;
    bool m_compact = false;
};
