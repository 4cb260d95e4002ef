#include "app/QmlModuleCheck.h"

#include "app/AppLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QQmlEngine>

#include <optional>

namespace {

// The plugin files the qmldir in `folder` names; nothing when it can't be
// read.
std::optional<QStringList> readPluginFiles(const QString &folder, bool withOptional)
{
    QFile qmldir(folder + QLatin1String("/qmldir"));
    if (!qmldir.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList files;
    while (!qmldir.atEnd()) {
        QStringList words = QString::fromUtf8(qmldir.readLine()).simplified().split(QLatin1Char(' '));
        // "[optional] plugin <name> [<path>]"; an optional plugin may be
        // built in.
        if (withOptional && words.value(0) == QLatin1String("optional"))
            words.removeFirst();
        if (words.value(0) != QLatin1String("plugin") || words.size() < 2)
            continue;
        const QString path = words.size() > 2 ? QDir(folder).filePath(words.at(2)) : folder;
        files.append(QDir(path).filePath(QStringLiteral("lib%1.so").arg(words.at(1))));
    }
    return files;
}

// Why the module in `folder` (which holds its qmldir) can't load: a plugin
// it needs is not there. Empty when nothing is missing.
QString missingPlugin(const QString &folder)
{
    const std::optional<QStringList> files = readPluginFiles(folder, false);
    if (!files)
        return QStringLiteral("its qmldir can't be read");
    for (const QString &file : *files)
        if (!QFileInfo::exists(file))
            return QStringLiteral("its plugin %1 is not installed").arg(file);
    return {};
}

} // namespace

QString QmlModuleCheck::moduleFolder(const QString &importPath, const QString &module)
{
    return importPath + QLatin1Char('/') + QString(module).replace(QLatin1Char('.'), QLatin1Char('/'));
}

QStringList QmlModuleCheck::pluginFiles(const QString &module)
{
    return readPluginFiles(moduleFolder(QLibraryInfo::path(QLibraryInfo::QmlImportsPath), module), true)
        .value_or(QStringList());
}

const QStringList &QmlModuleCheck::requiredModules()
{
    static const QStringList modules{
        QStringLiteral("QtQml"),
        QStringLiteral("QtQuick"),
        QStringLiteral("QtQuick.Window"),
        QStringLiteral("QtQuick.Layouts"),
        QStringLiteral("QtQuick.Controls"),
        QStringLiteral("QtQuick.Dialogs"),
        QStringLiteral("Qt.labs.folderlistmodel"),
        QStringLiteral("QtMultimedia"),
        QStringLiteral("QtWebEngine"),
        QStringLiteral("QtWebChannel"),
    };
    return modules;
}

QStringList QmlModuleCheck::missingModules(QQmlEngine &engine, const QStringList &modules)
{
    QStringList missing;
    const QStringList importPaths = engine.importPathList();
    for (const QString &module : modules) {
        QString reason = QStringLiteral("no qmldir in the import paths %1").arg(importPaths.join(QLatin1String(", ")));
        for (const QString &importPath : importPaths) {
            // Qt's modules are installed as files; a qmldir in the resources
            // (Qt's libraries bring some) names plugins found elsewhere.
            if (importPath.startsWith(QLatin1Char(':')) || importPath.startsWith(QLatin1String("qrc:")))
                continue;
            const QString folder = moduleFolder(importPath, module);
            if (QFileInfo::exists(folder + QLatin1String("/qmldir"))) {
                reason = missingPlugin(folder);
                break;
            }
        }
        if (!reason.isEmpty()) {
            qCCritical(lcUi, "The QML module %s can't be loaded: %s", qUtf8Printable(module), qUtf8Printable(reason));
            missing.append(module);
        }
    }
    return missing;
}

QString QmlModuleCheck::problemText(const QStringList &missing)
{
    return QCoreApplication::translate("QmlModuleCheck", "Tavolin can't start because these Qt parts are not installed: %1. "
                          "Install them (scripts/install-deps does) and start Tavolin again.")
        .arg(missing.join(QStringLiteral(", ")));
}
