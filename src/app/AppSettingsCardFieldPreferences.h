#pragma once

#include "settings/CardFieldPreferences.h"

#include <QPointer>

class AppSettings;

// The card's additional fields read from and written to the application's settings.
class AppSettingsCardFieldPreferences : public CardFieldPreferences
{
    Q_OBJECT
public:
    explicit AppSettingsCardFieldPreferences(AppSettings *settings, QObject *parent = nullptr);

    QStringList cardExtraFieldIds() const override;
    void setCardExtraFieldIds(const QStringList &ids) override;

private:
    QPointer<AppSettings> m_settings;
};
