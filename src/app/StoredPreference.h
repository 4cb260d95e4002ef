#pragma once

#include "app/AppLogging.h"
#include "app/AppPreference.h"
#include "app/PreferencesStore.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// How a preference of each type is read from the store (nothing when the key
// is absent or holds a value of another kind) and written to it (nothing:
// the key is removed). AppSettings reads and writes its preferences through
// the functions after it.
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

// The value stored under the key, or the fallback.
template<class T>
T storedOr(const PreferencesStore &store, const char *key, T fallback)
{
    std::optional<T> stored = StoredPreference<T>::read(store, QString::fromLatin1(key));
    return stored ? std::move(*stored) : std::move(fallback);
}

template<class T>
T storedOr(const PreferencesStore &store, const AppPreference<T> &preference)
{
    return storedOr(store, preference.key, preference.fallback);
}

// Keeps and stores the value; whether it differs from the one it replaces.
template<class T>
bool assignStored(PreferencesStore &store, const char *key, T &member, const T &value,
                  PreferencesStore::Write timing = PreferencesStore::Write::AtOnce)
{
    // A NaN never equals anything, so assigning it always counts as a change.
    const bool changed = !(value == member);
    member = value;
    if (const std::optional<QJsonValue> stored = StoredPreference<T>::write(value))
        store.setValue(QString::fromLatin1(key), *stored, timing);
    else
        store.remove(QString::fromLatin1(key));
    return changed;
}

// Keeps, stores and logs the value (what settles reaches the disk once it
// does, the rest at once); whether it differs from the one it replaces.
template<class T>
bool assignStored(PreferencesStore &store, const AppPreference<T> &preference, T &member, const T &value)
{
    const bool changed =
        assignStored(store, preference.key, member, value,
                     preference.settles ? PreferencesStore::Write::WhenSettled : PreferencesStore::Write::AtOnce);
    if (preference.loggedAs) {
        const std::optional<QJsonValue> stored = StoredPreference<T>::write(value);
        const QString text = !stored             ? QStringLiteral("none")
                             : stored->isString() ? stored->toString()
                                                  : stored->toVariant().toString();
        qCDebug(lcSettings, "%s: %s", preference.loggedAs, qUtf8Printable(text));
    }
    return changed;
}
