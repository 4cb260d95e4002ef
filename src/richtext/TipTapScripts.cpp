#include "richtext/TipTapScripts.h"

#include <QJsonDocument>
#include <QVariant>
#include <QVariantMap>

namespace TipTapScripts {

namespace {

QString jsonString(const QString &text)
{
    // A one-element array serialises the string with JSON's escaping; the
    // brackets come off.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

const QLatin1String kErrorKey("__scriptError");

} // namespace

QString getADF()
{
    return QStringLiteral("JSON.stringify(window.editorAPI.getADF())");
}

QString setADF(const QString &documentJson)
{
    return QStringLiteral("window.editorAPI.setADF(") + documentJson
        + QStringLiteral(");\nvar __c = document.getElementById('editor-container'); if (__c) __c.scrollTop = 0;");
}

QString setEditable(bool editable)
{
    return QStringLiteral("window.editorAPI.setEditable(%1)").arg(editable ? QStringLiteral("true") : QStringLiteral("false"));
}

QString commitMention(int index)
{
    return QStringLiteral("window.editorAPI.commitMention(%1)").arg(index);
}

QString focusAtEnd()
{
    return QStringLiteral("(function () {"
                          " if (window.editorAPI && window.editorAPI.setPlaceholder) return window.editorAPI.focus('end');"
                          " var editable = document.querySelector('[contenteditable=\"true\"]');"
                          " if (!editable) return false;"
                          " editable.focus();"
                          " var selection = window.getSelection();"
                          " selection.selectAllChildren(editable);"
                          " selection.collapseToEnd();"
                          " return true; })()");
}

QString setPlaceholder(const QString &text)
{
    // The plain page shown when the bundled one is missing has its
    // placeholder built in.
    return QStringLiteral("window.editorAPI.setPlaceholder && window.editorAPI.setPlaceholder(") + jsonString(text)
        + QStringLiteral(")");
}

QString setColors(const QJsonObject &colors)
{
    return QStringLiteral("window.editorAPI.setColors && window.editorAPI.setColors(")
        + QString::fromUtf8(QJsonDocument(colors).toJson(QJsonDocument::Compact)) + QStringLiteral(")");
}

QString cssColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    if (rgb.alpha() == 255)
        return rgb.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(rgb.red())
        .arg(rgb.green())
        .arg(rgb.blue())
        .arg(QString::number(rgb.alphaF(), 'f', 3));
}

QString reset()
{
    return QStringLiteral("window.editorAPI.reset()");
}

QString reportShown(int token)
{
    return QStringLiteral("window.editorAPI.reportShown(%1)").arg(token);
}

QString provideMentionResults(const QJsonArray &results, const QString &query)
{
    return QStringLiteral("window.editorAPI.provideMentionResults(")
        + QString::fromUtf8(QJsonDocument(results).toJson(QJsonDocument::Compact)) + QStringLiteral(", ")
        + jsonString(query) + QStringLiteral(")");
}

QString keyScript()
{
    return QStringLiteral(
        "document.addEventListener('keydown', function(e) {\n"
        "  if ((e.metaKey || e.ctrlKey) && (e.key === 'Enter' || e.keyCode === 13)) {\n"
        "    e.preventDefault();\n"
        "    window.webkit?.messageHandlers?.editorBridge?.postMessage({ type: 'submit' });\n"
        "  }\n"
        "}, true);");
}

QString catchingErrors(const QString &script)
{
    // A try statement's completion value is its block's, so the script's
    // result still comes back when nothing is thrown.
    return QStringLiteral("try {\n") + script
        + QStringLiteral("\n} catch (__e) { ({ \"__scriptError\": String(__e && __e.message || __e) }); }");
}

QString scriptError(const QVariant &result)
{
    if (result.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = result.toMap();
    if (!map.contains(kErrorKey))
        return {};
    const QString message = map.value(kErrorKey).toString();
    return message.isEmpty() ? QStringLiteral("script error") : message;
}

QString pageResource()
{
    return QStringLiteral(":/editor/index.html");
}

QString bridgeShimResource()
{
    return QStringLiteral(":/editor/bridge.js");
}

} // namespace TipTapScripts
