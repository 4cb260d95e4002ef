#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QString>

#include <optional>

// The drawn stand-ins for server pictures, shared by every slice: the symbol
// and colour of an issue type or priority while (or instead of) its icon,
// a person's initials, and the named colours they are drawn in. The static
// functions are the rules; the invokables are their QML face.
class PictureSymbols : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // A bundled symbol and the name of its colour ("red", "secondary", ...).
    struct Symbol
    {
        QString name;
        QString color;
        friend bool operator==(const Symbol &, const Symbol &) = default;
    };

    using QObject::QObject;

    // A named colour in the light or dark set; unknown names give "secondary".
    static QColor namedColor(const QString &name, bool dark);
    static Symbol issueTypeSymbol(const std::optional<QString> &typeName);
    static Symbol prioritySymbol(const std::optional<QString> &priorityName);
    // The first user-perceived character, upper-cased; "" for an empty name.
    static QString initials(const QString &displayName);

    Q_INVOKABLE QColor color(const QString &name, bool dark) const { return namedColor(name, dark); }
    Q_INVOKABLE QString issueTypeSymbolName(const QString &typeName, bool hasType) const;
    Q_INVOKABLE QString issueTypeSymbolColor(const QString &typeName, bool hasType) const;
    Q_INVOKABLE QString prioritySymbolName(const QString &priorityName, bool hasPriority) const;
    Q_INVOKABLE QString prioritySymbolColor(const QString &priorityName, bool hasPriority) const;
    Q_INVOKABLE QString initialsOf(const QString &displayName) const { return initials(displayName); }
};
