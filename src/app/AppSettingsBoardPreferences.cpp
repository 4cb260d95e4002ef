/*
 * Answers the board's questions from AppSettings and hands the board's changes back to it. No
 * preference is copied here: each getter reads the settings when called, so an answer is as fresh
 * as the settings themselves. If there are no settings, or they have been destroyed since, getters
 * give the schema's fallback and setters do nothing. Signals of the settings are passed on as
 * those of BoardPreferences.
 */
#include "app/AppSettingsBoardPreferences.h"

#include "app/AppPreferenceSchema.h"
#include "app/AppSettings.h"

AppSettingsBoardPreferences::AppSettingsBoardPreferences(AppSettings *settings, QObject *parent)
    : BoardPreferences(parent), m_settings(settings)
{
    if (settings) {
        connect(settings, &AppSettings::doneColumnExpirationDaysChanged, this,
                &BoardPreferences::doneColumnExpirationDaysChanged);
        connect(settings, &AppSettings::selectedBoardIdChanged, this, &BoardPreferences::selectedBoardIdChanged);
        // Three signals become one, since cardDisplay() gives switches, extra fields and font
        // scale together. cardShownFieldsChanged follows a change of any switch, so the switches
        // need no connections of their own.
        for (auto signal : {&AppSettings::cardShownFieldsChanged, &AppSettings::cardExtraFieldIdsChanged,
                            &AppSettings::fontSizeScaleChanged})
            connect(settings, signal, this, &BoardPreferences::cardDisplayChanged);
    }
}

std::optional<qint64> AppSettingsBoardPreferences::selectedBoardId() const
{
    return m_settings ? m_settings->selectedBoardId() : AppPreferenceSchema::selectedBoardId.fallback;
}

QStringList AppSettingsBoardPreferences::columnOrder() const
{
    return m_settings ? m_settings->columnOrder() : AppPreferenceSchema::columnOrder.fallback;
}

qint64 AppSettingsBoardPreferences::doneColumnExpirationDays() const
{
    return m_settings ? m_settings->doneColumnExpirationDays() : AppPreferenceSchema::doneColumnExpirationDays.fallback;
}

QSet<QString> AppSettingsBoardPreferences::hiddenIssueTypeIds() const
{
    return m_settings ? m_settings->hiddenIssueTypeIds() : AppPreferenceSchema::hiddenIssueTypeIds.fallback;
}

QSet<QString> AppSettingsBoardPreferences::hiddenStatusIds() const
{
    return m_settings ? m_settings->hiddenStatusIds() : AppPreferenceSchema::hiddenStatusIds.fallback;
}

void AppSettingsBoardPreferences::setHiddenIssueTypeIds(const QSet<QString> &ids)
{
    // No signal is emitted here; AppSettings stores the set and tells its own observers if it
    // differs.
    if (m_settings)
        m_settings->setHiddenIssueTypeIds(ids);
}

void AppSettingsBoardPreferences::setHiddenStatusIds(const QSet<QString> &ids)
{
    if (m_settings)
        m_settings->setHiddenStatusIds(ids);
}

void AppSettingsBoardPreferences::setAvailableColumnNames(const QStringList &names)
{
    // These names go from the board to the settings, which hold them in memory without storing
    // them.
    if (m_settings)
        m_settings->setAvailableColumnNames(names);
}

BoardCardDisplay AppSettingsBoardPreferences::cardDisplay() const
{
    // Without settings the switches keep the display's own defaults, those
    // of CardFieldDescriptions.
    BoardCardDisplay display;
    if (!m_settings) {
        display.extraFieldIds = AppPreferenceSchema::cardExtraFieldIds.fallback;
        display.fontScale = AppPreferenceSchema::fontSizeScale.fallback;
        return display;
    }
    // Every described field is set explicitly, so none of the display's own defaults remains where
    // the user has chosen otherwise.
    for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
        display.setShown(d.field, m_settings->cardShows(d.field));
    display.extraFieldIds = m_settings->cardExtraFieldIds();
    display.fontScale = m_settings->fontSizeScale();
    return display;
}
