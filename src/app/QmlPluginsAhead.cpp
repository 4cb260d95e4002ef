#include "app/QmlPluginsAhead.h"

#include "app/AppLogging.h"
#include "app/QmlModuleCheck.h"

#include <QFileInfo>
#include <QPluginLoader>
#include <QString>

const QStringList &QmlPluginsAhead::firstWindowModules()
{
    static const QStringList modules{
        QStringLiteral("QtQml.WorkerScript"),
        QStringLiteral("QtQuick.Window"),
        QStringLiteral("QtQuick.Layouts"),
        QStringLiteral("QtQuick.Templates"),
        QStringLiteral("QtQuick.Controls"),
        QStringLiteral("QtQuick.Controls.impl"),
        QStringLiteral("QtQuick.Controls.Basic"),
        QStringLiteral("QtQuick.Controls.Fusion"),
        QStringLiteral("QtQuick.Controls.Fusion.impl"),
    };
    return modules;
}

QStringList QmlPluginsAhead::load(const QStringList &modules)
{
    QStringList loaded;
    for (const QString &module : modules) {
        for (const QString &file : QmlModuleCheck::pluginFiles(module)) {
            if (!QFileInfo::exists(file))
                continue;
            QPluginLoader plugin(file);
            if (plugin.instance())
                loaded.append(file);
            else
                qCDebug(lcUi, "The QML plugin %s was not loaded ahead: %s", qUtf8Printable(file),
                        qUtf8Printable(plugin.errorString()));
        }
    }
    return loaded;
}
