#include "main/MainCommands.h"

#include "core/ChangeRule.h"

void MainCommands::setShowCreateIssueSheet(bool show)
{
    assignChanged(this, m_showCreateIssueSheet, show, &MainCommands::showCreateIssueSheetChanged);
}
