#pragma once

#include <QStringList>

class QQmlEngine;

// The QML modules the app imports, itself or through Qt's own views (the
// non-native file dialog needs Qt.labs.folderlistmodel). A module that is
// not installed fails only when a view first imports it, and Qt's file
// dialog then crashes: the app asks for each of them once at start.
class QmlModuleCheck
{
public:
    static const QStringList &requiredModules();

    // The modules of `modules` that `engine` can't import (each logged with
    // the engine's reason).
    static QStringList missingModules(QQmlEngine &engine, const QStringList &modules = requiredModules());

    // One sentence for the user naming what is missing and what to do.
    static QString problemText(const QStringList &missing);
};
