#pragma once

#include "model/ADFDocument.h"
#include "model/JsonCodec.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QString>
#include <QTextDocument>
#include <QtTest>

// Shared helpers of the renderer tests: fixture documents and the items a
// rendered document is made of.
namespace RichTextTest {

inline ADFDocument fixture(const QString &name)
{
    QFile file(QStringLiteral(TAVOLIN_TEST_DATA_DIR "/richtext/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return decodeJson<ADFDocument>(file.readAll());
}

// Every item below `root`, depth first, in child order.
inline void collect(QQuickItem *root, QList<QQuickItem *> &out)
{
    for (QQuickItem *child : root->childItems()) {
        out.append(child);
        collect(child, out);
    }
}

inline QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &objectName, bool visibleOnly = true)
{
    QList<QQuickItem *> all;
    collect(root, all);
    QList<QQuickItem *> named;
    for (QQuickItem *item : all) {
        if (item->objectName() == objectName && (!visibleOnly || item->isVisible()))
            named.append(item);
    }
    return named;
}

inline QTextDocument *documentOf(QQuickItem *textEdit)
{
    auto *quickDocument = textEdit->property("textDocument").value<QQuickTextDocument *>();
    return quickDocument ? quickDocument->textDocument() : nullptr;
}

// The text a viewer sees, in order: labels, text runs and captions.
inline QStringList visibleTexts(QQuickItem *root)
{
    QList<QQuickItem *> all;
    collect(root, all);
    QStringList texts;
    for (QQuickItem *item : all) {
        if (!item->isVisible())
            continue;
        if (item->objectName() == QLatin1String("adfText")) {
            texts.append(documentOf(item)->toPlainText());
        } else if (item->inherits("QQuickText")) {
            texts.append(item->property("text").toString());
        }
    }
    return texts;
}

} // namespace RichTextTest
