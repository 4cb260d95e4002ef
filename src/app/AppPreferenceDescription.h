#pragma once

#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <optional>

// A preference as QML reads it from AppSettings: its name (that of its
// property), its key in the store (nullptr for one that is not stored), the
// type QML sees, whether it may be unset (QML then reads hasName as well)
// and its default, as QML sees it. AppPreferenceSchema::all() lists them, for
// the tests that go through every preference.
struct AppPreferenceDescription
{
    const char *name;
    const char *key;
    QMetaType qmlType;
    bool optional;
    QVariant qmlFallback;
    bool settles;

    // A value as QML sees it: an unset optional as nothing, a set as its
    // sorted members.
    template<class T>
    static QVariant qmlValue(const T &value)
    {
        return QVariant::fromValue(value);
    }
    template<class T>
    static QVariant qmlValue(const std::optional<T> &value)
    {
        return value ? QVariant::fromValue(*value) : QVariant();
    }
    static QVariant qmlValue(const QSet<QString> &value)
    {
        QStringList list(value.begin(), value.end());
        std::sort(list.begin(), list.end());
        return list;
    }
};
