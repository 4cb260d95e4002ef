#pragma once

#include <QMetaType>
#include <QObject>
#include <QStringList>

// The user's choice of what cards show, and the text scale of the board.
struct BoardCardDisplay
{
    Q_GADGET
    Q_PROPERTY(bool showAssignee MEMBER showAssignee CONSTANT)
    Q_PROPERTY(bool showPriority MEMBER showPriority CONSTANT)
    Q_PROPERTY(bool showIssueType MEMBER showIssueType CONSTANT)
    Q_PROPERTY(bool showLabels MEMBER showLabels CONSTANT)
    Q_PROPERTY(bool showFixVersion MEMBER showFixVersion CONSTANT)
    Q_PROPERTY(bool showEpic MEMBER showEpic CONSTANT)
    Q_PROPERTY(bool showStoryPoints MEMBER showStoryPoints CONSTANT)
    Q_PROPERTY(bool showDueDate MEMBER showDueDate CONSTANT)
    Q_PROPERTY(QStringList extraFieldIds MEMBER extraFieldIds CONSTANT)
    Q_PROPERTY(double fontScale MEMBER fontScale CONSTANT)

public:
    bool showAssignee = true;
    bool showPriority = true;
    bool showIssueType = true;
    bool showLabels = false;
    bool showFixVersion = false;
    bool showEpic = false;
    bool showStoryPoints = false;
    bool showDueDate = false;
    QStringList extraFieldIds;
    double fontScale = 1.0;

    friend bool operator==(const BoardCardDisplay &, const BoardCardDisplay &) = default;
};

Q_DECLARE_METATYPE(BoardCardDisplay)
