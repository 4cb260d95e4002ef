#include "app/QmlModuleCheck.h"
#include "app/QmlPluginsAhead.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

// The first window's QML plugins are loaded before the GL driver starts
// loading beside the window's QML; a stale module name would load nothing
// ahead, silently.
class QmlPluginsAheadTest : public QObject
{
    Q_OBJECT

private slots:
    void theFirstWindowsPluginsAreLoadedAhead()
    {
        QStringList files;
        for (const QString &module : QmlPluginsAhead::firstWindowModules()) {
            const QStringList named = QmlModuleCheck::pluginFiles(module);
            QVERIFY2(!named.isEmpty(), qPrintable(module + QStringLiteral(" names no plugin")));
            files += named;
        }
        QmlPluginsAhead::load();
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        for (const QString &file : files)
            QVERIFY2(mapped.contains(QFileInfo(file).canonicalFilePath().toUtf8()), qPrintable(file));
    }

    // A module that is not installed is left to the QML engine: it adds no
    // file, and the installed modules given with it still load.
    void aModuleNotInstalledIsPassedOver()
    {
        const QString installed = QStringLiteral("QtQuick.Layouts");
        const QStringList installedFiles = QmlModuleCheck::pluginFiles(installed);
        QVERIFY(!installedFiles.isEmpty());
        QCOMPARE(QmlPluginsAhead::load({QStringLiteral("Not.Installed.Anywhere")}), QStringList());
        QCOMPARE(QmlPluginsAhead::load({QStringLiteral("Not.Installed.Anywhere"), installed,
                                        QStringLiteral("Not.Installed.Either")}),
                 installedFiles);
    }
};

QTEST_MAIN(QmlPluginsAheadTest)
#include "tst_QmlPluginsAhead.moc"
