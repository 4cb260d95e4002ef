#include "app/AppSettingsSettingsPreferences.h"

#include "app/AppPreferenceSchema.h"
#include "app/AppSettings.h"

AppSettingsSettingsPreferences::AppSettingsSettingsPreferences(AppSettings *settings, QObject *parent)
    : SettingsPreferences(parent), m_settings(settings)
{
    if (!settings)
        return;
    connect(settings, &AppSettings::columnOrderChanged, this, &SettingsPreferences::columnOrderChanged);
    connect(settings, &AppSettings::availableColumnNamesChanged, this,
            &SettingsPreferences::availableColumnNamesChanged);
    connect(settings, &AppSettings::fontSizeScaleChanged, this, &SettingsPreferences::fontSizeScaleChanged);
    connect(settings, &AppSettings::doneColumnExpirationDaysChanged, this,
            &SettingsPreferences::doneColumnExpirationDaysChanged);
    connect(settings, &AppSettings::hiddenIssueTypeIdsChanged, this, &SettingsPreferences::hiddenIssueTypeIdsChanged);
    connect(settings, &AppSettings::hiddenStatusIdsChanged, this, &SettingsPreferences::hiddenStatusIdsChanged);
    connect(settings, &AppSettings::autoRefreshEnabledChanged, this, &SettingsPreferences::autoRefreshEnabledChanged);
    connect(settings, &AppSettings::autoRefreshIntervalChanged, this,
            &SettingsPreferences::autoRefreshIntervalChanged);
    connect(settings, &AppSettings::cardShownFieldsChanged, this, &SettingsPreferences::cardSwitchesChanged);
}

QStringList AppSettingsSettingsPreferences::columnOrder() const
{
    return m_settings ? m_settings->columnOrder() : AppPreferenceSchema::columnOrder.fallback;
}

void AppSettingsSettingsPreferences::setColumnOrder(const QStringList &order)
{
    if (m_settings)
        m_settings->setColumnOrder(order);
}

QStringList AppSettingsSettingsPreferences::availableColumnNames() const
{
    return m_settings ? m_settings->availableColumnNames() : QStringList();
}

double AppSettingsSettingsPreferences::fontSizeScale() const
{
    return m_settings ? m_settings->fontSizeScale() : AppPreferenceSchema::fontSizeScale.fallback;
}

void AppSettingsSettingsPreferences::setFontSizeScale(double scale)
{
    if (m_settings)
        m_settings->setFontSizeScale(scale);
}

qint64 AppSettingsSettingsPreferences::doneColumnExpirationDays() const
{
    return m_settings ? m_settings->doneColumnExpirationDays() : AppPreferenceSchema::doneColumnExpirationDays.fallback;
}

void AppSettingsSettingsPreferences::setDoneColumnExpirationDays(qint64 days)
{
    if (m_settings)
        m_settings->setDoneColumnExpirationDays(days);
}

QStringList AppSettingsSettingsPreferences::hiddenIssueTypeIds() const
{
    return AppSettings::sortedList(m_settings ? m_settings->hiddenIssueTypeIds()
                                              : AppPreferenceSchema::hiddenIssueTypeIds.fallback);
}

void AppSettingsSettingsPreferences::setHiddenIssueTypeIds(const QStringList &ids)
{
    if (m_settings)
        m_settings->setHiddenIssueTypeIdsList(ids);
}

QStringList AppSettingsSettingsPreferences::hiddenStatusIds() const
{
    return AppSettings::sortedList(m_settings ? m_settings->hiddenStatusIds()
                                              : AppPreferenceSchema::hiddenStatusIds.fallback);
}

void AppSettingsSettingsPreferences::setHiddenStatusIds(const QStringList &ids)
{
    if (m_settings)
        m_settings->setHiddenStatusIdsList(ids);
}

bool AppSettingsSettingsPreferences::autoRefreshEnabled() const
{
    return m_settings ? m_settings->autoRefreshEnabled() : AppPreferenceSchema::autoRefreshEnabled.fallback;
}

void AppSettingsSettingsPreferences::setAutoRefreshEnabled(bool enabled)
{
    if (m_settings)
        m_settings->setAutoRefreshEnabled(enabled);
}

qint64 AppSettingsSettingsPreferences::autoRefreshInterval() const
{
    return m_settings ? m_settings->autoRefreshInterval() : AppPreferenceSchema::autoRefreshInterval.fallback;
}

void AppSettingsSettingsPreferences::setAutoRefreshInterval(qint64 minutes)
{
    if (m_settings)
        m_settings->setAutoRefreshInterval(minutes);
}

QVariantMap AppSettingsSettingsPreferences::cardSwitches() const
{
    QVariantMap switches;
    for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
        switches.insert(QString::fromLatin1(d.settingName),
                        m_settings ? m_settings->cardShows(d.field) : d.shownByDefault);
    return switches;
}

void AppSettingsSettingsPreferences::setCardSwitch(const QString &key, bool on)
{
    if (const std::optional<CardField> field = CardFieldDescriptions::fieldNamed(key); m_settings && field)
        m_settings->setCardShows(*field, on);
}
