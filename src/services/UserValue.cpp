#include "services/UserValue.h"

#include "model/JiraUser.h"

QString UserValue::initials() const
{
    QString initials;
    for (const QString &part : displayName.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        initials += part.at(0).toUpper();
        if (initials.size() == 2)
            break;
    }
    return initials;
}

UserValue UserValue::from(const JiraUser &user)
{
    UserValue out;
    out.accountId = user.accountId;
    out.displayName = user.displayName;
    out.avatarUrl = user.largestAvatarUrl().value_or(QString());
    return out;
}

UserValue UserValue::from(const std::optional<JiraUser> &user)
{
    return user ? from(*user) : UserValue();
}

QList<UserValue> UserValue::listFrom(const QList<JiraUser> &users)
{
    QList<UserValue> out;
    out.reserve(users.size());
    for (const JiraUser &user : users)
        out.append(from(user));
    return out;
}
