#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

#include <optional>

// The user's preferences as the main window uses them: the remembered
// project and board, the auto-refresh settings, the sidebar and the detail
// panel. The application hands in an adapter over its settings; tests a
// plain in-memory one.
class MainPreferences : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the application")
    Q_PROPERTY(bool sidebarVisible READ sidebarVisible WRITE setSidebarVisible NOTIFY sidebarVisibleChanged)
    Q_PROPERTY(double detailPanelWidth READ detailPanelWidth WRITE setDetailPanelWidth NOTIFY detailPanelWidthChanged)
    Q_PROPERTY(bool boardSectionExpanded READ boardSectionExpanded WRITE setBoardSectionExpanded NOTIFY sectionsExpandedChanged)
    Q_PROPERTY(bool releaseSectionExpanded READ releaseSectionExpanded WRITE setReleaseSectionExpanded NOTIFY sectionsExpandedChanged)
public:
    using QObject::QObject;
    ~MainPreferences() override = default;

    // Each assignment is written, an unchanged value included; none removes it.
    virtual std::optional<QString> selectedProjectKey() const = 0;
    virtual void setSelectedProjectKey(const std::optional<QString> &key) = 0;
    virtual std::optional<qint64> selectedBoardId() const = 0;
    virtual void setSelectedBoardId(std::optional<qint64> id) = 0;

    virtual bool autoRefreshEnabled() const = 0;
    // Whole minutes; less than 1 means no automatic refresh.
    virtual qint64 autoRefreshInterval() const = 0;

    virtual bool sidebarVisible() const = 0;
    virtual void setSidebarVisible(bool visible) = 0;
    // Points; the stored value may lie outside what a drag produces.
    virtual double detailPanelWidth() const = 0;
    virtual void setDetailPanelWidth(double width) = 0;
    // Sidebar sections, expanded unless the user collapsed them.
    virtual bool boardSectionExpanded() const = 0;
    virtual void setBoardSectionExpanded(bool expanded) = 0;
    virtual bool releaseSectionExpanded() const = 0;
    virtual void setReleaseSectionExpanded(bool expanded) = 0;

signals:
    // Either auto-refresh preference changed.
    void autoRefreshChanged();
    void columnOrderChanged();
    void detailPanelWidthChanged();
    void sidebarVisibleChanged();
    void sectionsExpandedChanged();
};
