#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The user's preferences as the settings window edits them: the board's
// columns and text size, the filters, the auto-refresh and the card's
// standard fields. The application hands in an adapter over its settings.
// Every assignment is written at once, an unchanged value included.
class SettingsPreferences : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the application")
    Q_PROPERTY(QStringList columnOrder READ columnOrder WRITE setColumnOrder NOTIFY columnOrderChanged)
    // The board's column names, as last seen on a board.
    Q_PROPERTY(QStringList availableColumnNames READ availableColumnNames NOTIFY availableColumnNamesChanged)
    Q_PROPERTY(double fontSizeScale READ fontSizeScale WRITE setFontSizeScale NOTIFY fontSizeScaleChanged)
    Q_PROPERTY(qint64 doneColumnExpirationDays READ doneColumnExpirationDays WRITE setDoneColumnExpirationDays NOTIFY doneColumnExpirationDaysChanged)
    Q_PROPERTY(QStringList hiddenIssueTypeIds READ hiddenIssueTypeIds WRITE setHiddenIssueTypeIds NOTIFY hiddenIssueTypeIdsChanged)
    Q_PROPERTY(QStringList hiddenStatusIds READ hiddenStatusIds WRITE setHiddenStatusIds NOTIFY hiddenStatusIdsChanged)
    Q_PROPERTY(bool autoRefreshEnabled READ autoRefreshEnabled WRITE setAutoRefreshEnabled NOTIFY autoRefreshEnabledChanged)
    // Whole minutes.
    Q_PROPERTY(qint64 autoRefreshInterval READ autoRefreshInterval WRITE setAutoRefreshInterval NOTIFY autoRefreshIntervalChanged)
    // Whether the card shows each standard field, by the key of its switch
    // (CardFieldCatalog::standardSwitches).
    Q_PROPERTY(QVariantMap cardSwitches READ cardSwitches NOTIFY cardSwitchesChanged)
public:
    using QObject::QObject;
    ~SettingsPreferences() override = default;

    virtual QStringList columnOrder() const = 0;
    virtual void setColumnOrder(const QStringList &order) = 0;
    virtual QStringList availableColumnNames() const = 0;
    virtual double fontSizeScale() const = 0;
    virtual void setFontSizeScale(double scale) = 0;
    virtual qint64 doneColumnExpirationDays() const = 0;
    virtual void setDoneColumnExpirationDays(qint64 days) = 0;
    virtual QStringList hiddenIssueTypeIds() const = 0;
    virtual void setHiddenIssueTypeIds(const QStringList &ids) = 0;
    virtual QStringList hiddenStatusIds() const = 0;
    virtual void setHiddenStatusIds(const QStringList &ids) = 0;
    virtual bool autoRefreshEnabled() const = 0;
    virtual void setAutoRefreshEnabled(bool enabled) = 0;
    virtual qint64 autoRefreshInterval() const = 0;
    virtual void setAutoRefreshInterval(qint64 minutes) = 0;
    virtual QVariantMap cardSwitches() const = 0;
    // Ignored for a key that names no standard field's switch.
    Q_INVOKABLE virtual void setCardSwitch(const QString &key, bool on) = 0;

signals:
    void columnOrderChanged();
    void availableColumnNamesChanged();
    void fontSizeScaleChanged();
    void doneColumnExpirationDaysChanged();
    void hiddenIssueTypeIdsChanged();
    void hiddenStatusIdsChanged();
    void autoRefreshEnabledChanged();
    void autoRefreshIntervalChanged();
    void cardSwitchesChanged();
};
