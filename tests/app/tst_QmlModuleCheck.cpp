#include "app/QmlModuleCheck.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

// The start looks for the QML modules it needs by their files, loading none.
class QmlModuleCheckTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_imports;

    bool writeModule(const QString &name, const QByteArray &qmldir, const QStringList &files = {})
    {
        const QString folder = m_imports.filePath(QString(name).replace(QLatin1Char('.'), QLatin1Char('/')));
        if (!QDir().mkpath(folder))
            return false;
        QFile file(folder + QStringLiteral("/qmldir"));
        if (!file.open(QIODevice::WriteOnly) || file.write(qmldir) != qmldir.size())
            return false;
        for (const QString &name : files) {
            QFile plugin(folder + QLatin1Char('/') + name);
            if (!plugin.open(QIODevice::WriteOnly))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_imports.isValid());
        QVERIFY(writeModule(QStringLiteral("Fake.Complete"), "module Fake.Complete\nplugin fakeplugin\n",
                            {QStringLiteral("libfakeplugin.so")}));
        QVERIFY(writeModule(QStringLiteral("Fake.NoPlugin"), "module Fake.NoPlugin\nplugin fakeplugin\n"));
        QVERIFY(writeModule(QStringLiteral("Fake.OptionalPlugin"),
                            "module Fake.OptionalPlugin\noptional plugin fakeplugin\n"));
        QVERIFY(writeModule(QStringLiteral("Fake.NoPlugins"), "module Fake.NoPlugins\nFake 1.0 Fake.qml\n"));
    }

    void modulesAreFoundByTheirFiles_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("missing");
        QTest::newRow("Qt's own, installed") << "QtQuick.Controls" << false;
        QTest::newRow("qmldir and plugin") << "Fake.Complete" << false;
        QTest::newRow("an optional plugin not there") << "Fake.OptionalPlugin" << false;
        QTest::newRow("no plugin named") << "Fake.NoPlugins" << false;
        QTest::newRow("its plugin not there") << "Fake.NoPlugin" << true;
        QTest::newRow("not installed") << "Fake.NotInstalled" << true;
    }

    void modulesAreFoundByTheirFiles()
    {
        QFETCH(QString, module);
        QFETCH(bool, missing);
        QQmlEngine engine;
        engine.addImportPath(m_imports.path());
        if (missing)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("QML module %1 can't be loaded").arg(module)));
        QCOMPARE(QmlModuleCheck::missingModules(engine, {module}), missing ? QStringList{module} : QStringList());
    }

    // Qt's modules for the app are all installed here, and none is loaded
    // by looking (the web engine's would take a while).
    void theAppsModulesAreThereAndNoneIsLoaded()
    {
        QQmlEngine engine;
        QCOMPARE(QmlModuleCheck::missingModules(engine), QStringList());
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("libqtwebenginequickplugin"));
    }
};

QTEST_MAIN(QmlModuleCheckTest)
#include "tst_QmlModuleCheck.moc"
