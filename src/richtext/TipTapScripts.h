#pragma once

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The scripts the host runs in the editor page. Everything inserted into a
// script is JSON text made by Qt's serialiser or a decimal integer.
namespace TipTapScripts {

// The page's document as ADF JSON text, or "null" when there is none.
QString getADF();
// Replaces the page's document with `documentJson` (compact ADF JSON, or
// "null" for none) and scrolls the editor back to the top.
QString setADF(const QString &documentJson);
QString setEditable(bool editable);
QString commitMention(int index);
// Focuses the page's editable text with the caret at its end (an editor
// page that is read-only is left alone).
QString focusAtEnd();
// The colours the page draws with: `colors` maps each role to its CSS
// colour text (see cssColor). The plain page used when the bundled one is
// missing ignores them.
QString setColors(const QJsonObject &colors);
// A colour as the page reads it: "#rrggbb", or "rgba(r, g, b, a)" when it
// is not opaque.
QString cssColor(const QColor &color);
// The grey text the page shows while its document is empty.
QString setPlaceholder(const QString &text);
// Empties the page for its next editor: no document, no mention under way,
// no selection, not editable.
QString reset();
// Asks the page to post {type: 'shown', payload: {token}} once the document
// it holds now has been drawn.
QString reportShown(int token);
// The results of the user search for `query`: the page drops results whose
// query is no longer the one being typed.
QString provideMentionResults(const QJsonArray &results, const QString &query);

// Posts {type: 'submit'} on Ctrl+Return (or Cmd+Return), injected at
// document end in the main frame.
QString keyScript();

// Wraps `script` so that a thrown exception comes back as the object
// {"__scriptError": message} instead of being lost.
QString catchingErrors(const QString &script);
// The error message of a result produced by catchingErrors(), or a null
// string when the script did not throw.
QString scriptError(const QVariant &result);

// Where the bundled page and its message shim live in the resources.
QString pageResource();      // ":/editor/index.html"
QString bridgeShimResource(); // ":/editor/bridge.js"

} // namespace TipTapScripts
