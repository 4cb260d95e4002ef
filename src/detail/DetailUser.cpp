#include "detail/DetailUser.h"

#include "model/JiraUser.h"

DetailUser DetailUser::from(const JiraUser &user)
{
    DetailUser out;
    out.accountId = user.accountId;
    out.displayName = user.displayName;
    out.avatarUrl = user.largestAvatarUrl().value_or(QString());
    return out;
}
