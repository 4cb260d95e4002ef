#pragma once

#include "model/ADFDocument.h"
#include "model/JiraAttachment.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Which attachment each media node of a comment stands for. Comment
// documents name their pictures by media ids that are not attachment ids;
// the server-rendered HTML of the same comment shows them as <img> tags with
// attachment addresses, in the same order.
namespace ADFMediaMap {

// The ids of the document's media nodes in document order (depth first).
QList<QString> collectMediaIds(const std::optional<ADFDocument> &document);

// The attachment ids of the rendered HTML's image tags, in order: the first
// "/attachment/content/<n>" or "/attachment/thumbnail/<n>" of each tag; tags
// without one are skipped.
QList<QString> attachmentIdsFromRenderedBody(const std::optional<QString> &renderedBody);

// Media ids paired with attachment ids by position, up to the shorter list;
// a media id met again takes its later pairing.
QHash<QString, QString> mediaAttachmentMap(const std::optional<ADFDocument> &document,
                                           const std::optional<QString> &renderedBody);

// The media map of an issue description. Descriptions name their pictures
// by media ids too; with the server-rendered HTML of the description, media
// ids are paired with its image addresses as for a comment. Without it, a
// media node whose alt text is the file name of exactly one attachment
// stands for that attachment; an alt text that names none or several maps
// nothing.
QHash<QString, QString> descriptionMediaMap(const std::optional<ADFDocument> &document,
                                            const std::optional<QString> &renderedDescription,
                                            const QList<JiraAttachment> &attachments);

} // namespace ADFMediaMap
