#pragma once

#include "main/MainPreferences.h"

#include <QPointer>

class AppSettings;

// The main window's preferences read from and written to the application's
// settings; the sidebar's section states live in the same store under
// "ui.sidebar.boardExpanded" and "ui.sidebar.releaseExpanded".
class AppSettingsMainPreferences : public MainPreferences
{
    Q_OBJECT
public:
    static constexpr char boardExpandedKey[] = "ui.sidebar.boardExpanded";
    static constexpr char releaseExpandedKey[] = "ui.sidebar.releaseExpanded";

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
    bool storedFlag(const char *key) const;
    void storeFlag(const char *key, bool value);

    QPointer<AppSettings> m_settings;
};
