#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

// One extra-field row of a card: the field's name and its value shown as
// text, a yes-or-no flag, or a person with an optional avatar.
struct BoardCardField
{
    Q_GADGET
    QML_VALUE_TYPE(boardCardField)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(Kind kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(bool isFlag READ isFlag CONSTANT)
    Q_PROPERTY(bool isUser READ isUser CONSTANT)
    Q_PROPERTY(bool flag MEMBER flag CONSTANT)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl CONSTANT)

public:
    enum class Kind { Text, Flag, User };
    Q_ENUM(Kind)

    QString id;
    QString name;
    Kind kind = Kind::Text;
    QString text; // the text, or the person's name
    bool flag = false;
    QString avatarUrl; // "" when there is none usable

    bool isFlag() const { return kind == Kind::Flag; }
    bool isUser() const { return kind == Kind::User; }

    friend bool operator==(const BoardCardField &, const BoardCardField &) = default;
};

Q_DECLARE_METATYPE(BoardCardField)
