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

// What AppSettings makes of a row of TAVOLIN_APP_PREFERENCES or of
// TAVOLIN_CARD_FIELDS (see there for the columns).
#define TAVOLIN_PREFERENCE_TYPE_Plain(type) type
#define TAVOLIN_PREFERENCE_TYPE_Optional(type) std::optional<type>
#define TAVOLIN_PREFERENCE_TYPE_Set(type) QSet<type>
#define TAVOLIN_PREFERENCE_TYPE(shape, type) TAVOLIN_PREFERENCE_TYPE_##shape(type)

#define TAVOLIN_PREFERENCE_PROPERTY_Plain(type, name, Name)                                                         \
    Q_PROPERTY(type name READ name WRITE set##Name NOTIFY name##Changed)
#define TAVOLIN_PREFERENCE_PROPERTY_Optional(type, name, Name)                                                      \
    Q_PROPERTY(bool has##Name READ has##Name NOTIFY name##Changed)                                                  \
    Q_PROPERTY(type name READ name##OrEmpty WRITE set##Name##Value NOTIFY name##Changed)
#define TAVOLIN_PREFERENCE_PROPERTY_Set(type, name, Name)                                                           \
    Q_PROPERTY(QStringList name READ name##List WRITE set##Name##List NOTIFY name##Changed)
#define TAVOLIN_PREFERENCE_PROPERTY(shape, type, name, Name, key, fallback, loggedAs)                               \
    TAVOLIN_PREFERENCE_PROPERTY_##shape(type, name, Name)

#define TAVOLIN_PREFERENCE_FOR_QML_Plain(type, name, Name)
#define TAVOLIN_PREFERENCE_FOR_QML_Optional(type, name, Name)                                                       \
    bool has##Name() const { return m_##name.has_value(); }                                                         \
    type name##OrEmpty() const { return m_##name.value_or(type()); }                                                \
    void set##Name##Value(const type &value) { set##Name(value); }                                                  \
    Q_INVOKABLE void clear##Name() { set##Name(std::nullopt); }
#define TAVOLIN_PREFERENCE_FOR_QML_Set(type, name, Name)                                                            \
    QStringList name##List() const;                                                                                 \
    void set##Name##List(const QStringList &value);
#define TAVOLIN_PREFERENCE_ACCESSORS(shape, type, name, Name, key, fallback, loggedAs)                              \
    static constexpr char name##Key[] = key;                                                                        \
    TAVOLIN_PREFERENCE_TYPE(shape, type) name() const { return m_##name; }                                          \
    void set##Name(const TAVOLIN_PREFERENCE_TYPE(shape, type) & value);                                             \
    TAVOLIN_PREFERENCE_FOR_QML_##shape(type, name, Name)

#define TAVOLIN_PREFERENCE_SIGNAL(shape, type, name, Name, key, fallback, loggedAs) void name##Changed();

#define TAVOLIN_PREFERENCE_MEMBER(shape, type, name, Name, key, fallback, loggedAs)                                 \
    TAVOLIN_PREFERENCE_TYPE(shape, type) m_##name = fallback;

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
// The preferences are the rows of TAVOLIN_APP_PREFERENCES, and a switch for
// each of the card's standard fields, the rows of TAVOLIN_CARD_FIELDS
// (`cardShowLabels`, stored under its key of CardFieldDescriptions).
class AppSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

    TAVOLIN_APP_PREFERENCES(TAVOLIN_PREFERENCE_PROPERTY)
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

    TAVOLIN_APP_PREFERENCES(TAVOLIN_PREFERENCE_ACCESSORS)

    // The card's switches. A change is told by the field's own signal, then
    // by cardShownFieldsChanged.
    bool cardShows(CardField field) const;
    void setCardShows(CardField field, bool value);
    TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_SWITCH_ACCESSORS)

    QStringList availableColumnNames() const { return m_availableColumnNames; }
    void setAvailableColumnNames(const QStringList &value);

signals:
    TAVOLIN_APP_PREFERENCES(TAVOLIN_PREFERENCE_SIGNAL)
    TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_SWITCH_SIGNAL)
    void cardShownFieldsChanged();
    void availableColumnNamesChanged();
    void storageProblemChanged();

private:
    PreferencesStore *m_store;
    TAVOLIN_APP_PREFERENCES(TAVOLIN_PREFERENCE_MEMBER)
    QList<bool> m_cardShown; // by field
    QStringList m_availableColumnNames;
};
