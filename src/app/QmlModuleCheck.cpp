#include "app/QmlModuleCheck.h"

#include "app/AppLogging.h"

#include <QQmlComponent>
#include <QQmlEngine>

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
    for (const QString &module : modules) {
        QQmlComponent probe(&engine);
        probe.setData(QStringLiteral("import QtQml\nimport %1\nQtObject {}\n").arg(module).toUtf8(),
                      QUrl(QStringLiteral("qrc:/tavolin-module-check/%1.qml").arg(module)));
        if (probe.isError()) {
            qCCritical(lcUi, "The QML module %s can't be loaded: %s", qUtf8Printable(module),
                       qUtf8Printable(probe.errorString().trimmed()));
            missing.append(module);
        }
    }
    return missing;
}

QString QmlModuleCheck::problemText(const QStringList &missing)
{
    return QStringLiteral("Tavolin can't start because these Qt parts are not installed: %1. "
                          "Install them (scripts/install-deps does) and start Tavolin again.")
        .arg(missing.join(QStringLiteral(", ")));
}
