#include "detail/CommentReply.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

ADFDocument CommentReply::replyDocument(const JiraComment &comment, const QString &name)
{
    QList<ADFNode> quoted;
    // A body that cannot be shown is quoted by the text found in it.
    const QString text = comment.body ? comment.body->plainText() : comment.unreadableBody.value_or(QString());
    if (comment.body || !text.isEmpty()) {
        quoted.append(ADFNode::text(QCoreApplication::translate("CommentReply", "%1 wrote: ").arg(name), {ADFMark::em()}));
        quoted.append(ADFNode::text(firstGraphemes(text, quoteLength)));
    } else {
        quoted.append(ADFNode::text(QCoreApplication::translate("CommentReply", "%1 wrote: (empty comment)").arg(name), {ADFMark::em()}));
    }
    ADFDocument document;
    document.content = {ADFNode::blockquote({ADFNode::paragraph(quoted)}), ADFNode::paragraph()};
    return document;
}

QString CommentReply::authorName(const JiraComment &comment)
{
    if (comment.author)
        return comment.author->displayName;
    return QCoreApplication::translate("CommentReply", "Someone");
}

QString CommentReply::firstGraphemes(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    while (clusters < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        ++clusters;
    }
    return text.left(finder.position());
}

bool CommentReply::canSubmit(const std::optional<ADFDocument> &document)
{
    return document && !document->plainText().trimmed().isEmpty();
}
