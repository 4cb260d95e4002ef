#include "app/AppSettingsMainPreferences.h"

#include "app/AppSettings.h"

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
    connect(settings, &AppSettings::boardSectionExpandedChanged, this, &MainPreferences::sectionsExpandedChanged);
    connect(settings, &AppSettings::releaseSectionExpandedChanged, this, &MainPreferences::sectionsExpandedChanged);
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

bool AppSettingsMainPreferences::boardSectionExpanded() const
{
    return m_settings ? m_settings->boardSectionExpanded() : true;
}

void AppSettingsMainPreferences::setBoardSectionExpanded(bool expanded)
{
    if (m_settings)
        m_settings->setBoardSectionExpanded(expanded);
}

bool AppSettingsMainPreferences::releaseSectionExpanded() const
{
    return m_settings ? m_settings->releaseSectionExpanded() : true;
}

void AppSettingsMainPreferences::setReleaseSectionExpanded(bool expanded)
{
    if (m_settings)
        m_settings->setReleaseSectionExpanded(expanded);
}
