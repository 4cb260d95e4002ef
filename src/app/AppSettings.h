#pragma once

#include "app/AppPreferenceSchema.h"
#include "model/CardFieldDescriptions.h"

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class PreferencesStore;

// The card's switches, one for each row of TAVOLIN_CARD_FIELDS; undefined
// again after the class.
#define TAVOLIN_CARD_SWITCH_PROPERTY(field, key, part, jiraId, label, shown)                                        \
    Q_PROPERTY(bool cardShow##field READ cardShow##field WRITE setCardShow##field NOTIFY cardShow##field##Changed)
#define TAVOLIN_CARD_SWITCH_ACCESSORS(field, key, part, jiraId, label, shown)                                       \
    bool cardShow##field() const { return cardShows(CardField::field); }                                            \
    void setCardShow##field(bool value) { setCardShows(CardField::field, value); }
#define TAVOLIN_CARD_SWITCH_SIGNAL(field, key, part, jiraId, label, shown) void cardShow##field##Changed();

// Every user preference, observable. Built once at start-up over the
// shared preferences store (it reads the keys there once and never listens
// to the store again). Every assignment writes its key at once, an
// unchanged value included; observers hear only of real changes. A stored
// value of the wrong kind reads as the default and stays in the store until
// the property is next assigned.
//
// The preferences are those of AppPreferenceSchema, each with a getter, a
// setter and a change signal of its name, and a switch for each of the
// card's standard fields, the rows of TAVOLIN_CARD_FIELDS (`cardShowLabels`,
// stored under its key of CardFieldDescriptions). QML sees an optional
// preference as a value or null, and a set as a sorted list.
class AppSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

    // QML reads whether one is chosen and the choice ("" or 0 while none is),
    // and calls clearX() for none.
    Q_PROPERTY(bool hasSelectedProjectKey READ hasSelectedProjectKey NOTIFY selectedProjectKeyChanged)
    Q_PROPERTY(QString selectedProjectKey READ selectedProjectKeyOrEmpty WRITE setSelectedProjectKeyValue NOTIFY selectedProjectKeyChanged)
    Q_PROPERTY(bool hasSelectedBoardId READ hasSelectedBoardId NOTIFY selectedBoardIdChanged)
    Q_PROPERTY(qint64 selectedBoardId READ selectedBoardIdOrEmpty WRITE setSelectedBoardIdValue NOTIFY selectedBoardIdChanged)
    Q_PROPERTY(qint64 autoRefreshInterval READ autoRefreshInterval WRITE setAutoRefreshInterval NOTIFY autoRefreshIntervalChanged)
    Q_PROPERTY(bool autoRefreshEnabled READ autoRefreshEnabled WRITE setAutoRefreshEnabled NOTIFY autoRefreshEnabledChanged)
    Q_PROPERTY(QStringList cardExtraFieldIds READ cardExtraFieldIds WRITE setCardExtraFieldIds NOTIFY cardExtraFieldIdsChanged)
    Q_PROPERTY(QStringList columnOrder READ columnOrder WRITE setColumnOrder NOTIFY columnOrderChanged)
    Q_PROPERTY(double fontSizeScale READ fontSizeScale WRITE setFontSizeScale NOTIFY fontSizeScaleChanged)
    Q_PROPERTY(qint64 doneColumnExpirationDays READ doneColumnExpirationDays WRITE setDoneColumnExpirationDays NOTIFY doneColumnExpirationDaysChanged)
    Q_PROPERTY(bool sidebarVisible READ sidebarVisible WRITE setSidebarVisible NOTIFY sidebarVisibleChanged)
    Q_PROPERTY(bool boardSectionExpanded READ boardSectionExpanded WRITE setBoardSectionExpanded NOTIFY boardSectionExpandedChanged)
    Q_PROPERTY(bool releaseSectionExpanded READ releaseSectionExpanded WRITE setReleaseSectionExpanded NOTIFY releaseSectionExpandedChanged)
    Q_PROPERTY(double detailPanelWidth READ detailPanelWidth WRITE setDetailPanelWidth NOTIFY detailPanelWidthChanged)
    Q_PROPERTY(QStringList hiddenIssueTypeIds READ hiddenIssueTypeIdsList WRITE setHiddenIssueTypeIdsList NOTIFY hiddenIssueTypeIdsChanged)
    Q_PROPERTY(QStringList hiddenStatusIds READ hiddenStatusIdsList WRITE setHiddenStatusIdsList NOTIFY hiddenStatusIdsChanged)
    TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_SWITCH_PROPERTY)
    // What the user should know about the preferences file, one sentence a
    // line: a damaged file found at start (and where it was kept), and a
    // file that cannot be written (the preferences then last only until
    // quit); empty otherwise.
    Q_PROPERTY(QString storageProblem READ storageProblem NOTIFY storageProblemChanged)
    // The names of the board's columns, for the settings; not stored.
    Q_PROPERTY(QStringList availableColumnNames READ availableColumnNames WRITE setAvailableColumnNames NOTIFY availableColumnNamesChanged)

public:
    explicit AppSettings(PreferencesStore *store, QObject *parent = nullptr);

    PreferencesStore *store() const { return m_store; }
    QString storageProblem() const;

    // A set's members as QML sees them: sorted.
    static QStringList sortedList(const QSet<QString> &set);

    std::optional<QString> selectedProjectKey() const { return m_selectedProjectKey; }
    void setSelectedProjectKey(const std::optional<QString> &value);
    bool hasSelectedProjectKey() const { return m_selectedProjectKey.has_value(); }
    QString selectedProjectKeyOrEmpty() const { return m_selectedProjectKey.value_or(QString()); }
    void setSelectedProjectKeyValue(const QString &value) { setSelectedProjectKey(value); }
    Q_INVOKABLE void clearSelectedProjectKey() { setSelectedProjectKey(std::nullopt); }

    std::optional<qint64> selectedBoardId() const { return m_selectedBoardId; }
    void setSelectedBoardId(const std::optional<qint64> &value);
    bool hasSelectedBoardId() const { return m_selectedBoardId.has_value(); }
    qint64 selectedBoardIdOrEmpty() const { return m_selectedBoardId.value_or(0); }
    void setSelectedBoardIdValue(qint64 value) { setSelectedBoardId(value); }
    Q_INVOKABLE void clearSelectedBoardId() { setSelectedBoardId(std::nullopt); }

    qint64 autoRefreshInterval() const { return m_autoRefreshInterval; }
    void setAutoRefreshInterval(qint64 value);

    bool autoRefreshEnabled() const { return m_autoRefreshEnabled; }
    void setAutoRefreshEnabled(bool value);

    QStringList cardExtraFieldIds() const { return m_cardExtraFieldIds; }
    void setCardExtraFieldIds(const QStringList &value);

    QStringList columnOrder() const { return m_columnOrder; }
    void setColumnOrder(const QStringList &value);

    double fontSizeScale() const { return m_fontSizeScale; }
    void setFontSizeScale(double value);

    qint64 doneColumnExpirationDays() const { return m_doneColumnExpirationDays; }
    void setDoneColumnExpirationDays(qint64 value);

    bool sidebarVisible() const { return m_sidebarVisible; }
    void setSidebarVisible(bool value);

    bool boardSectionExpanded() const { return m_boardSectionExpanded; }
    void setBoardSectionExpanded(bool value);

    bool releaseSectionExpanded() const { return m_releaseSectionExpanded; }
    void setReleaseSectionExpanded(bool value);

    double detailPanelWidth() const { return m_detailPanelWidth; }
    void setDetailPanelWidth(double value);

    QSet<QString> hiddenIssueTypeIds() const { return m_hiddenIssueTypeIds; }
    void setHiddenIssueTypeIds(const QSet<QString> &value);
    QStringList hiddenIssueTypeIdsList() const { return sortedList(m_hiddenIssueTypeIds); }
    void setHiddenIssueTypeIdsList(const QStringList &value);

    QSet<QString> hiddenStatusIds() const { return m_hiddenStatusIds; }
    void setHiddenStatusIds(const QSet<QString> &value);
    QStringList hiddenStatusIdsList() const { return sortedList(m_hiddenStatusIds); }
    void setHiddenStatusIdsList(const QStringList &value);

    // The card's switches. A change is told by the field's own signal, then
    // by cardShownFieldsChanged.
    bool cardShows(CardField field) const;
    void setCardShows(CardField field, bool value);
    TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_SWITCH_ACCESSORS)

    QStringList availableColumnNames() const { return m_availableColumnNames; }
    void setAvailableColumnNames(const QStringList &value);

signals:
    void selectedProjectKeyChanged();
    void selectedBoardIdChanged();
    void autoRefreshIntervalChanged();
    void autoRefreshEnabledChanged();
    void cardExtraFieldIdsChanged();
    void columnOrderChanged();
    void fontSizeScaleChanged();
    void doneColumnExpirationDaysChanged();
    void sidebarVisibleChanged();
    void boardSectionExpandedChanged();
    void releaseSectionExpandedChanged();
    void detailPanelWidthChanged();
    void hiddenIssueTypeIdsChanged();
    void hiddenStatusIdsChanged();
    TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_SWITCH_SIGNAL)
    void cardShownFieldsChanged();
    void availableColumnNamesChanged();
    void storageProblemChanged();

private:
    // The preference as the store holds it, or its default.
    template<class T>
    T stored(const AppPreference<T> &preference) const;
    // Keeps, stores and logs the value, and emits `changed` if it differs
    // from the one it replaces.
    template<class T>
    void assign(const AppPreference<T> &preference, T &member, const T &value, void (AppSettings::*changed)());

    PreferencesStore *m_store;
    // Read once, in this order, after the store is known.
    std::optional<QString> m_selectedProjectKey = stored(AppPreferenceSchema::selectedProjectKey);
    std::optional<qint64> m_selectedBoardId = stored(AppPreferenceSchema::selectedBoardId);
    qint64 m_autoRefreshInterval = stored(AppPreferenceSchema::autoRefreshInterval);
    bool m_autoRefreshEnabled = stored(AppPreferenceSchema::autoRefreshEnabled);
    QStringList m_cardExtraFieldIds = stored(AppPreferenceSchema::cardExtraFieldIds);
    QStringList m_columnOrder = stored(AppPreferenceSchema::columnOrder);
    double m_fontSizeScale = stored(AppPreferenceSchema::fontSizeScale);
    qint64 m_doneColumnExpirationDays = stored(AppPreferenceSchema::doneColumnExpirationDays);
    bool m_sidebarVisible = stored(AppPreferenceSchema::sidebarVisible);
    bool m_boardSectionExpanded = stored(AppPreferenceSchema::boardSectionExpanded);
    bool m_releaseSectionExpanded = stored(AppPreferenceSchema::releaseSectionExpanded);
    double m_detailPanelWidth = stored(AppPreferenceSchema::detailPanelWidth);
    QSet<QString> m_hiddenIssueTypeIds = stored(AppPreferenceSchema::hiddenIssueTypeIds);
    QSet<QString> m_hiddenStatusIds = stored(AppPreferenceSchema::hiddenStatusIds);
    QList<bool> m_cardShown; // by field
    QStringList m_availableColumnNames;
};

#undef TAVOLIN_CARD_SWITCH_PROPERTY
#undef TAVOLIN_CARD_SWITCH_ACCESSORS
#undef TAVOLIN_CARD_SWITCH_SIGNAL
