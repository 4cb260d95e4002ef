#pragma once

#include "model/CardFieldDescriptions.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class PreferencesStore;

// The card's switches, one for each row of TAVOLIN_CARD_FIELDS; undefined
// again after the class.
#define TAVOLIN_CARD_SWITCH_PROPERTY(field, key, part, jiraId, label, shown)                                        \
    Q_PROPERTY(bool cardShow##field READ cardShow##field WRITE setCardShow##field NOTIFY cardShow##field##Changed)
#define TAVOLIN_CARD_SWITCH_ACCESSORS(field, key, part, jiraId, label, shown)                                       \
    bool cardShow##field() const { return cardShows(CardField::field); }                                            \
    void setCardShow##field(bool value) { setCardShows(CardField::field, value); }
#define TAVOLIN_CARD_SWITCH_SIGNAL(field, key, part, jiraId, label, shown) void cardShow##field##Changed();

// What AppSettings holds besides the preferences of its schema: the store
// they live in, what the user should know about its file, and a switch for
// each of the card's standard fields, the rows of TAVOLIN_CARD_FIELDS
// (`cardShowLabels`, stored under its key of CardFieldDescriptions, written
// at once like every assignment). AppSettings, generated from
// AppPreferences.toml, adds a getter, a setter and a signal for each
// preference of the schema.
class AppSettingsBase : public QObject
{
    Q_OBJECT
    TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_SWITCH_PROPERTY)
    // What the user should know about the preferences file, one sentence a
    // line: a damaged file found at start (and where it was kept), and a
    // file that cannot be written (the preferences then last only until
    // quit); empty otherwise.
    Q_PROPERTY(QString storageProblem READ storageProblem NOTIFY storageProblemChanged)

public:
    explicit AppSettingsBase(PreferencesStore *store, QObject *parent = nullptr);

    PreferencesStore *store() const { return m_store; }
    QString storageProblem() const;

    // A set's members as QML sees them: sorted.
    static QStringList sortedList(const QSet<QString> &set);

    // The card's switches. A change is told by the field's own signal, then
    // by cardShownFieldsChanged.
    bool cardShows(CardField field) const;
    void setCardShows(CardField field, bool value);
    TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_SWITCH_ACCESSORS)

signals:
    TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_SWITCH_SIGNAL)
    void cardShownFieldsChanged();
    void storageProblemChanged();

private:
    PreferencesStore *m_store;
    QList<bool> m_cardShown; // by field
};

#undef TAVOLIN_CARD_SWITCH_PROPERTY
#undef TAVOLIN_CARD_SWITCH_ACCESSORS
#undef TAVOLIN_CARD_SWITCH_SIGNAL
