#include "app/AppSettings.h"
#include "app/PreferencesStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

QJsonObject fileContents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

QStringList s_debugLines;
void captureDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        s_debugLines.append(message);
}

} // namespace

class AppSettingsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const char *name = "preferences.json") const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(path());
    }

    void emptyStoreGivesDefaultsAndWritesNothing()
    {
        PreferencesStore store(path());
        AppSettings settings(&store);
        QCOMPARE(settings.selectedProjectKey(), std::nullopt);
        QCOMPARE(settings.selectedBoardId(), std::nullopt);
        QCOMPARE(settings.autoRefreshInterval(), 5);
        QCOMPARE(settings.autoRefreshEnabled(), true);
        QCOMPARE(settings.cardShowAssignee(), true);
        QCOMPARE(settings.cardShowPriority(), true);
        QCOMPARE(settings.cardShowIssueType(), true);
        QCOMPARE(settings.cardShowLabels(), false);
        QCOMPARE(settings.cardShowFixVersion(), false);
        QCOMPARE(settings.cardShowEpic(), false);
        QCOMPARE(settings.cardShowStoryPoints(), false);
        QCOMPARE(settings.cardShowDueDate(), false);
        QCOMPARE(settings.cardExtraFieldIds(), QStringList());
        QCOMPARE(settings.columnOrder(), QStringList());
        QCOMPARE(settings.fontSizeScale(), 1.0);
        QCOMPARE(settings.doneColumnExpirationDays(), 0);
        QCOMPARE(settings.sidebarVisible(), true);
        QCOMPARE(settings.detailPanelWidth(), 520.0);
        QVERIFY(settings.hiddenIssueTypeIds().isEmpty());
        QVERIFY(settings.hiddenStatusIds().isEmpty());
        QVERIFY(settings.availableColumnNames().isEmpty());
        QVERIFY(!QFile::exists(path()));
    }

    // Stored values are read by kind: text is never parsed into a number or
    // a Boolean, and a value of the wrong kind reads as the default while it
    // stays in the store.
    void storedValuesReadByKind_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("storedJson");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("interval as text") << "autoRefreshInterval" << QByteArray("\"10\"") << QByteArray("autoRefreshInterval") << QVariant(qint64(5));
        QTest::newRow("interval as number") << "autoRefreshInterval" << QByteArray("10") << QByteArray("autoRefreshInterval") << QVariant(qint64(10));
        QTest::newRow("interval fractional") << "autoRefreshInterval" << QByteArray("2.5") << QByteArray("autoRefreshInterval") << QVariant(qint64(5));
        QTest::newRow("interval as Boolean") << "autoRefreshInterval" << QByteArray("true") << QByteArray("autoRefreshInterval") << QVariant(qint64(5));
        QTest::newRow("sidebar as text") << "ui.sidebarVisible" << QByteArray("\"false\"") << QByteArray("sidebarVisible") << QVariant(true);
        QTest::newRow("sidebar as number") << "ui.sidebarVisible" << QByteArray("0") << QByteArray("sidebarVisible") << QVariant(true);
        QTest::newRow("sidebar false") << "ui.sidebarVisible" << QByteArray("false") << QByteArray("sidebarVisible") << QVariant(false);
        QTest::newRow("labels true") << "cardConfig.showLabels" << QByteArray("true") << QByteArray("cardShowLabels") << QVariant(true);
        QTest::newRow("scale as text") << "board.fontSizeScale" << QByteArray("\"1.5\"") << QByteArray("fontSizeScale") << QVariant(1.0);
        QTest::newRow("scale whole number") << "board.fontSizeScale" << QByteArray("2") << QByteArray("fontSizeScale") << QVariant(2.0);
        QTest::newRow("scale null") << "board.fontSizeScale" << QByteArray("null") << QByteArray("fontSizeScale") << QVariant(1.0);
        QTest::newRow("width") << "ui.detailPanelWidth" << QByteArray("610.5") << QByteArray("detailPanelWidth") << QVariant(610.5);
        QTest::newRow("expiry huge") << "board.doneColumnExpirationDays" << QByteArray("1e300") << QByteArray("doneColumnExpirationDays") << QVariant(qint64(0));
        QTest::newRow("extra fields mixed") << "cardConfig.customFieldIds" << QByteArray("[\"a\", 1]") << QByteArray("cardExtraFieldIds") << QVariant(QStringList());
        QTest::newRow("extra fields text") << "cardConfig.customFieldIds" << QByteArray("\"a\"") << QByteArray("cardExtraFieldIds") << QVariant(QStringList());
        QTest::newRow("column order") << "board.columnOrder" << QByteArray("[\"Done\", \"To Do\"]") << QByteArray("columnOrder") << QVariant(QStringList{"Done", "To Do"});
        QTest::newRow("board id as text") << "selectedBoardId" << QByteArray("\"42\"") << QByteArray("selectedBoardId") << QVariant();
        QTest::newRow("board id") << "selectedBoardId" << QByteArray("42") << QByteArray("selectedBoardId") << QVariant(qint64(42));
        QTest::newRow("board id large") << "selectedBoardId" << QByteArray("9007199254740993") << QByteArray("selectedBoardId") << QVariant(qint64(9007199254740993));
        QTest::newRow("project as number") << "selectedProjectKey" << QByteArray("5") << QByteArray("selectedProjectKey") << QVariant();
        QTest::newRow("project empty text") << "selectedProjectKey" << QByteArray("\"\"") << QByteArray("selectedProjectKey") << QVariant(QString(""));
        QTest::newRow("hidden statuses as text") << "filter.hiddenStatusIds" << QByteArray("\"3\"") << QByteArray("hiddenStatusIds") << QVariant(QStringList());
        QTest::newRow("hidden statuses repeated") << "filter.hiddenStatusIds" << QByteArray("[\"3\", \"1\", \"3\"]") << QByteArray("hiddenStatusIds") << QVariant(QStringList{"1", "3"});
    }

    void storedValuesReadByKind()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, storedJson);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, expected);

        const QByteArray file = "{\"" + key.toUtf8() + "\": " + storedJson + "}";
        writeFile(path(), file);
        PreferencesStore store(path());
        AppSettings settings(&store);
        const QVariant actual = settings.property(property.constData());
        if (!expected.isValid())
            QVERIFY2(!actual.isValid() || actual.isNull(), qPrintable(actual.toString()));
        else
            QCOMPARE(actual, expected);
        // Reading never rewrites the store.
        QCOMPARE(QFile(path()).size(), qint64(file.size()));
    }

    void everyAssignmentWritesButOnlyChangesNotify()
    {
        PreferencesStore store(path());
        AppSettings settings(&store);
        QSignalSpy interval(&settings, &AppSettings::autoRefreshIntervalChanged);
        QSignalSpy board(&settings, &AppSettings::selectedBoardIdChanged);
        QSignalSpy hidden(&settings, &AppSettings::hiddenStatusIdsChanged);

        settings.setAutoRefreshInterval(5); // the default: written, not notified
        QCOMPARE(interval.count(), 0);
        QCOMPARE(fileContents(path()).value("autoRefreshInterval").toInteger(), 5);

        settings.setAutoRefreshInterval(10);
        QCOMPARE(interval.count(), 1);
        QCOMPARE(fileContents(path()).value("autoRefreshInterval").toInteger(), 10);

        QLoggingCategory::setFilterRules(QStringLiteral("io.tavolin.Tavolin.settings.debug=true"));
        s_debugLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        settings.setSelectedBoardId(7);
        store.remove(QStringLiteral("selectedBoardId"));
        settings.setSelectedBoardId(7); // unchanged: written and logged again, not notified
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(board.count(), 1);
        QCOMPARE(fileContents(path()).value("selectedBoardId").toInteger(), 7);
        QCOMPARE(s_debugLines, (QStringList{"Selected board: 7", "Selected board: 7"}));

        settings.setHiddenStatusIds({"1", "2"});
        settings.setHiddenStatusIds({"2", "1"});
        QCOMPARE(hidden.count(), 1);
    }

    // A handler that assigns again while being told of a change must leave
    // its own value in the store, not the one that triggered it.
    void assignmentFromAChangeHandlerWins()
    {
        PreferencesStore store(path());
        AppSettings settings(&store);
        connect(&settings, &AppSettings::doneColumnExpirationDaysChanged, &settings, [&settings] {
            if (settings.doneColumnExpirationDays() > 30)
                settings.setDoneColumnExpirationDays(30);
        });
        settings.setDoneColumnExpirationDays(90);
        QCOMPARE(settings.doneColumnExpirationDays(), 30);
        QCOMPARE(fileContents(path()).value("board.doneColumnExpirationDays").toInteger(), 30);
    }

    void notANumberAlwaysCountsAsChange()
    {
        PreferencesStore store(path());
        AppSettings settings(&store);
        QSignalSpy scale(&settings, &AppSettings::fontSizeScaleChanged);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        settings.setFontSizeScale(nan);
        settings.setFontSizeScale(nan);
        QCOMPARE(scale.count(), 2);
        QVERIFY(std::isnan(settings.fontSizeScale()));
        // The file stays valid JSON; the value reads back as the default.
        PreferencesStore reread(path());
        QVERIFY(reread.contains(QStringLiteral("board.fontSizeScale")));
        QCOMPARE(AppSettings(&reread).fontSizeScale(), 1.0);
    }

    void clearingASelectionRemovesItsKey()
    {
        PreferencesStore store(path());
        AppSettings settings(&store);
        settings.setSelectedProjectKey(QStringLiteral("ABC"));
        settings.setSelectedBoardId(12);
        QVERIFY(fileContents(path()).contains("selectedProjectKey"));
        QSignalSpy project(&settings, &AppSettings::selectedProjectKeyChanged);
        settings.setSelectedProjectKey(std::nullopt);
        settings.setSelectedBoardIdValue(QVariant());
        QCOMPARE(project.count(), 1);
        const QJsonObject written = fileContents(path());
        QVERIFY(!written.contains("selectedProjectKey"));
        QVERIFY(!written.contains("selectedBoardId"));
        PreferencesStore reread(path());
        AppSettings next(&reread);
        QCOMPARE(next.selectedProjectKey(), std::nullopt);
        QCOMPARE(next.selectedBoardId(), std::nullopt);
    }

    void valuesSurviveARestart()
    {
        {
            PreferencesStore store(path());
            AppSettings settings(&store);
            settings.setSelectedProjectKey(QStringLiteral("ÄÖ-1"));
            settings.setSelectedBoardId(Q_INT64_C(9007199254740993));
            settings.setAutoRefreshInterval(15);
            settings.setAutoRefreshEnabled(false);
            settings.setCardShowDueDate(true);
            settings.setCardExtraFieldIds({"customfield_10016", "timespent"});
            settings.setColumnOrder({"Done", "In Progress", "To Do"});
            settings.setFontSizeScale(1.25);
            settings.setDoneColumnExpirationDays(14);
            settings.setSidebarVisible(false);
            settings.setDetailPanelWidth(480.5);
            settings.setHiddenIssueTypeIds({"10001"});
            settings.setHiddenStatusIds({"3", "1", "2"});
            settings.setAvailableColumnNames({"To Do"});
        }
        PreferencesStore store(path());
        AppSettings settings(&store);
        QCOMPARE(settings.selectedProjectKey(), QStringLiteral("ÄÖ-1"));
        QCOMPARE(settings.selectedBoardId(), Q_INT64_C(9007199254740993));
        QCOMPARE(settings.autoRefreshInterval(), 15);
        QCOMPARE(settings.autoRefreshEnabled(), false);
        QCOMPARE(settings.cardShowDueDate(), true);
        QCOMPARE(settings.cardExtraFieldIds(), (QStringList{"customfield_10016", "timespent"}));
        QCOMPARE(settings.columnOrder(), (QStringList{"Done", "In Progress", "To Do"}));
        QCOMPARE(settings.fontSizeScale(), 1.25);
        QCOMPARE(settings.doneColumnExpirationDays(), 14);
        QCOMPARE(settings.sidebarVisible(), false);
        QCOMPARE(settings.detailPanelWidth(), 480.5);
        QCOMPARE(settings.hiddenIssueTypeIds(), QSet<QString>{"10001"});
        QCOMPARE(settings.hiddenStatusIds(), (QSet<QString>{"1", "2", "3"}));
        QVERIFY(settings.availableColumnNames().isEmpty());
        QVERIFY(!fileContents(path()).contains("availableColumnNames"));
    }

    void secondInstanceDoesNotSeeLaterAssignments()
    {
        PreferencesStore store(path());
        AppSettings first(&store);
        AppSettings second(&store);
        first.setAutoRefreshInterval(30);
        QCOMPARE(second.autoRefreshInterval(), 5);
        QCOMPARE(AppSettings(&store).autoRefreshInterval(), 30);
    }

    void brokenFileStartsWithDefaults()
    {
        writeFile(path(), "{\"autoRefreshInterval\": 10,");
        QTest::ignoreMessage(QtWarningMsg, "Preferences file is not a JSON object, starting with defaults");
        PreferencesStore store(path());
        AppSettings settings(&store);
        QCOMPARE(settings.autoRefreshInterval(), 5);
        settings.setAutoRefreshEnabled(false);
        QCOMPARE(fileContents(path()).value("autoRefreshEnabled"), QJsonValue(false));
    }

    // A store that cannot write says so through the settings, also for a
    // failure before the settings existed, until a write works again.
    void unwritablePreferencesAreNamed()
    {
        const QString blocker = path("blocker");
        writeFile(blocker, "a file where the folder should be");
        const QString unwritable = blocker + QStringLiteral("/config/preferences.json");
        PreferencesStore store(unwritable);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not create the preferences folder")));
        store.setValue(QStringLiteral("analytics.anonymousId"), QStringLiteral("early"));
        AppSettings settings(&store);
        QVERIFY2(settings.storageProblem().contains(unwritable), qPrintable(settings.storageProblem()));
        QSignalSpy changed(&settings, &AppSettings::storageProblemChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not create the preferences folder")));
        settings.setSidebarVisible(false);
        QCOMPARE(changed.count(), 0); // still the same problem
        QCOMPARE(settings.sidebarVisible(), false);

        QVERIFY(QFile::remove(blocker));
        settings.setSidebarVisible(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(settings.storageProblem(), QString());
        QCOMPARE(fileContents(unwritable).value("ui.sidebarVisible"), QJsonValue(true));
        QCOMPARE(fileContents(unwritable).value("analytics.anonymousId"), QJsonValue("early"));
    }

    void qmlFacingPropertiesMapNothingToNull()
    {
        PreferencesStore store(path());
        AppSettings settings(&store);
        QVERIFY(settings.property("selectedProjectKey").isNull());
        QVERIFY(settings.setProperty("selectedProjectKey", QStringLiteral("KEY")));
        QCOMPARE(settings.selectedProjectKey(), QStringLiteral("KEY"));
        QVERIFY(settings.setProperty("hiddenIssueTypeIds", QStringList{"b", "a", "b"}));
        QCOMPARE(settings.property("hiddenIssueTypeIds").toStringList(), (QStringList{"a", "b"}));
    }
};

QTEST_GUILESS_MAIN(AppSettingsTest)
#include "tst_AppSettings.moc"
