#pragma once

#include "main/MainPreferences.h"

#include <QPointer>

class AppSettings;

// The main window's preferences read from and written to the application's
// settings.
class AppSettingsMainPreferences : public MainPreferences
{
    Q_OBJECT
public:
    explicit AppSettingsMainPreferences(AppSettings *settings, QObject *parent = nullptr);

    std::optional<QString> selectedProjectKey() const override;
    void setSelectedProjectKey(const std::optional<QString> &key) override;
    std::optional<qint64> selectedBoardId() const override;
    void setSelectedBoardId(std::optional<qint64> id) override;
    bool autoRefreshEnabled() const override;
    qint64 autoRefreshInterval() const override;
    bool sidebarVisible() const override;
    void setSidebarVisible(bool visible) override;
    double detailPanelWidth() const override;
    void setDetailPanelWidth(double width) override;
    bool boardSectionExpanded() const override;
    void setBoardSectionExpanded(bool expanded) override;
    bool releaseSectionExpanded() const override;
    void setReleaseSectionExpanded(bool expanded) override;

private:
    QPointer<AppSettings> m_settings;
};
