#include "richtext/ADFMediaMap.h"

#include <QRegularExpression>

namespace ADFMediaMap {

namespace {

void collect(const ADFNode &node, QList<const ADFNode *> &media)
{
    // Decoded documents nest at most ADFNode::maxDepth() levels.
    using K = ADFNode::Kind;
    switch (node.kind()) {
    case K::Media:
        media.append(&node);
        return;
    case K::Text:
    case K::Emoji:
    case K::Mention:
    case K::InlineCard:
    case K::Rule:
    case K::HardBreak:
        return;
    default:
        for (const ADFNode &child : node.content())
            collect(child, media);
    }
}

QList<const ADFNode *> collectMediaNodes(const std::optional<ADFDocument> &document)
{
    QList<const ADFNode *> media;
    if (!document)
        return media;
    for (const ADFNode &node : document->content)
        collect(node, media);
    return media;
}

} // namespace

QList<QString> collectMediaIds(const std::optional<ADFDocument> &document)
{
    QList<QString> ids;
    for (const ADFNode *node : collectMediaNodes(document))
        ids.append(node->id().value_or(QString()));
    return ids;
}

QList<QString> attachmentIdsFromRenderedBody(const std::optional<QString> &renderedBody)
{
    QList<QString> ids;
    if (!renderedBody || renderedBody->isEmpty())
        return ids;
    static const QRegularExpression imageTag(QStringLiteral(R"(<img\b[^>]*>)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attachmentAddress(QStringLiteral(R"(/attachment/(?:content|thumbnail)/([0-9]+))"));
    QRegularExpressionMatchIterator tags = imageTag.globalMatch(*renderedBody);
    while (tags.hasNext()) {
        const QRegularExpressionMatch tag = tags.next();
        const QRegularExpressionMatch address = attachmentAddress.match(tag.capturedView());
        if (address.hasMatch())
            ids.append(address.captured(1));
    }
    return ids;
}

QHash<QString, QString> mediaAttachmentMap(const std::optional<ADFDocument> &document,
                                           const std::optional<QString> &renderedBody)
{
    QHash<QString, QString> map;
    const QList<QString> mediaIds = collectMediaIds(document);
    const QList<QString> attachmentIds = attachmentIdsFromRenderedBody(renderedBody);
    const qsizetype pairs = std::min(mediaIds.size(), attachmentIds.size());
    for (qsizetype i = 0; i < pairs; ++i)
        map.insert(mediaIds.at(i), attachmentIds.at(i));
    return map;
}

QHash<QString, QString> descriptionMediaMap(const std::optional<ADFDocument> &document,
                                            const std::optional<QString> &renderedDescription,
                                            const QList<JiraAttachment> &attachments)
{
    if (renderedDescription && !renderedDescription->isEmpty())
        return mediaAttachmentMap(document, renderedDescription);
    QHash<QString, QString> map;
    for (const ADFNode *node : collectMediaNodes(document)) {
        const QJsonValue alt = node->untypedAttrs().value(QLatin1String("alt"));
        if (!alt.isString() || alt.toString().isEmpty())
            continue;
        const QString name = alt.toString();
        const JiraAttachment *named = nullptr;
        qsizetype count = 0;
        for (const JiraAttachment &attachment : attachments) {
            if (attachment.filename == name) {
                named = &attachment;
                ++count;
            }
        }
        if (count == 1)
            map.insert(node->id().value_or(QString()), named->id);
    }
    return map;
}

} // namespace ADFMediaMap
