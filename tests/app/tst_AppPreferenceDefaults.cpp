// What every adapter over the application's settings reads while nothing
// is stored, and once the settings are gone, and what every in-memory slice
// starts with: the defaults of AppPreferenceSchema (and of
// CardFieldDescriptions for the card's switches), never a default of their
// own.
#include "app/AppPreferenceSchema.h"
#include "app/AppSettings.h"
#include "app/AppSettingsBoardPreferences.h"
#include "app/AppSettingsCardFieldPreferences.h"
#include "app/AppSettingsMainPreferences.h"
#include "app/AppSettingsSettingsPreferences.h"
#include "app/PreferencesStore.h"
#include "board/MemoryBoardPreferences.h"
#include "main/MemoryMainPreferences.h"
#include "settings/MemoryCardFieldPreferences.h"
#include "settings/MemorySettingsPreferences.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Builds the name-to-Boolean map straight from CardFieldDescriptions, so the expected value of
// cardSwitches() follows the descriptions and needs no edit when a switch is added.
QVariantMap switchDefaults()
{
    QVariantMap switches;
    for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
        switches.insert(QString::fromLatin1(d.settingName), d.shownByDefault);
    return switches;
}

// "slice name: value, not default" for each value of a slice that is not
// its preference's default; the names of the preferences it read.
void compareWithSchema(const char *slice, const QVariantMap &values, QStringList &wrong, QSet<QString> &read)
{
    // A slice holds only some of the preferences, so the walk goes over the slice's own names.
    // Differences are collected rather than asserted here, which lets one run report every slice's
    // wrong values together.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        read.insert(it.key());
        // Stays null when no schema entry has this name, which the next check turns into an error
        // of its own. Without it a misspelled name would be dereferenced as null.
        const AppPreferenceDescription *described = nullptr;
        for (const AppPreferenceDescription &d : AppPreferenceSchema::all())
            described = it.key() == QLatin1String(d.name) ? &d : described;
        if (!described)
            wrong.append(QStringLiteral("%1 %2: not in the schema").arg(QLatin1String(slice), it.key()));
        else if (it.value() != described->qmlFallback)
            wrong.append(QStringLiteral("%1 %2: %3, not %4")
                             .arg(QLatin1String(slice), it.key(), it.value().toString(),
                                  described->qmlFallback.toString()));
    }
}

} // namespace

class tst_AppPreferenceDefaults : public QObject
{
    Q_OBJECT

private slots:
    void everyGetterReadsTheSchemaDefault_data()
    {
        // Both rows expect the same values: an adapter must not answer differently because its
        // settings object has been destroyed.
        QTest::addColumn<bool>("settingsGone");
        QTest::newRow("empty store") << false;
        QTest::newRow("settings gone") << true;
    }

    void everyGetterReadsTheSchemaDefault()
    {
        QFETCH(bool, settingsGone);
        QTemporaryDir dir;
        PreferencesStore store(dir.filePath(QStringLiteral("preferences.json")));
        // Held by a unique_ptr so that the test can destroy the settings while the store and the
        // adapters live on. The store is declared first because the settings point to it and must
        // go before it.
        auto settings = std::make_unique<AppSettings>(&store);
        const AppSettingsMainPreferences main(settings.get());
        const AppSettingsBoardPreferences board(settings.get());
        const AppSettingsSettingsPreferences settingsWindow(settings.get());
        const AppSettingsCardFieldPreferences cardFields(settings.get());
        // The reset comes after the adapters are built, so they start with live settings and have
        // to cope with losing them. Resetting earlier would only test adapters built on a null
        // pointer.
        if (settingsGone)
            settings.reset();

        QStringList wrong;
        // Gathers the names over all four slices. A preference that no adapter exposes would never
        // be compared, so the loop at the end fails on any schema name missing here.
        QSet<QString> read;
        compareWithSchema("main", main.valuesByName(), wrong, read);
        compareWithSchema("board", board.valuesByName(), wrong, read);
        compareWithSchema("settings", settingsWindow.valuesByName(), wrong, read);
        compareWithSchema("card fields", cardFields.valuesByName(), wrong, read);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        // The card display and the switches are read through calls of their own, so they are
        // compared separately from valuesByName().
        QCOMPARE(board.cardDisplay(), BoardCardDisplay());
        QCOMPARE(settingsWindow.cardSwitches(), switchDefaults());
        // Every preference reaches some slice.
        for (const AppPreferenceDescription &d : AppPreferenceSchema::all())
            QVERIFY2(read.contains(QLatin1String(d.name)), d.name);
    }

    void inMemorySlicesStartWithTheSchemaDefaults()
    {
        // Default construction is the whole setup: no store and no settings are involved, so any
        // value that differs comes from the slice itself.
        const MemoryMainPreferences main;
        const MemoryBoardPreferences board;
        const MemorySettingsPreferences settingsWindow;
        const MemoryCardFieldPreferences cardFields;
        QStringList wrong;
        // Filled only because compareWithSchema needs it. That each preference reaches a slice is
        // checked in the other test, not here.
        QSet<QString> read;
        compareWithSchema("main", main.valuesByName(), wrong, read);
        compareWithSchema("board", board.valuesByName(), wrong, read);
        compareWithSchema("settings", settingsWindow.valuesByName(), wrong, read);
        compareWithSchema("card fields", cardFields.valuesByName(), wrong, read);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        QCOMPARE(board.cardDisplay(), BoardCardDisplay());
        QCOMPARE(settingsWindow.cardSwitches(), switchDefaults());
    }
};

QTEST_MAIN(tst_AppPreferenceDefaults)
#include "tst_AppPreferenceDefaults.moc"
