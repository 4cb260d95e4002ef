#pragma once

#include "settings/SettingsPreferences.h"

#include <QPointer>

class AppSettings;

// The settings window's preferences read from and written to the
// application's settings.
class AppSettingsSettingsPreferences : public SettingsPreferences
{
    Q_OBJECT
public:
    explicit AppSettingsSettingsPreferences(AppSettings *settings, QObject *parent = nullptr);

    QStringList columnOrder() const override;
    void setColumnOrder(const QStringList &order) override;
    QStringList availableColumnNames() const override;
    double fontSizeScale() const override;
    void setFontSizeScale(double scale) override;
    qint64 doneColumnExpirationDays() const override;
    void setDoneColumnExpirationDays(qint64 days) override;
    QStringList hiddenIssueTypeIds() const override;
    void setHiddenIssueTypeIds(const QStringList &ids) override;
    QStringList hiddenStatusIds() const override;
    void setHiddenStatusIds(const QStringList &ids) override;
    bool autoRefreshEnabled() const override;
    void setAutoRefreshEnabled(bool enabled) override;
    qint64 autoRefreshInterval() const override;
    void setAutoRefreshInterval(qint64 minutes) override;
    QVariantMap cardSwitches() const override;
    void setCardSwitch(const QString &key, bool on) override;

private:
    QPointer<AppSettings> m_settings;
};
