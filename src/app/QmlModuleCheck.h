#pragma once

#include <QStringList>

class QQmlEngine;

// The QML modules the app imports, itself or through Qt's own views (the
// non-native file dialog needs Qt.labs.folderlistmodel). A module that is
// not installed fails only when a view first imports it, and Qt's file
// dialog then crashes: the app looks for each of them once at start. It
// looks for their files (the qmldir and the plugins it names) and loads
// none: loading them all would hold the start for the web engine.
class QmlModuleCheck
{
public:
    static const QStringList &requiredModules();

    // The modules of `modules` that are not installed where `engine` looks
    // for them (each logged with what is missing).
    static QStringList missingModules(QQmlEngine &engine, const QStringList &modules = requiredModules());

    // The folder of `module` ("QtQuick.Controls") under an import path.
    static QString moduleFolder(const QString &importPath, const QString &module);

    // The plugin files that the qmldir of `module` in Qt's QML folder names,
    // its optional plugins with them (none when it can't be read).
    static QStringList pluginFiles(const QString &module);

    // One sentence for the user naming what is missing and what to do.
    static QString problemText(const QStringList &missing);
};
