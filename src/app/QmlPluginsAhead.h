#pragma once

#include <QStringList>

// Loads the plugins of the QML modules the first window imports, before
// the GL driver starts loading beside the window's QML. One library loads
// at a time, and the driver's takes about 100 ms: the window's QML, read and
// made meanwhile, would wait for it at its first import of a module with a
// plugin. The QML engine later finds each plugin loaded (Qt keeps one
// library per file) and loads nothing again.
class QmlPluginsAhead
{
public:
    // The modules with plugins that the main window's QML imports, directly
    // or through Qt Quick Controls and its default style.
    static const QStringList &firstWindowModules();

    // Loads the plugins of `modules` found in Qt's QML folder; a module or
    // plugin not found there is left to the QML engine. Returns the plugin
    // files it loaded.
    static QStringList load(const QStringList &modules = firstWindowModules());
};
