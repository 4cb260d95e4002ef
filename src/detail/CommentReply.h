#pragma once

#include "model/ADFDocument.h"
#include "model/JiraComment.h"

#include <QString>

#include <optional>

// The reply draft that answering a comment puts into the composer, and the
// composer's emptiness test.
class CommentReply
{
public:
    static constexpr qsizetype quoteLength = 200; // user-perceived characters

    // A blockquote of one paragraph ("<name> wrote: " emphasised, then the
    // first 200 grapheme clusters of the comment's plain text) and an empty
    // paragraph; a body that cannot be read is quoted by the text found in
    // it; "<name> wrote: (empty comment)" when the comment has no document
    // body and no such text.
    static ADFDocument replyDocument(const JiraComment &comment, const QString &name);
    // The name a reply quotes: the author's display name, or "Someone".
    static QString authorName(const JiraComment &comment);
    // At most `count` grapheme clusters of `text`.
    static QString firstGraphemes(const QString &text, qsizetype count);
    // True when the document's plain text, trimmed, is not empty.
    static bool canSubmit(const std::optional<ADFDocument> &document);
};
