/*
 * Turns a rich-text JSON tree into plain text by walking it depth first with its own stack of
 * child arrays. Inline nodes append their text straight to the output, while a node of another
 * type starts on a fresh line and has its content array pushed. An exhausted array is popped and
 * its line closed.
 */
#include "model/ADFTextSalvage.h"

#include <QList>

namespace {

QString salvagedString(const JsonObjectView &object, QLatin1String key)
{
    const JsonView value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

bool isInlineNodeType(const QString &type)
{
    return type == QLatin1String("text") || type == QLatin1String("mention") || type == QLatin1String("emoji")
        || type == QLatin1String("inlineCard") || type == QLatin1String("hardBreak");
}

void endSalvagedLine(QString &out)
{
    // Nested blocks that end together add one break, not one each, and nothing is written before
    // the first text.
    if (!out.isEmpty() && !out.endsWith(u'\n'))
        out += u'\n';
}

// The text an inline node stands for.
QString inlineNodeText(const QString &type, const JsonObjectView &node)
{
    const JsonView attrsValue = node.value(QLatin1String("attrs"));
    const JsonObjectView attrs = attrsValue.isObject() ? attrsValue.toObject() : JsonObjectView();
    if (type == QLatin1String("text"))
        return salvagedString(node, QLatin1String("text"));
    if (type == QLatin1String("mention"))
        return salvagedString(attrs, QLatin1String("text"));
    if (type == QLatin1String("emoji")) {
        // The first non-empty candidate wins: the node's own text, then the attrs text, then the
        // short name.
        for (const QString &text : {salvagedString(node, QLatin1String("text")), salvagedString(attrs, QLatin1String("text")),
                                    salvagedString(attrs, QLatin1String("shortName"))}) {
            if (!text.isEmpty())
                return text;
        }
        return {};
    }
    if (type == QLatin1String("inlineCard"))
        return salvagedString(attrs, QLatin1String("url"));
    // Reached by any type not matched above, so callers must first check the type with
    // isInlineNodeType.
    return QStringLiteral("\n"); // hardBreak
}

struct SalvageLevel
{
    JsonArrayView nodes;
    qsizetype next = 0;
};

} // namespace

QString ADFTextSalvage::plainText(const JsonView &value)
{
    if (!value.isObject())
        return {};
    QString out;
    QList<SalvageLevel> levels;
    const JsonView rootContent = value.toObject().value(QLatin1String("content"));
    if (rootContent.isArray())
        levels.append({rootContent.toArray(), 0});
    while (!levels.isEmpty()) {
        SalvageLevel &level = levels.last();
        if (level.next >= level.nodes.size()) {
            levels.removeLast();
            endSalvagedLine(out); // the end of the block that held these nodes
            continue;
        }
        // The index moves on before a child array is pushed, so that after the pop the walk
        // resumes at the next sibling.
        const JsonView nodeValue = level.nodes.at(level.next++);
        if (!nodeValue.isObject())
            continue;
        const JsonObjectView node = nodeValue.toObject();
        const QString type = salvagedString(node, QLatin1String("type"));
        if (isInlineNodeType(type)) {
            out += inlineNodeText(type, node);
            continue;
        }
        endSalvagedLine(out);
        const JsonView content = node.value(QLatin1String("content"));
        if (content.isArray())
            levels.append({content.toArray(), 0}); // `level` is not used after this
    }
    // Two paragraphs "a" and "b" leave "a\nb\n" here, which is trimmed to "a\nb"; trailing hard
    // breaks go too.
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}
