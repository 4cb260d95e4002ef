/*
 * Declares the adapter through which the board reads and changes preferences without depending on
 * AppSettings itself.
 */
#pragma once

#include "board/BoardPreferences.h"

#include <QPointer>

class AppSettings;

// The board's preferences read from and written to the application's settings.
class AppSettingsBoardPreferences : public BoardPreferences
{
    Q_OBJECT
public:
    explicit AppSettingsBoardPreferences(AppSettings *settings, QObject *parent = nullptr);

    std::optional<qint64> selectedBoardId() const override;
    QStringList columnOrder() const override;
    qint64 doneColumnExpirationDays() const override;
    QSet<QString> hiddenIssueTypeIds() const override;
    QSet<QString> hiddenStatusIds() const override;
    void setHiddenIssueTypeIds(const QSet<QString> &ids) override;
    void setHiddenStatusIds(const QSet<QString> &ids) override;
    void setAvailableColumnNames(const QStringList &names) override;
    BoardCardDisplay cardDisplay() const override;

private:
    // Not owned. It turns null when the settings are destroyed, and every method tests it before
    // use, so this object may outlive them.
    QPointer<AppSettings> m_settings;
};
