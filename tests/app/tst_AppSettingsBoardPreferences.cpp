// The board's preferences over the application's settings: reads, writes
// (every assignment written, as the settings store requires) and the two
// change signals the board follows.
#include "app/AppSettings.h"
#include "app/AppSettingsBoardPreferences.h"
#include "app/PreferencesStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class tst_AppSettingsBoardPreferences : public QObject
{
    Q_OBJECT

private slots:
    void readsAndWritesThroughSettings()
    {
        QTemporaryDir dir;
        PreferencesStore store(dir.filePath(QStringLiteral("preferences.json")));
        AppSettings settings(&store);
        AppSettingsBoardPreferences preferences(&settings);

        QCOMPARE(preferences.selectedBoardId(), std::nullopt);
        settings.setSelectedBoardId(42);
        settings.setColumnOrder({QStringLiteral("Done"), QStringLiteral("To Do")});
        QCOMPARE(preferences.selectedBoardId(), std::optional<qint64>(42));
        QCOMPARE(preferences.columnOrder(), (QStringList{"Done", "To Do"}));

        preferences.setHiddenIssueTypeIds({QStringLiteral("10")});
        preferences.setHiddenStatusIds({QStringLiteral("3"), QStringLiteral("4")});
        preferences.setAvailableColumnNames({QStringLiteral("To Do"), QStringLiteral("Done")});
        QCOMPARE(settings.hiddenIssueTypeIds(), QSet<QString>{QStringLiteral("10")});
        QCOMPARE(preferences.hiddenStatusIds(), (QSet<QString>{QStringLiteral("3"), QStringLiteral("4")}));
        QCOMPARE(settings.availableColumnNames(), (QStringList{"To Do", "Done"}));

        // What was written is what a new start reads.
        PreferencesStore again(dir.filePath(QStringLiteral("preferences.json")));
        AppSettings reloaded(&again);
        AppSettingsBoardPreferences reread(&reloaded);
        QCOMPARE(reread.selectedBoardId(), std::optional<qint64>(42));
        QCOMPARE(reread.hiddenIssueTypeIds(), QSet<QString>{QStringLiteral("10")});
        QCOMPARE(reread.hiddenStatusIds(), (QSet<QString>{QStringLiteral("3"), QStringLiteral("4")}));
    }

    void forwardsChanges()
    {
        QTemporaryDir dir;
        PreferencesStore store(dir.filePath(QStringLiteral("preferences.json")));
        AppSettings settings(&store);
        AppSettingsBoardPreferences preferences(&settings);
        QSignalSpy expiry(&preferences, &BoardPreferences::doneColumnExpirationDaysChanged);
        QSignalSpy board(&preferences, &BoardPreferences::selectedBoardIdChanged);

        settings.setDoneColumnExpirationDays(5);
        settings.setDoneColumnExpirationDays(5);
        QCOMPARE(preferences.doneColumnExpirationDays(), 5);
        QCOMPARE(expiry.count(), 1);
        settings.setSelectedBoardId(7);
        settings.setSelectedBoardId(std::nullopt);
        QCOMPARE(board.count(), 2);
    }

    void settingsGoneReadsDefaults()
    {
        QTemporaryDir dir;
        PreferencesStore store(dir.filePath(QStringLiteral("preferences.json")));
        auto settings = std::make_unique<AppSettings>(&store);
        settings->setSelectedBoardId(9);
        AppSettingsBoardPreferences preferences(settings.get());
        settings.reset();
        QCOMPARE(preferences.selectedBoardId(), std::nullopt);
        QCOMPARE(preferences.doneColumnExpirationDays(), 0);
        QVERIFY(preferences.columnOrder().isEmpty());
        preferences.setHiddenStatusIds({QStringLiteral("1")}); // nothing to write to, no crash
        QVERIFY(preferences.hiddenStatusIds().isEmpty());
    }
};

QTEST_MAIN(tst_AppSettingsBoardPreferences)
#include "tst_AppSettingsBoardPreferences.moc"
