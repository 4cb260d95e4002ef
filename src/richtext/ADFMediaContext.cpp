#include "richtext/ADFMediaContext.h"

#include "api/JiraAPIClient.h"
#include "core/ChangeRule.h"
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
    assignChanged(this, m_attachments, attachments, &ADFMediaContext::contentChanged);
}

void ADFMediaContext::setApiClient(JiraAPIClient *client)
{
    assignChanged(this, m_client, client, &ADFMediaContext::contentChanged);
}

void ADFMediaContext::setMediaIdToAttachmentId(QHash<QString, QString> map)
{
    assignChanged(this, m_mediaMap, map, &ADFMediaContext::contentChanged);
}

void ADFMediaContext::setCompactMedia(bool compact)
{
    assignChanged(this, m_compact, compact, &ADFMediaContext::compactMediaChanged);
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
