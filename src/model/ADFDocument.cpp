/*
 * Builds documents of paragraphs from text and reads the text of a document's top-level nodes
 * back.
 */
#include "model/ADFDocument.h"

#include <QStringList>

QString ADFDocument::plainText() const
{
    QString out;
    // A flag rather than a test for empty output, so that a first node without text still gets its
    // line break.
    bool first = true;
    for (const ADFNode &node : content) {
        if (!first)
            out += u'\n';
        first = false;
        node.appendPlainText(out);
    }
    return out;
}

ADFDocument ADFDocument::fromPlainText(const QString &text)
{
    ADFDocument document;
    document.version = 1;
    document.type = QStringLiteral("doc");
    document.content = {ADFNode::paragraph({ADFNode::text(text)})};
    return document;
}

ADFDocument ADFDocument::fromTypedText(const QString &text)
{
    ADFDocument document;
    // Empty parts are kept, so an empty text gives one empty paragraph.
    const QStringList lines = text.split(u'\n');
    document.content.reserve(lines.size());
    for (const QString &line : lines)
        document.content.append(line.isEmpty() ? ADFNode::paragraph() : ADFNode::paragraph({ADFNode::text(line)}));
    return document;
}
