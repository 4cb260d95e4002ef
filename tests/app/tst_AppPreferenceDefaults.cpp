// What every adapter over the application's settings reads while nothing
// is stored, and once the settings are gone: the defaults of
// AppPreferenceSchema (and of CardFieldDescriptions for the card's
// switches), never a default of the adapter's own.
#include "app/AppPreferenceSchema.h"
#include "app/AppSettings.h"
#include "app/AppSettingsBoardPreferences.h"
#include "app/AppSettingsCardFieldPreferences.h"
#include "app/AppSettingsMainPreferences.h"
#include "app/AppSettingsSettingsPreferences.h"
#include "app/PreferencesStore.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

struct PreferenceAdapters
{
    explicit PreferenceAdapters(AppSettings *settings)
        : main(settings), board(settings), settingsWindow(settings), cardFields(settings)
    {
    }
    AppSettingsMainPreferences main;
    AppSettingsBoardPreferences board;
    AppSettingsSettingsPreferences settingsWindow;
    AppSettingsCardFieldPreferences cardFields;
};

// Nothing is null, a set is its sorted members.
template<class T>
QVariant comparable(const T &value)
{
    return QVariant::fromValue(value);
}
template<class T>
QVariant comparable(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}
QVariant comparable(const QSet<QString> &value)
{
    return AppSettings::sortedList(value);
}

struct AdapterGetter
{
    const char *name;
    std::function<QVariant(const PreferenceAdapters &)> read;
    QVariant expected;
};

QVariantMap switchDefaults()
{
    QVariantMap switches;
    for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
        switches.insert(QString::fromLatin1(d.settingName), d.shownByDefault);
    return switches;
}

QList<AdapterGetter> adapterGetters()
{
    using namespace AppPreferenceSchema;
    using A = const PreferenceAdapters &;
    const auto c = [](const auto &value) { return comparable(value); };
    return {
        {"main selectedProjectKey", [c](A a) { return c(a.main.selectedProjectKey()); },
         c(selectedProjectKey.fallback)},
        {"main selectedBoardId", [c](A a) { return c(a.main.selectedBoardId()); }, c(selectedBoardId.fallback)},
        {"main autoRefreshEnabled", [c](A a) { return c(a.main.autoRefreshEnabled()); },
         c(autoRefreshEnabled.fallback)},
        {"main autoRefreshInterval", [c](A a) { return c(a.main.autoRefreshInterval()); },
         c(autoRefreshInterval.fallback)},
        {"main sidebarVisible", [c](A a) { return c(a.main.sidebarVisible()); }, c(sidebarVisible.fallback)},
        {"main detailPanelWidth", [c](A a) { return c(a.main.detailPanelWidth()); }, c(detailPanelWidth.fallback)},
        {"main boardSectionExpanded", [c](A a) { return c(a.main.boardSectionExpanded()); },
         c(boardSectionExpanded.fallback)},
        {"main releaseSectionExpanded", [c](A a) { return c(a.main.releaseSectionExpanded()); },
         c(releaseSectionExpanded.fallback)},
        {"board selectedBoardId", [c](A a) { return c(a.board.selectedBoardId()); }, c(selectedBoardId.fallback)},
        {"board columnOrder", [c](A a) { return c(a.board.columnOrder()); }, c(columnOrder.fallback)},
        {"board doneColumnExpirationDays", [c](A a) { return c(a.board.doneColumnExpirationDays()); },
         c(doneColumnExpirationDays.fallback)},
        {"board hiddenIssueTypeIds", [c](A a) { return c(a.board.hiddenIssueTypeIds()); },
         c(hiddenIssueTypeIds.fallback)},
        {"board hiddenStatusIds", [c](A a) { return c(a.board.hiddenStatusIds()); }, c(hiddenStatusIds.fallback)},
        {"board card extraFieldIds", [c](A a) { return c(a.board.cardDisplay().extraFieldIds); },
         c(cardExtraFieldIds.fallback)},
        {"board card fontScale", [c](A a) { return c(a.board.cardDisplay().fontScale); }, c(fontSizeScale.fallback)},
        {"board card shown fields", [c](A a) { return c(a.board.cardDisplay().shownFields); },
         c(BoardCardDisplay().shownFields)},
        {"settings columnOrder", [c](A a) { return c(a.settingsWindow.columnOrder()); }, c(columnOrder.fallback)},
        {"settings fontSizeScale", [c](A a) { return c(a.settingsWindow.fontSizeScale()); }, c(fontSizeScale.fallback)},
        {"settings doneColumnExpirationDays", [c](A a) { return c(a.settingsWindow.doneColumnExpirationDays()); },
         c(doneColumnExpirationDays.fallback)},
        {"settings hiddenIssueTypeIds", [c](A a) { return c(a.settingsWindow.hiddenIssueTypeIds()); },
         c(hiddenIssueTypeIds.fallback)},
        {"settings hiddenStatusIds", [c](A a) { return c(a.settingsWindow.hiddenStatusIds()); },
         c(hiddenStatusIds.fallback)},
        {"settings autoRefreshEnabled", [c](A a) { return c(a.settingsWindow.autoRefreshEnabled()); },
         c(autoRefreshEnabled.fallback)},
        {"settings autoRefreshInterval", [c](A a) { return c(a.settingsWindow.autoRefreshInterval()); },
         c(autoRefreshInterval.fallback)},
        {"settings cardSwitches", [c](A a) { return c(a.settingsWindow.cardSwitches()); }, c(switchDefaults())},
        {"card fields cardExtraFieldIds", [c](A a) { return c(a.cardFields.cardExtraFieldIds()); },
         c(cardExtraFieldIds.fallback)},
    };
}

} // namespace

class tst_AppPreferenceDefaults : public QObject
{
    Q_OBJECT

private slots:
    void everyGetterReadsTheSchemaDefault_data()
    {
        QTest::addColumn<bool>("settingsGone");
        QTest::newRow("empty store") << false;
        QTest::newRow("settings gone") << true;
    }

    void everyGetterReadsTheSchemaDefault()
    {
        QFETCH(bool, settingsGone);
        QTemporaryDir dir;
        PreferencesStore store(dir.filePath(QStringLiteral("preferences.json")));
        auto settings = std::make_unique<AppSettings>(&store);
        const PreferenceAdapters adapters(settings.get());
        if (settingsGone)
            settings.reset();

        QStringList wrong;
        for (const AdapterGetter &getter : adapterGetters()) {
            const QVariant actual = getter.read(adapters);
            if (actual != getter.expected)
                wrong.append(QStringLiteral("%1: %2, not %3")
                                 .arg(QLatin1String(getter.name), actual.toString(), getter.expected.toString()));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(tst_AppPreferenceDefaults)
#include "tst_AppPreferenceDefaults.moc"
