/*
 * Keeps the card's switches in memory beside the preferences store, and puts the store's file
 * trouble into sentences for the user. The constructor appends one switch for each description, in
 * the order of CardFieldDescriptions::all(), and the accessors index that list by the field's
 * number, so the two orders must agree. The state of the file is not copied here: storageProblem
 * asks the store again at each reading.
 */
#include "app/AppSettingsBase.h"

#include "app/PreferencesStore.h"
#include "app/StoredPreference.h"

#include <QPointer>

#include <algorithm>

AppSettingsBase::AppSettingsBase(PreferencesStore *store, QObject *parent) : QObject(parent), m_store(store)
{
    // A failed write may come from anyone sharing the store, before or after
    // this object exists; the store remembers it.
    m_store->setWriteListener([self = QPointer<AppSettingsBase>(this)](bool) {
        // The store keeps this callback, so a call that comes after the object is destroyed finds
        // a null pointer and does nothing.
        if (self)
            emit self->storageProblemChanged();
    });
    for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
        m_cardShown.append(storedOr(*m_store, d.preferenceKey, d.shownByDefault));
}

QStringList AppSettingsBase::sortedList(const QSet<QString> &set)
{
    // A QSet has no fixed order; sorting gives equal sets equal lists.
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

bool AppSettingsBase::cardShows(CardField field) const
{
    // value() answers false for an index outside the list, whereas the [] in setCardShows needs a
    // valid one.
    return m_cardShown.value(qsizetype(field));
}

void AppSettingsBase::setCardShows(CardField field, bool value)
{
    const CardFieldDescriptions::Description &d = CardFieldDescriptions::of(field);
    bool &shown = m_cardShown[qsizetype(field)];
    const bool changed = assignStored(*m_store, d.preferenceKey, shown, value);
    if (!changed)
        return;
    // Each row of TAVOLIN_CARD_FIELDS becomes one case, so that CardField::Labels emits
    // cardShowLabelsChanged.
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

QString AppSettingsBase::storageProblem() const
{
    QStringList problems;
    // A file set aside and a later failed write can both be reported, as two lines; with neither
    // the join gives an empty string.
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
