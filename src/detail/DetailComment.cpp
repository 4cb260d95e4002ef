#include "detail/DetailComment.h"

#include "model/JiraComment.h"

DetailComment DetailComment::from(const JiraComment &comment)
{
    DetailComment out;
    out.id = comment.id;
    if (comment.author) {
        out.hasAuthor = true;
        out.author = UserValue::from(*comment.author);
    }
    out.created = comment.created.value_or(QString());
    if (comment.body) {
        out.text = comment.body->plainText();
    } else if (comment.bodyPlain) {
        out.text = *comment.bodyPlain;
    } else if (comment.unreadableBody) {
        out.bodyUnreadable = true;
        out.text = *comment.unreadableBody;
    }
    return out;
}
