#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

struct JiraUser;

// A user as the detail panel shows one: name and picture.
struct DetailUser
{
    Q_GADGET
    QML_VALUE_TYPE(detailUser)
    Q_PROPERTY(QString accountId MEMBER accountId CONSTANT)
    Q_PROPERTY(QString displayName MEMBER displayName CONSTANT)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl CONSTANT)

public:
    QString accountId;
    QString displayName;
    QString avatarUrl; // empty when the user has none

    static DetailUser from(const JiraUser &user);

    friend bool operator==(const DetailUser &, const DetailUser &) = default;
};

Q_DECLARE_METATYPE(DetailUser)
