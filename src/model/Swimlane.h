#pragma once

#include "model/JiraIssue.h"
#include "model/JsonCodec.h"

#include <QList>
#include <QString>

#include <optional>

// One lane of one board column, built by the board view model; it has no JSON
// form. Identity: id within its column (the epic's or parent's key, the
// assignee's account id, "__unassigned__" or "__flat__").
struct Swimlane
{
    QString id;
    QString name; // empty for the "__flat__" lane
    QList<JiraIssue> issues;
    std::optional<QString> color; // the epic's colour key; absent for other lanes

    friend bool operator==(const Swimlane &a, const Swimlane &b)
    {
        return textEquals(a.id, b.id) && textEquals(a.name, b.name) && jsonEquals(a.color, b.color)
            && a.issues == b.issues;
    }
};
