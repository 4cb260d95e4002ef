#pragma once

#include "model/ADFNode.h"
#include "model/JsonCodec.h"

#include <QList>
#include <QString>

// A rich-text document in Atlassian Document Format: the body of comments,
// issue descriptions and worklog comments, and what the editor page edits.
//
// A record (see JsonCodec.h): "version", "type" and "content" are required;
// any document type is kept ("doc" for documents built here). A failure
// anywhere in the tree fails the whole document with DecodingError.
struct ADFDocument
{
    qint64 version = 1;
    QString type = QStringLiteral("doc");
    QList<ADFNode> content;

    // The plain text of each top-level node, joined with "\n".
    QString plainText() const;

    // A document of one paragraph holding `text` unchanged in one text node.
    static ADFDocument fromPlainText(const QString &text);
    // A document of typed text: one paragraph per line (an empty line an empty
    // paragraph), so that plainText() gives the text back exactly.
    static ADFDocument fromTypedText(const QString &text);

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("version", &ADFDocument::version),
            jsonField("type", &ADFDocument::type),
            jsonField("content", &ADFDocument::content),
        };
    }
    friend bool operator==(const ADFDocument &a, const ADFDocument &b) { return jsonEquals(a, b); }
    friend bool operator!=(const ADFDocument &a, const ADFDocument &b) { return !jsonEquals(a, b); }
};
