#include "model/ADFTextSalvage.h"

#include <QList>

namespace {

QString stringMember(const JsonObjectView &object, QLatin1String key)
{
    const JsonView value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

bool isInline(const QString &type)
{
    return type == QLatin1String("text") || type == QLatin1String("mention") || type == QLatin1String("emoji")
        || type == QLatin1String("inlineCard") || type == QLatin1String("hardBreak");
}

void endLine(QString &out)
{
    if (!out.isEmpty() && !out.endsWith(u'\n'))
        out += u'\n';
}

// The text an inline node stands for.
QString inlineText(const QString &type, const JsonObjectView &node)
{
    const JsonView attrsValue = node.value(QLatin1String("attrs"));
    const JsonObjectView attrs = attrsValue.isObject() ? attrsValue.toObject() : JsonObjectView();
    if (type == QLatin1String("text"))
        return stringMember(node, QLatin1String("text"));
    if (type == QLatin1String("mention"))
        return stringMember(attrs, QLatin1String("text"));
    if (type == QLatin1String("emoji")) {
        for (const QString &text : {stringMember(node, QLatin1String("text")), stringMember(attrs, QLatin1String("text")),
                                    stringMember(attrs, QLatin1String("shortName"))}) {
            if (!text.isEmpty())
                return text;
        }
        return {};
    }
    if (type == QLatin1String("inlineCard"))
        return stringMember(attrs, QLatin1String("url"));
    return QStringLiteral("\n"); // hardBreak
}

struct Level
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
    QList<Level> levels;
    const JsonView rootContent = value.toObject().value(QLatin1String("content"));
    if (rootContent.isArray())
        levels.append({rootContent.toArray(), 0});
    while (!levels.isEmpty()) {
        Level &level = levels.last();
        if (level.next >= level.nodes.size()) {
            levels.removeLast();
            endLine(out); // the end of the block that held these nodes
            continue;
        }
        const JsonView nodeValue = level.nodes.at(level.next++);
        if (!nodeValue.isObject())
            continue;
        const JsonObjectView node = nodeValue.toObject();
        const QString type = stringMember(node, QLatin1String("type"));
        if (isInline(type)) {
            out += inlineText(type, node);
            continue;
        }
        endLine(out);
        const JsonView content = node.value(QLatin1String("content"));
        if (content.isArray())
            levels.append({content.toArray(), 0}); // `level` is not used after this
    }
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}
