#include "app/AppSettingsMainPreferences.h"

#include "app/AppSettings.h"
#include "app/PreferencesStore.h"

AppSettingsMainPreferences::AppSettingsMainPreferences(AppSettings *settings, QObject *parent)
    : MainPreferences(parent), m_settings(settings)
{
    if (!settings)
        return;
    connect(settings, &AppSettings::autoRefreshEnabledChanged, this, &MainPreferences::autoRefreshChanged);
    connect(settings, &AppSettings::autoRefreshIntervalChanged, this, &MainPreferences::autoRefreshChanged);
    connect(settings, &AppSettings::columnOrderChanged, this, &MainPreferences::columnOrderChanged);
    connect(settings, &AppSettings::detailPanelWidthChanged, this, &MainPreferences::detailPanelWidthChanged);
    connect(settings, &AppSettings::sidebarVisibleChanged, this, &MainPreferences::sidebarVisibleChanged);
}

std::optional<QString> AppSettingsMainPreferences::selectedProjectKey() const
{
    return m_settings ? m_settings->selectedProjectKey() : std::nullopt;
}

void AppSettingsMainPreferences::setSelectedProjectKey(const std::optional<QString> &key)
{
    if (m_settings)
        m_settings->setSelectedProjectKey(key);
}

std::optional<qint64> AppSettingsMainPreferences::selectedBoardId() const
{
    return m_settings ? m_settings->selectedBoardId() : std::nullopt;
}

void AppSettingsMainPreferences::setSelectedBoardId(std::optional<qint64> id)
{
    if (m_settings)
        m_settings->setSelectedBoardId(id);
}

bool AppSettingsMainPreferences::autoRefreshEnabled() const
{
    return m_settings ? m_settings->autoRefreshEnabled() : false;
}

qint64 AppSettingsMainPreferences::autoRefreshInterval() const
{
    return m_settings ? m_settings->autoRefreshInterval() : 0;
}

bool AppSettingsMainPreferences::sidebarVisible() const
{
    return m_settings ? m_settings->sidebarVisible() : true;
}

void AppSettingsMainPreferences::setSidebarVisible(bool visible)
{
    if (m_settings)
        m_settings->setSidebarVisible(visible);
}

double AppSettingsMainPreferences::detailPanelWidth() const
{
    return m_settings ? m_settings->detailPanelWidth() : 520.0;
}

void AppSettingsMainPreferences::setDetailPanelWidth(double width)
{
    if (m_settings)
        m_settings->setDetailPanelWidth(width);
}

bool AppSettingsMainPreferences::storedFlag(const char *key) const
{
    if (!m_settings)
        return true;
    return m_settings->store()->boolValue(QString::fromLatin1(key)).value_or(true);
}

void AppSettingsMainPreferences::storeFlag(const char *key, bool value)
{
    if (!m_settings)
        return;
    const bool changed = storedFlag(key) != value;
    m_settings->store()->setValue(QString::fromLatin1(key), value);
    if (changed)
        emit sectionsExpandedChanged();
}

bool AppSettingsMainPreferences::boardSectionExpanded() const
{
    return storedFlag(boardExpandedKey);
}

void AppSettingsMainPreferences::setBoardSectionExpanded(bool expanded)
{
    storeFlag(boardExpandedKey, expanded);
}

bool AppSettingsMainPreferences::releaseSectionExpanded() const
{
    return storedFlag(releaseExpandedKey);
}

void AppSettingsMainPreferences::setReleaseSectionExpanded(bool expanded)
{
    storeFlag(releaseExpandedKey, expanded);
}
