#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

struct JiraUser;

// A user as every view shows one (the panel, the create form, the sidebar
// and the pickers): name and picture. The empty value (no account id)
// stands for no user.
struct UserValue
{
    Q_GADGET
    QML_VALUE_TYPE(userValue)
    Q_PROPERTY(QString accountId MEMBER accountId CONSTANT)
    Q_PROPERTY(QString displayName MEMBER displayName CONSTANT)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl CONSTANT)
    // Up to two capitals, of the name's first words: the picture's stand-in.
    Q_PROPERTY(QString initials READ initials CONSTANT)

public:
    QString accountId;
    QString displayName;
    QString avatarUrl; // the largest present; empty when the user has none

    QString initials() const;

    static UserValue from(const JiraUser &user);
    // The empty value for none.
    static UserValue from(const std::optional<JiraUser> &user);
    static QList<UserValue> listFrom(const QList<JiraUser> &users);

    friend bool operator==(const UserValue &, const UserValue &) = default;
};

Q_DECLARE_METATYPE(UserValue)
