#include "app/AppSettings.h"

#include "app/AppLogging.h"
#include "app/PreferencesStore.h"

#include <QJsonArray>
#include <QPointer>
#include <QJsonValue>
#include <QMetaProperty>

#include <algorithm>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

QJsonArray toArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

QStringList sortedMembers(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

AppSettings::AppSettings(PreferencesStore *store, QObject *parent) : QObject(parent), m_store(store)
{
    // A failed write may come from anyone sharing the store, before or after
    // this object exists; the store remembers it.
    m_store->setWriteListener([self = QPointer<AppSettings>(this)](bool) {
        if (self)
            emit self->storageProblemChanged();
    });
    m_selectedProjectKey = m_store->stringValue(key(selectedProjectKeyKey));
    m_selectedBoardId = m_store->integerValue(key(selectedBoardIdKey));
    m_autoRefreshInterval = m_store->integerValue(key(autoRefreshIntervalKey)).value_or(m_autoRefreshInterval);
    m_autoRefreshEnabled = m_store->boolValue(key(autoRefreshEnabledKey)).value_or(m_autoRefreshEnabled);
    for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
        m_cardShown.append(m_store->boolValue(key(d.preferenceKey)).value_or(d.shownByDefault));
    m_cardExtraFieldIds = m_store->stringListValue(key(cardExtraFieldIdsKey)).value_or(m_cardExtraFieldIds);
    m_columnOrder = m_store->stringListValue(key(columnOrderKey)).value_or(m_columnOrder);
    m_fontSizeScale = m_store->doubleValue(key(fontSizeScaleKey)).value_or(m_fontSizeScale);
    m_doneColumnExpirationDays = m_store->integerValue(key(doneColumnExpirationDaysKey)).value_or(m_doneColumnExpirationDays);
    m_sidebarVisible = m_store->boolValue(key(sidebarVisibleKey)).value_or(m_sidebarVisible);
    m_detailPanelWidth = m_store->doubleValue(key(detailPanelWidthKey)).value_or(m_detailPanelWidth);
    const QStringList hiddenIssueTypeIdsStored = m_store->stringListValue(key(hiddenIssueTypeIdsKey)).value_or(QStringList());
    m_hiddenIssueTypeIds = QSet<QString>(hiddenIssueTypeIdsStored.begin(), hiddenIssueTypeIdsStored.end());
    const QStringList hiddenStatusIdsStored = m_store->stringListValue(key(hiddenStatusIdsKey)).value_or(QStringList());
    m_hiddenStatusIds = QSet<QString>(hiddenStatusIdsStored.begin(), hiddenStatusIdsStored.end());
}

void AppSettings::setSelectedProjectKey(const std::optional<QString> &value)
{
    const bool changed = value != m_selectedProjectKey;
    m_selectedProjectKey = value;
    if (value)
        m_store->setValue(key(selectedProjectKeyKey), *value);
    else
        m_store->remove(key(selectedProjectKeyKey));
    qCDebug(lcSettings, "Selected project: %s", value ? qUtf8Printable(*value) : "none");
    if (changed)
        emit selectedProjectKeyChanged();
}

void AppSettings::setSelectedBoardId(std::optional<qint64> value)
{
    const bool changed = value != m_selectedBoardId;
    m_selectedBoardId = value;
    if (value)
        m_store->setValue(key(selectedBoardIdKey), *value);
    else
        m_store->remove(key(selectedBoardIdKey));
    qCDebug(lcSettings, "Selected board: %s", value ? QByteArray::number(*value).constData() : "none");
    if (changed)
        emit selectedBoardIdChanged();
}

void AppSettings::setAutoRefreshInterval(qint64 value)
{
    const bool changed = !(value == m_autoRefreshInterval);
    m_autoRefreshInterval = value;
    m_store->setValue(key(autoRefreshIntervalKey), QJsonValue(value));
    if (changed)
        emit autoRefreshIntervalChanged();
}

void AppSettings::setAutoRefreshEnabled(bool value)
{
    const bool changed = !(value == m_autoRefreshEnabled);
    m_autoRefreshEnabled = value;
    m_store->setValue(key(autoRefreshEnabledKey), QJsonValue(value));
    if (changed)
        emit autoRefreshEnabledChanged();
}

bool AppSettings::cardShows(CardField field) const
{
    return m_cardShown.value(qsizetype(field));
}

void AppSettings::setCardShows(CardField field, bool value)
{
    const CardFieldDescriptions::Description &d = CardFieldDescriptions::of(field);
    const bool changed = value != m_cardShown.at(qsizetype(field));
    m_cardShown[qsizetype(field)] = value;
    m_store->setValue(key(d.preferenceKey), QJsonValue(value));
    if (!changed)
        return;
    const QMetaObject *meta = metaObject();
    const int index = meta->indexOfProperty(d.settingName);
    Q_ASSERT(index >= 0);
    if (index >= 0)
        meta->property(index).notifySignal().invoke(this);
    emit cardShownFieldsChanged();
}

void AppSettings::setCardExtraFieldIds(const QStringList & value)
{
    const bool changed = !(value == m_cardExtraFieldIds);
    m_cardExtraFieldIds = value;
    m_store->setValue(key(cardExtraFieldIdsKey), toArray(value));
    if (changed)
        emit cardExtraFieldIdsChanged();
}

void AppSettings::setColumnOrder(const QStringList & value)
{
    const bool changed = !(value == m_columnOrder);
    m_columnOrder = value;
    m_store->setValue(key(columnOrderKey), toArray(value));
    if (changed)
        emit columnOrderChanged();
}

void AppSettings::setFontSizeScale(double value)
{
    // A NaN never equals anything, so assigning it always counts as a change.
    const bool changed = !(value == m_fontSizeScale);
    m_fontSizeScale = value;
    m_store->setValue(key(fontSizeScaleKey), QJsonValue(value));
    if (changed)
        emit fontSizeScaleChanged();
}

void AppSettings::setDoneColumnExpirationDays(qint64 value)
{
    const bool changed = !(value == m_doneColumnExpirationDays);
    m_doneColumnExpirationDays = value;
    m_store->setValue(key(doneColumnExpirationDaysKey), QJsonValue(value));
    if (changed)
        emit doneColumnExpirationDaysChanged();
}

void AppSettings::setSidebarVisible(bool value)
{
    const bool changed = !(value == m_sidebarVisible);
    m_sidebarVisible = value;
    m_store->setValue(key(sidebarVisibleKey), QJsonValue(value));
    if (changed)
        emit sidebarVisibleChanged();
}

void AppSettings::setDetailPanelWidth(double value)
{
    // A NaN never equals anything, so assigning it always counts as a change.
    const bool changed = !(value == m_detailPanelWidth);
    m_detailPanelWidth = value;
    m_store->setValue(key(detailPanelWidthKey), QJsonValue(value));
    if (changed)
        emit detailPanelWidthChanged();
}

void AppSettings::setHiddenIssueTypeIds(const QSet<QString> &value)
{
    const bool changed = value != m_hiddenIssueTypeIds;
    m_hiddenIssueTypeIds = value;
    m_store->setValue(key(hiddenIssueTypeIdsKey), toArray(QStringList(value.begin(), value.end())));
    if (changed)
        emit hiddenIssueTypeIdsChanged();
}

QStringList AppSettings::hiddenIssueTypeIdsList() const
{
    return sortedMembers(m_hiddenIssueTypeIds);
}

void AppSettings::setHiddenIssueTypeIdsList(const QStringList &value)
{
    setHiddenIssueTypeIds(QSet<QString>(value.begin(), value.end()));
}

void AppSettings::setHiddenStatusIds(const QSet<QString> &value)
{
    const bool changed = value != m_hiddenStatusIds;
    m_hiddenStatusIds = value;
    m_store->setValue(key(hiddenStatusIdsKey), toArray(QStringList(value.begin(), value.end())));
    if (changed)
        emit hiddenStatusIdsChanged();
}

QStringList AppSettings::hiddenStatusIdsList() const
{
    return sortedMembers(m_hiddenStatusIds);
}

void AppSettings::setHiddenStatusIdsList(const QStringList &value)
{
    setHiddenStatusIds(QSet<QString>(value.begin(), value.end()));
}

void AppSettings::setAvailableColumnNames(const QStringList &value)
{
    if (value == m_availableColumnNames)
        return;
    m_availableColumnNames = value;
    emit availableColumnNamesChanged();
}

QVariant AppSettings::selectedProjectKeyValue() const
{
    return m_selectedProjectKey ? QVariant(*m_selectedProjectKey) : QVariant();
}

void AppSettings::setSelectedProjectKeyValue(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        setSelectedProjectKey(std::nullopt);
    else
        setSelectedProjectKey(value.toString());
}

QVariant AppSettings::selectedBoardIdValue() const
{
    return m_selectedBoardId ? QVariant(*m_selectedBoardId) : QVariant();
}

void AppSettings::setSelectedBoardIdValue(const QVariant &value)
{
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    if (value.isNull() || !value.isValid() || !ok)
        setSelectedBoardId(std::nullopt);
    else
        setSelectedBoardId(id);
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
