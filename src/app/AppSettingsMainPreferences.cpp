/*
 * Gives the main part of the application its view of AppSettings: the selected project and board,
 * automatic refresh, column order changes, and the layout of sidebar, sections and detail panel.
 * Values are read through at each call, and setters hand them straight to the settings, whose
 * signals then come back through the connections made in the constructor. A guarded pointer stands
 * behind it all: once the settings are gone, getters give the schema's fallbacks and setters have
 * no effect.
 */
#include "app/AppSettingsMainPreferences.h"

#include "app/AppPreferenceSchema.h"
#include "app/AppSettings.h"

AppSettingsMainPreferences::AppSettingsMainPreferences(AppSettings *settings, QObject *parent)
    : MainPreferences(parent), m_settings(settings)
{
    // There is nothing to connect without settings, and the fallbacks the getters then give never
    // change.
    if (!settings)
        return;
    // Both refresh signals arrive as one, so a listener can't tell which value changed and should
    // read the two again.
    connect(settings, &AppSettings::autoRefreshEnabledChanged, this, &MainPreferences::autoRefreshChanged);
    connect(settings, &AppSettings::autoRefreshIntervalChanged, this, &MainPreferences::autoRefreshChanged);
    connect(settings, &AppSettings::columnOrderChanged, this, &MainPreferences::columnOrderChanged);
    connect(settings, &AppSettings::detailPanelWidthChanged, this, &MainPreferences::detailPanelWidthChanged);
    connect(settings, &AppSettings::sidebarVisibleChanged, this, &MainPreferences::sidebarVisibleChanged);
    // The two sections share a signal in the same way.
    connect(settings, &AppSettings::boardSectionExpandedChanged, this, &MainPreferences::sectionsExpandedChanged);
    connect(settings, &AppSettings::releaseSectionExpandedChanged, this, &MainPreferences::sectionsExpandedChanged);
}

std::optional<QString> AppSettingsMainPreferences::selectedProjectKey() const
{
    return m_settings ? m_settings->selectedProjectKey() : AppPreferenceSchema::selectedProjectKey.fallback;
}

void AppSettingsMainPreferences::setSelectedProjectKey(const std::optional<QString> &key)
{
    // An empty optional is passed on as it is and clears the selection; an empty string would
    // instead count as a chosen key.
    if (m_settings)
        m_settings->setSelectedProjectKey(key);
}

std::optional<qint64> AppSettingsMainPreferences::selectedBoardId() const
{
    return m_settings ? m_settings->selectedBoardId() : AppPreferenceSchema::selectedBoardId.fallback;
}

void AppSettingsMainPreferences::setSelectedBoardId(std::optional<qint64> id)
{
    // As with the project key, nullopt means no board, which differs from a board with the id 0.
    if (m_settings)
        m_settings->setSelectedBoardId(id);
}

bool AppSettingsMainPreferences::autoRefreshEnabled() const
{
    return m_settings ? m_settings->autoRefreshEnabled() : AppPreferenceSchema::autoRefreshEnabled.fallback;
}

qint64 AppSettingsMainPreferences::autoRefreshInterval() const
{
    return m_settings ? m_settings->autoRefreshInterval() : AppPreferenceSchema::autoRefreshInterval.fallback;
}

bool AppSettingsMainPreferences::sidebarVisible() const
{
    return m_settings ? m_settings->sidebarVisible() : AppPreferenceSchema::sidebarVisible.fallback;
}

void AppSettingsMainPreferences::setSidebarVisible(bool visible)
{
    if (m_settings)
        m_settings->setSidebarVisible(visible);
}

double AppSettingsMainPreferences::detailPanelWidth() const
{
    return m_settings ? m_settings->detailPanelWidth() : AppPreferenceSchema::detailPanelWidth.fallback;
}

void AppSettingsMainPreferences::setDetailPanelWidth(double width)
{
    // A width that differs from the current one comes back as detailPanelWidthChanged; an equal
    // one is written again but not announced, so a listener that sets the same width again starts
    // no loop.
    if (m_settings)
        m_settings->setDetailPanelWidth(width);
}

bool AppSettingsMainPreferences::boardSectionExpanded() const
{
    return m_settings ? m_settings->boardSectionExpanded() : AppPreferenceSchema::boardSectionExpanded.fallback;
}

void AppSettingsMainPreferences::setBoardSectionExpanded(bool expanded)
{
    // A real change reaches listeners as sectionsExpandedChanged, the signal that the release
    // section's setter leads to as well.
    if (m_settings)
        m_settings->setBoardSectionExpanded(expanded);
}

bool AppSettingsMainPreferences::releaseSectionExpanded() const
{
    return m_settings ? m_settings->releaseSectionExpanded() : AppPreferenceSchema::releaseSectionExpanded.fallback;
}

void AppSettingsMainPreferences::setReleaseSectionExpanded(bool expanded)
{
    if (m_settings)
        m_settings->setReleaseSectionExpanded(expanded);
}
