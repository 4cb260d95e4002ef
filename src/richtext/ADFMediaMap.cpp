#include "richtext/ADFMediaMap.h"

#include <QRegularExpression>

namespace ADFMediaMap {

namespace {

void collect(const ADFNode &node, QList<QString> &ids)
{
    // Decoded documents nest at most ADFNode::maxDepth() levels.
    using K = ADFNode::Kind;
    switch (node.kind()) {
    case K::Media:
        ids.append(node.id().value_or(QString()));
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
            collect(child, ids);
    }
}

} // namespace

QList<QString> collectMediaIds(const std::optional<ADFDocument> &document)
{
    QList<QString> ids;
    if (!document)
        return ids;
    for (const ADFNode &node : document->content)
        collect(node, ids);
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

} // namespace ADFMediaMap
