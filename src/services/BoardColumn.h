#pragma once

#include "model/JiraIssue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// One Kanban column as the board service builds it from a board configuration:
// identified by id (the configured column's name), holding copies of its issues.
struct BoardColumn
{
    QString id;
    QString name;
    QStringList statusIds;      // each once; order carries no meaning
    QList<JiraIssue> issues;    // in the order the board service put them
    std::optional<qint64> minLimit;
    std::optional<qint64> maxLimit;

    // Member by member, in declaration order; statusIds element by element.
    friend bool operator==(const BoardColumn &a, const BoardColumn &b)
    {
        return a.id == b.id && a.name == b.name && a.statusIds == b.statusIds
            && a.issues == b.issues && a.minLimit == b.minLimit && a.maxLimit == b.maxLimit;
    }
};
