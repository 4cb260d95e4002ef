#include "richtext/ADFMediaContext.h"

#include "api/JiraAPIClient.h"
#include "richtext/ADFMediaMap.h"

ADFMediaContext::ADFMediaContext(QObject *parent) : QObject(parent) {}

ADFMediaContext *ADFMediaContext::forComment(const JiraComment &comment, QList<JiraAttachment> attachments,
                                             JiraAPIClient *client, bool compact, QObject *parent)
{
    auto *context = new ADFMediaContext(parent);
    context->m_attachments = std::move(attachments);
    context->m_client = client;
    context->m_mediaMap = ADFMediaMap::mediaAttachmentMap(comment.body, comment.renderedBody);
    context->m_compact = compact;
    return context;
}

void ADFMediaContext::setAttachments(QList<JiraAttachment> attachments)
{
    if (m_attachments == attachments)
        return;
    m_attachments = std::move(attachments);
    emit contentChanged();
}

void ADFMediaContext::setApiClient(JiraAPIClient *client)
{
    if (m_client == client)
        return;
    m_client = client;
    emit contentChanged();
}

void ADFMediaContext::setMediaIdToAttachmentId(QHash<QString, QString> map)
{
    if (m_mediaMap == map)
        return;
    m_mediaMap = std::move(map);
    emit contentChanged();
}

void ADFMediaContext::setCompactMedia(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    emit compactMediaChanged();
}

std::optional<JiraAttachment> ADFMediaContext::attachment(const QString &attachmentId) const
{
    for (const JiraAttachment &candidate : m_attachments) {
        if (candidate.id == attachmentId)
            return candidate;
    }
    return std::nullopt;
}

std::optional<JiraAttachment> ADFMediaContext::resolveAttachment(const QString &mediaId) const
{
    if (std::optional<JiraAttachment> direct = attachment(mediaId))
        return direct;
    const auto mapped = m_mediaMap.constFind(mediaId);
    if (mapped != m_mediaMap.constEnd())
        return attachment(*mapped);
    return std::nullopt;
}

void ADFMediaContext::openImage(const QString &attachmentId)
{
    emit imageRequested(attachmentId);
}

void ADFMediaContext::openVideo(const QString &attachmentId)
{
    emit videoRequested(attachmentId);
}
