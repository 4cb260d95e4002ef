#pragma once

// The page inside a rich-text editor view, as tests read it: a script's
// value in the page, and whether the page's text has the keyboard.

#include <QJSEngine>
#include <QJSValue>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

// What `script` gives, as text, in the page of the editor view `editor`.
inline QString pageValue(QQuickItem *editor, const QString &script)
{
    auto *page = editor ? editor->property("page").value<QQuickItem *>() : nullptr;
    QQmlEngine *engine = page ? qmlEngine(page) : nullptr;
    if (!engine)
        return QStringLiteral("<no page>");
    QObject holder;
    holder.setObjectName(QStringLiteral("<pending>"));
    QQmlEngine::setObjectOwnership(&holder, QQmlEngine::CppOwnership);
    QJSValue make = engine->evaluate(
        QStringLiteral("(function (holder) { return function (result) { holder.objectName = String(result); }; })"));
    const QJSValue callback = make.call({engine->newQObject(&holder)});
    QMetaObject::invokeMethod(page, "runJavaScript", Q_ARG(QString, script), Q_ARG(QJSValue, callback));
    if (!QTest::qWaitFor([&] { return holder.objectName() != QLatin1String("<pending>"); }, 10000))
        return QStringLiteral("<no answer>");
    return holder.objectName();
}

// Whether the page of the editor view `editor` has the keyboard: the
// window's keyboard is in the view (pointers only: the web view's own items
// are not looked into) and the page's editable text is its focused element.
inline bool pageHasTheKeyboard(QQuickItem *editor)
{
    QQuickItem *active = editor && editor->window() ? editor->window()->activeFocusItem() : nullptr;
    if (!active || (active != editor && !editor->isAncestorOf(active)))
        return false;
    return pageValue(editor, QStringLiteral("!!document.activeElement && !!document.activeElement.closest('.ProseMirror')"))
        == QLatin1String("true");
}
