#pragma once

#include "model/CardFieldDescriptions.h"

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class PreferencesStore;

// Every user preference, observable. Built once at start-up over the
// shared preferences store (it reads the keys there once and never listens
// to the store again). Every assignment writes its key at once, an
// unchanged value included; observers hear only of real changes. A stored
// value of the wrong kind reads as the default and stays in the store until
// the property is next assigned.
class AppSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

    // For QML: null/undefined when nothing is selected.
    Q_PROPERTY(QVariant selectedProjectKey READ selectedProjectKeyValue WRITE setSelectedProjectKeyValue NOTIFY selectedProjectKeyChanged)
    Q_PROPERTY(QVariant selectedBoardId READ selectedBoardIdValue WRITE setSelectedBoardIdValue NOTIFY selectedBoardIdChanged)
    Q_PROPERTY(qint64 autoRefreshInterval READ autoRefreshInterval WRITE setAutoRefreshInterval NOTIFY autoRefreshIntervalChanged)
    Q_PROPERTY(bool autoRefreshEnabled READ autoRefreshEnabled WRITE setAutoRefreshEnabled NOTIFY autoRefreshEnabledChanged)
    Q_PROPERTY(bool cardShowAssignee READ cardShowAssignee WRITE setCardShowAssignee NOTIFY cardShowAssigneeChanged)
    Q_PROPERTY(bool cardShowPriority READ cardShowPriority WRITE setCardShowPriority NOTIFY cardShowPriorityChanged)
    Q_PROPERTY(bool cardShowIssueType READ cardShowIssueType WRITE setCardShowIssueType NOTIFY cardShowIssueTypeChanged)
    Q_PROPERTY(bool cardShowLabels READ cardShowLabels WRITE setCardShowLabels NOTIFY cardShowLabelsChanged)
    Q_PROPERTY(bool cardShowFixVersion READ cardShowFixVersion WRITE setCardShowFixVersion NOTIFY cardShowFixVersionChanged)
    Q_PROPERTY(bool cardShowEpic READ cardShowEpic WRITE setCardShowEpic NOTIFY cardShowEpicChanged)
    Q_PROPERTY(bool cardShowStoryPoints READ cardShowStoryPoints WRITE setCardShowStoryPoints NOTIFY cardShowStoryPointsChanged)
    Q_PROPERTY(bool cardShowDueDate READ cardShowDueDate WRITE setCardShowDueDate NOTIFY cardShowDueDateChanged)
    Q_PROPERTY(QStringList cardExtraFieldIds READ cardExtraFieldIds WRITE setCardExtraFieldIds NOTIFY cardExtraFieldIdsChanged)
    Q_PROPERTY(QStringList columnOrder READ columnOrder WRITE setColumnOrder NOTIFY columnOrderChanged)
    Q_PROPERTY(double fontSizeScale READ fontSizeScale WRITE setFontSizeScale NOTIFY fontSizeScaleChanged)
    Q_PROPERTY(qint64 doneColumnExpirationDays READ doneColumnExpirationDays WRITE setDoneColumnExpirationDays NOTIFY doneColumnExpirationDaysChanged)
    Q_PROPERTY(bool sidebarVisible READ sidebarVisible WRITE setSidebarVisible NOTIFY sidebarVisibleChanged)
    Q_PROPERTY(double detailPanelWidth READ detailPanelWidth WRITE setDetailPanelWidth NOTIFY detailPanelWidthChanged)
    // What the user should know about the preferences file, one sentence a
    // line: a damaged file found at start (and where it was kept), and a
    // file that cannot be written (the preferences then last only until
    // quit); empty otherwise.
    Q_PROPERTY(QString storageProblem READ storageProblem NOTIFY storageProblemChanged)
    // For QML: the members sorted.
    Q_PROPERTY(QStringList hiddenIssueTypeIds READ hiddenIssueTypeIdsList WRITE setHiddenIssueTypeIdsList NOTIFY hiddenIssueTypeIdsChanged)
    Q_PROPERTY(QStringList hiddenStatusIds READ hiddenStatusIdsList WRITE setHiddenStatusIdsList NOTIFY hiddenStatusIdsChanged)
    Q_PROPERTY(QStringList availableColumnNames READ availableColumnNames WRITE setAvailableColumnNames NOTIFY availableColumnNamesChanged)

public:
    // Keys of the preferences store (the card's switches keep theirs in
    // CardFieldDescriptions).
    static constexpr char selectedProjectKeyKey[] = "selectedProjectKey";
    static constexpr char selectedBoardIdKey[] = "selectedBoardId";
    static constexpr char autoRefreshIntervalKey[] = "autoRefreshInterval";
    static constexpr char autoRefreshEnabledKey[] = "autoRefreshEnabled";
    static constexpr char cardExtraFieldIdsKey[] = "cardConfig.customFieldIds";
    static constexpr char columnOrderKey[] = "board.columnOrder";
    static constexpr char fontSizeScaleKey[] = "board.fontSizeScale";
    static constexpr char doneColumnExpirationDaysKey[] = "board.doneColumnExpirationDays";
    static constexpr char sidebarVisibleKey[] = "ui.sidebarVisible";
    static constexpr char detailPanelWidthKey[] = "ui.detailPanelWidth";
    static constexpr char hiddenIssueTypeIdsKey[] = "filter.hiddenIssueTypeIds";
    static constexpr char hiddenStatusIdsKey[] = "filter.hiddenStatusIds";

    explicit AppSettings(PreferencesStore *store, QObject *parent = nullptr);

    PreferencesStore *store() const { return m_store; }
    QString storageProblem() const;

    std::optional<QString> selectedProjectKey() const { return m_selectedProjectKey; }
    void setSelectedProjectKey(const std::optional<QString> &value);
    std::optional<qint64> selectedBoardId() const { return m_selectedBoardId; }
    void setSelectedBoardId(std::optional<qint64> value);

    qint64 autoRefreshInterval() const { return m_autoRefreshInterval; }
    void setAutoRefreshInterval(qint64 value);
    bool autoRefreshEnabled() const { return m_autoRefreshEnabled; }
    void setAutoRefreshEnabled(bool value);
    bool cardShowAssignee() const { return cardShows(CardField::Assignee); }
    void setCardShowAssignee(bool value) { setCardShows(CardField::Assignee, value); }
    bool cardShowPriority() const { return cardShows(CardField::Priority); }
    void setCardShowPriority(bool value) { setCardShows(CardField::Priority, value); }
    bool cardShowIssueType() const { return cardShows(CardField::IssueType); }
    void setCardShowIssueType(bool value) { setCardShows(CardField::IssueType, value); }
    bool cardShowLabels() const { return cardShows(CardField::Labels); }
    void setCardShowLabels(bool value) { setCardShows(CardField::Labels, value); }
    bool cardShowFixVersion() const { return cardShows(CardField::FixVersion); }
    void setCardShowFixVersion(bool value) { setCardShows(CardField::FixVersion, value); }
    bool cardShowEpic() const { return cardShows(CardField::Epic); }
    void setCardShowEpic(bool value) { setCardShows(CardField::Epic, value); }
    bool cardShowStoryPoints() const { return cardShows(CardField::StoryPoints); }
    void setCardShowStoryPoints(bool value) { setCardShows(CardField::StoryPoints, value); }
    bool cardShowDueDate() const { return cardShows(CardField::DueDate); }
    void setCardShowDueDate(bool value) { setCardShows(CardField::DueDate, value); }
    // The card's switches, each stored under its key of CardFieldDescriptions.
    // A change is told by the field's own signal, then by cardShownFieldsChanged.
    bool cardShows(CardField field) const;
    void setCardShows(CardField field, bool value);
    QStringList cardExtraFieldIds() const { return m_cardExtraFieldIds; }
    void setCardExtraFieldIds(const QStringList & value);
    QStringList columnOrder() const { return m_columnOrder; }
    void setColumnOrder(const QStringList & value);
    double fontSizeScale() const { return m_fontSizeScale; }
    void setFontSizeScale(double value);
    qint64 doneColumnExpirationDays() const { return m_doneColumnExpirationDays; }
    void setDoneColumnExpirationDays(qint64 value);
    bool sidebarVisible() const { return m_sidebarVisible; }
    void setSidebarVisible(bool value);
    double detailPanelWidth() const { return m_detailPanelWidth; }
    void setDetailPanelWidth(double value);
    QSet<QString> hiddenIssueTypeIds() const { return m_hiddenIssueTypeIds; }
    void setHiddenIssueTypeIds(const QSet<QString> &value);
    QSet<QString> hiddenStatusIds() const { return m_hiddenStatusIds; }
    void setHiddenStatusIds(const QSet<QString> &value);
    QStringList availableColumnNames() const { return m_availableColumnNames; }
    void setAvailableColumnNames(const QStringList &value);

    QVariant selectedProjectKeyValue() const;
    void setSelectedProjectKeyValue(const QVariant &value);
    QVariant selectedBoardIdValue() const;
    void setSelectedBoardIdValue(const QVariant &value);
    QStringList hiddenIssueTypeIdsList() const;
    void setHiddenIssueTypeIdsList(const QStringList &value);
    QStringList hiddenStatusIdsList() const;
    void setHiddenStatusIdsList(const QStringList &value);

signals:
    void selectedProjectKeyChanged();
    void selectedBoardIdChanged();
    void autoRefreshIntervalChanged();
    void autoRefreshEnabledChanged();
    void cardShowAssigneeChanged();
    void cardShowPriorityChanged();
    void cardShowIssueTypeChanged();
    void cardShowLabelsChanged();
    void cardShowFixVersionChanged();
    void cardShowEpicChanged();
    void cardShowStoryPointsChanged();
    void cardShowDueDateChanged();
    void cardShownFieldsChanged();
    void cardExtraFieldIdsChanged();
    void columnOrderChanged();
    void fontSizeScaleChanged();
    void doneColumnExpirationDaysChanged();
    void sidebarVisibleChanged();
    void detailPanelWidthChanged();
    void hiddenIssueTypeIdsChanged();
    void hiddenStatusIdsChanged();
    void availableColumnNamesChanged();
    void storageProblemChanged();

private:
    PreferencesStore *m_store;
    std::optional<QString> m_selectedProjectKey;
    std::optional<qint64> m_selectedBoardId;
    qint64 m_autoRefreshInterval = 5;
    bool m_autoRefreshEnabled = true;
    QList<bool> m_cardShown; // by field
    QStringList m_cardExtraFieldIds;
    QStringList m_columnOrder;
    double m_fontSizeScale = 1.0;
    qint64 m_doneColumnExpirationDays = 0;
    bool m_sidebarVisible = true;
    double m_detailPanelWidth = 520.0;
    QSet<QString> m_hiddenIssueTypeIds;
    QSet<QString> m_hiddenStatusIds;
    QStringList m_availableColumnNames;
};
