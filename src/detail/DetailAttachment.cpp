#include "detail/DetailAttachment.h"

#include "model/JiraAttachment.h"

DetailAttachment DetailAttachment::from(const JiraAttachment &attachment)
{
    DetailAttachment out;
    out.id = attachment.id;
    out.filename = attachment.filename;
    out.mimeType = attachment.mimeType.value_or(QString());
    out.size = attachment.size.value_or(-1);
    out.content = attachment.content.value_or(QString());
    out.thumbnail = attachment.thumbnail.value_or(QString());
    out.created = attachment.created.value_or(QString());
    return out;
}
