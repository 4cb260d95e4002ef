#include "model/ADFDocument.h"

QString ADFDocument::plainText() const
{
    QString out;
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
