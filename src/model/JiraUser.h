#pragma once

#include "model/JsonCodec.h"

#include <QString>

#include <optional>

// A Jira user. Identity: accountId (two copies of one user with different
// avatars are the same row but not equal).
struct JiraUser
{
    // Addresses of a user's (or a project's) avatar images, under the JSON
    // keys "16x16", "24x24", "32x32" and "48x48".
    struct AvatarUrls
    {
        std::optional<QString> _16x16;
        std::optional<QString> _24x24;
        std::optional<QString> _32x32;
        std::optional<QString> _48x48;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("16x16", &AvatarUrls::_16x16),
                jsonField("24x24", &AvatarUrls::_24x24),
                jsonField("32x32", &AvatarUrls::_32x32),
                jsonField("48x48", &AvatarUrls::_48x48),
            };
        }
        friend bool operator==(const AvatarUrls &a, const AvatarUrls &b) { return jsonEquals(a, b); }
    };

    // Shared copies within a reply are found by the first entries of a
    // user's JSON and its size: Jira begins a user with its address and its
    // account id.
    static constexpr std::uint32_t sharingHashEntries = 8;

    QString accountId;
    QString displayName;
    std::optional<QString> emailAddress;
    std::optional<bool> active;
    std::optional<AvatarUrls> avatarUrls;
    std::optional<QString> accountType;
    std::optional<QString> timeZone;

    // The address of the largest avatar image present (48, 32, 24, then 16);
    // an empty address counts as present.
    std::optional<QString> largestAvatarUrl() const
    {
        if (!avatarUrls)
            return std::nullopt;
        if (avatarUrls->_48x48)
            return avatarUrls->_48x48;
        if (avatarUrls->_32x32)
            return avatarUrls->_32x32;
        if (avatarUrls->_24x24)
            return avatarUrls->_24x24;
        return avatarUrls->_16x16;
    }

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("accountId", &JiraUser::accountId),
            jsonField("displayName", &JiraUser::displayName),
            jsonField("emailAddress", &JiraUser::emailAddress),
            jsonField("active", &JiraUser::active),
            jsonField("avatarUrls", &JiraUser::avatarUrls),
            jsonField("accountType", &JiraUser::accountType),
            jsonField("timeZone", &JiraUser::timeZone),
        };
    }
    friend bool operator==(const JiraUser &a, const JiraUser &b) { return jsonEquals(a, b); }
};
