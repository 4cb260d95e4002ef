#include "app/AppSettings.h"

#include "core/ChangeRule.h"
#include "app/AppLogging.h"
#include "app/PreferencesStore.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QPointer>

#include <algorithm>

namespace {

// How a preference of each type is read from the store (nothing when the key
// is absent or holds a value of another kind) and written to it (nothing:
// the key is removed).
template<class T>
struct StoredPreference;

template<>
struct StoredPreference<qint64>
{
    static std::optional<qint64> read(const PreferencesStore &store, const QString &key)
    {
        return store.integerValue(key);
    }
    static std::optional<QJsonValue> write(qint64 value) { return QJsonValue(value); }
};

template<>
struct StoredPreference<bool>
{
    static std::optional<bool> read(const PreferencesStore &store, const QString &key) { return store.boolValue(key); }
    static std::optional<QJsonValue> write(bool value) { return QJsonValue(value); }
};

template<>
struct StoredPreference<double>
{
    static std::optional<double> read(const PreferencesStore &store, const QString &key)
    {
        return store.doubleValue(key);
    }
    static std::optional<QJsonValue> write(double value) { return QJsonValue(value); }
};

template<>
struct StoredPreference<QStringList>
{
    static std::optional<QStringList> read(const PreferencesStore &store, const QString &key)
    {
        return store.stringListValue(key);
    }
    static std::optional<QJsonValue> write(const QStringList &value) { return QJsonArray::fromStringList(value); }
};

template<>
struct StoredPreference<QString>
{
    static std::optional<QString> read(const PreferencesStore &store, const QString &key)
    {
        return store.stringValue(key);
    }
    static std::optional<QJsonValue> write(const QString &value) { return QJsonValue(value); }
};

// The members in no particular order.
template<>
struct StoredPreference<QSet<QString>>
{
    static std::optional<QSet<QString>> read(const PreferencesStore &store, const QString &key)
    {
        const std::optional<QStringList> list = store.stringListValue(key);
        if (!list)
            return std::nullopt;
        return QSet<QString>(list->begin(), list->end());
    }
    static std::optional<QJsonValue> write(const QSet<QString> &value)
    {
        return QJsonArray::fromStringList(QStringList(value.begin(), value.end()));
    }
};

template<class T>
struct StoredPreference<std::optional<T>>
{
    static std::optional<std::optional<T>> read(const PreferencesStore &store, const QString &key)
    {
        std::optional<T> value = StoredPreference<T>::read(store, key);
        if (!value)
            return std::nullopt;
        return std::optional<std::optional<T>>(std::in_place, std::move(value));
    }
    static std::optional<QJsonValue> write(const std::optional<T> &value)
    {
        return value ? StoredPreference<T>::write(*value) : std::nullopt;
    }
};

template<class T>
T storedOr(const PreferencesStore &store, const char *key, T fallback)
{
    std::optional<T> stored = StoredPreference<T>::read(store, QString::fromLatin1(key));
    return stored ? std::move(*stored) : std::move(fallback);
}

// What a drag or a slider sets many times a second (the panel's width, the
// board's font scale) reaches the disk once it settles; the rest at once.
PreferencesStore::Write preferenceWriteTiming(const char *key)
{
    const bool streamed = qstrcmp(key, AppPreferenceSchema::detailPanelWidth.key) == 0
                          || qstrcmp(key, AppPreferenceSchema::fontSizeScale.key) == 0;
    return streamed ? PreferencesStore::Write::WhenSettled : PreferencesStore::Write::AtOnce;
}

// Keeps and stores the value; whether it differs from the one it replaces.
template<class T>
bool assignStored(PreferencesStore &store, const char *key, T &member, const T &value)
{
    // A NaN never equals anything, so assigning it always counts as a change.
    const bool changed = !(value == member);
    member = value;
    if (const std::optional<QJsonValue> stored = StoredPreference<T>::write(value))
        store.setValue(QString::fromLatin1(key), *stored, preferenceWriteTiming(key));
    else
        store.remove(QString::fromLatin1(key));
    return changed;
}

template<class T>
void logAssignment(const char *loggedAs, const T &value)
{
    if (!loggedAs)
        return;
    const std::optional<QJsonValue> stored = StoredPreference<T>::write(value);
    const QString text = !stored             ? QStringLiteral("none")
                         : stored->isString() ? stored->toString()
                                              : stored->toVariant().toString();
    qCDebug(lcSettings, "%s: %s", loggedAs, qUtf8Printable(text));
}

} // namespace

template<class T>
T AppSettings::stored(const AppPreference<T> &preference) const
{
    return storedOr(*m_store, preference.key, preference.fallback);
}

template<class T>
void AppSettings::assign(const AppPreference<T> &preference, T &member, const T &value, void (AppSettings::*changed)())
{
    const bool differs = assignStored(*m_store, preference.key, member, value);
    logAssignment(preference.loggedAs, value);
    if (differs)
        emit(this->*changed)();
}

AppSettings::AppSettings(PreferencesStore *store, QObject *parent) : QObject(parent), m_store(store)
{
    // A failed write may come from anyone sharing the store, before or after
    // this object exists; the store remembers it.
    m_store->setWriteListener([self = QPointer<AppSettings>(this)](bool) {
        if (self)
            emit self->storageProblemChanged();
    });
    for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
        m_cardShown.append(storedOr(*m_store, d.preferenceKey, d.shownByDefault));
}

QStringList AppSettings::sortedList(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

void AppSettings::setSelectedProjectKey(const std::optional<QString> &value)
{
    assign(AppPreferenceSchema::selectedProjectKey, m_selectedProjectKey, value,
           &AppSettings::selectedProjectKeyChanged);
}

void AppSettings::setSelectedBoardId(const std::optional<qint64> &value)
{
    assign(AppPreferenceSchema::selectedBoardId, m_selectedBoardId, value, &AppSettings::selectedBoardIdChanged);
}

void AppSettings::setAutoRefreshInterval(qint64 value)
{
    assign(AppPreferenceSchema::autoRefreshInterval, m_autoRefreshInterval, value,
           &AppSettings::autoRefreshIntervalChanged);
}

void AppSettings::setAutoRefreshEnabled(bool value)
{
    assign(AppPreferenceSchema::autoRefreshEnabled, m_autoRefreshEnabled, value,
           &AppSettings::autoRefreshEnabledChanged);
}

void AppSettings::setCardExtraFieldIds(const QStringList &value)
{
    assign(AppPreferenceSchema::cardExtraFieldIds, m_cardExtraFieldIds, value, &AppSettings::cardExtraFieldIdsChanged);
}

void AppSettings::setColumnOrder(const QStringList &value)
{
    assign(AppPreferenceSchema::columnOrder, m_columnOrder, value, &AppSettings::columnOrderChanged);
}

void AppSettings::setFontSizeScale(double value)
{
    assign(AppPreferenceSchema::fontSizeScale, m_fontSizeScale, value, &AppSettings::fontSizeScaleChanged);
}

void AppSettings::setDoneColumnExpirationDays(qint64 value)
{
    assign(AppPreferenceSchema::doneColumnExpirationDays, m_doneColumnExpirationDays, value,
           &AppSettings::doneColumnExpirationDaysChanged);
}

void AppSettings::setSidebarVisible(bool value)
{
    assign(AppPreferenceSchema::sidebarVisible, m_sidebarVisible, value, &AppSettings::sidebarVisibleChanged);
}

void AppSettings::setBoardSectionExpanded(bool value)
{
    assign(AppPreferenceSchema::boardSectionExpanded, m_boardSectionExpanded, value,
           &AppSettings::boardSectionExpandedChanged);
}

void AppSettings::setReleaseSectionExpanded(bool value)
{
    assign(AppPreferenceSchema::releaseSectionExpanded, m_releaseSectionExpanded, value,
           &AppSettings::releaseSectionExpandedChanged);
}

void AppSettings::setDetailPanelWidth(double value)
{
    assign(AppPreferenceSchema::detailPanelWidth, m_detailPanelWidth, value, &AppSettings::detailPanelWidthChanged);
}

void AppSettings::setHiddenIssueTypeIds(const QSet<QString> &value)
{
    assign(AppPreferenceSchema::hiddenIssueTypeIds, m_hiddenIssueTypeIds, value,
           &AppSettings::hiddenIssueTypeIdsChanged);
}

void AppSettings::setHiddenIssueTypeIdsList(const QStringList &value)
{
    setHiddenIssueTypeIds(QSet<QString>(value.begin(), value.end()));
}

void AppSettings::setHiddenStatusIds(const QSet<QString> &value)
{
    assign(AppPreferenceSchema::hiddenStatusIds, m_hiddenStatusIds, value, &AppSettings::hiddenStatusIdsChanged);
}

void AppSettings::setHiddenStatusIdsList(const QStringList &value)
{
    setHiddenStatusIds(QSet<QString>(value.begin(), value.end()));
}

bool AppSettings::cardShows(CardField field) const
{
    return m_cardShown.value(qsizetype(field));
}

void AppSettings::setCardShows(CardField field, bool value)
{
    const CardFieldDescriptions::Description &d = CardFieldDescriptions::of(field);
    bool &shown = m_cardShown[qsizetype(field)];
    const bool changed = assignStored(*m_store, d.preferenceKey, shown, value);
    if (!changed)
        return;
    switch (field) {
#define TAVOLIN_CARD_SWITCH_EMIT(field, key, part, jiraId, label, shown)                                            \
    case CardField::field:                                                                                          \
        emit cardShow##field##Changed();                                                                            \
        break;
        TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_SWITCH_EMIT)
#undef TAVOLIN_CARD_SWITCH_EMIT
    }
    emit cardShownFieldsChanged();
}

void AppSettings::setAvailableColumnNames(const QStringList &value)
{
    assignChanged(this, m_availableColumnNames, value, &AppSettings::availableColumnNamesChanged);
}

QString AppSettings::storageProblem() const
{
    QStringList problems;
    if (m_store->damagedFileSetAside()) {
        problems.append(tr("Your preferences file was damaged, so some preferences are back to their defaults; "
                           "the old file was kept as %1.")
                            .arg(m_store->damagedFilePath()));
    } else if (m_store->foundDamaged()) {
        // Nothing is written over it, so this also covers the failed writes.
        return tr("Your preferences file %1 is damaged, so some preferences are back to their defaults and "
                  "changes will be lost when you quit; move that file away, then start Tavolin again.")
            .arg(m_store->damagedFilePath());
    }
    if (m_store->writeFailed()) {
        problems.append(tr("Your preferences can't be saved to %1, so changes will be lost when you quit; "
                           "check that you can write to that folder and that the disk has room.")
                            .arg(m_store->filePath()));
    }
    return problems.join(QLatin1Char('\n'));
}
