/*
 * Holds one issue type, names the JSON key of each member, and makes the value usable as a key in
 * Qt hash containers. jsonFields() is the table of keys; operator== compares through jsonEquals,
 * while qHash() seeds a ValueHasher, lets hash() feed it the members and returns the result. A
 * member added here needs an entry in the table, and may enter hash() only if equality compares it
 * too, since equal values must hash alike.
 */
#pragma once

#include "model/JsonCodec.h"
#include "model/ValueHasher.h"

#include <QString>

#include <optional>

// An issue type. Identity: id. Hashable, so sets of issue types work; the
// hash agrees with equality (text hashed in NFC).
struct JiraIssueType
{
    QString id;
    QString name;
    std::optional<QString> description;
    std::optional<QString> iconUrl;
    bool subtask = false;
    std::optional<qint64> avatarId;
    std::optional<qint64> hierarchyLevel;

    void hash(ValueHasher &hasher) const
    {
        hasher.addText(id);
        hasher.addText(name);
        // The presence byte keeps neighbouring optionals apart: description "x" without iconUrl
        // feeds 1, "x", 0, and the reverse feeds 0, 1, "x". It also tells absent text (0) from
        // present but empty text (1, then the text).
        const auto addText = [&](const std::optional<QString> &text) {
            hasher.addByte(text ? 1 : 0);
            if (text)
                hasher.addText(*text);
        };
        const auto addInteger = [&](const std::optional<qint64> &n) {
            hasher.addByte(n ? 1 : 0);
            // The cast to unsigned loses nothing: -1 becomes 2^64 - 1, so distinct numbers feed
            // distinct words.
            if (n)
                hasher.addWord(quint64(*n));
        };
        addText(description);
        addText(iconUrl);
        hasher.addByte(subtask ? 1 : 0);
        addInteger(avatarId);
        addInteger(hierarchyLevel);
    }

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &JiraIssueType::id),
            jsonField("name", &JiraIssueType::name),
            jsonField("description", &JiraIssueType::description),
            jsonField("iconUrl", &JiraIssueType::iconUrl),
            jsonField("subtask", &JiraIssueType::subtask),
            jsonField("avatarId", &JiraIssueType::avatarId),
            jsonField("hierarchyLevel", &JiraIssueType::hierarchyLevel),
        };
    }
    friend bool operator==(const JiraIssueType &a, const JiraIssueType &b) { return jsonEquals(a, b); }
    friend size_t qHash(const JiraIssueType &type, size_t seed = 0)
    {
        ValueHasher hasher(seed);
        type.hash(hasher);
        return hasher.finalize();
    }
};
