/*
 * Passes the list of extra card fields between AppSettings and the users of CardFieldPreferences,
 * along with its change signal. Without settings, reading gives the schema's fallback and writing
 * does nothing.
 */
#include "app/AppSettingsCardFieldPreferences.h"

#include "app/AppPreferenceSchema.h"
#include "app/AppSettings.h"

AppSettingsCardFieldPreferences::AppSettingsCardFieldPreferences(AppSettings *settings, QObject *parent)
    : CardFieldPreferences(parent), m_settings(settings)
{
    if (settings) {
        connect(settings, &AppSettings::cardExtraFieldIdsChanged, this,
                &CardFieldPreferences::cardExtraFieldIdsChanged);
    }
}

QStringList AppSettingsCardFieldPreferences::cardExtraFieldIds() const
{
    return m_settings ? m_settings->cardExtraFieldIds() : AppPreferenceSchema::cardExtraFieldIds.fallback;
}

void AppSettingsCardFieldPreferences::setCardExtraFieldIds(const QStringList &ids)
{
    if (m_settings)
        m_settings->setCardExtraFieldIds(ids);
}
