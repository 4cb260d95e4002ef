#pragma once

#include "model/JiraField.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// What a card needs beyond its issue: where the site keeps story points, the
// site's field definitions and the extra fields the user chose to show.
struct BoardCardContext
{
    std::optional<QString> storyPointsKey;
    QHash<QString, JiraField> fieldDefinitions;
    QStringList extraFieldIds;

    friend bool operator==(const BoardCardContext &a, const BoardCardContext &b)
    {
        return a.storyPointsKey == b.storyPointsKey && a.extraFieldIds == b.extraFieldIds
            && a.fieldDefinitions == b.fieldDefinitions;
    }
};
