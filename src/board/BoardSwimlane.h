#pragma once

#include "model/JiraIssue.h"

#include <QList>
#include <QString>

#include <optional>

// One lane of one column as the board shows it: id ("__flat__" for the
// unnamed lane of an ungrouped column, "__unassigned__" for the catch-all
// lane, else the epic key, account id or parent key), name (empty for the
// unnamed lane), the lane's issues in column order, and an epic colour key.
struct BoardSwimlane
{
    QString id;
    QString name;
    QList<JiraIssue> issues;
    std::optional<QString> color;

    friend bool operator==(const BoardSwimlane &a, const BoardSwimlane &b)
    {
        return a.id == b.id && a.name == b.name && a.issues == b.issues && a.color == b.color;
    }
};
