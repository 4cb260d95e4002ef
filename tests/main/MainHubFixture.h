/*
 * Builds a MainViewModel on five fake services that share one call journal, so a test can follow
 * calls across services. The constructor fills both preference objects first, then passes the
 * addresses of its members to the hub.
 */
#pragma once

// The main window's hub over the scripted services, with the project and
// board the preferences remember.

#include "main/MainTestFakes.h"
#include "main/MainViewModel.h"

#include <memory>
#include <optional>

struct MainHubFixture
{
    CallJournal journal;
    FakeProjectService projects{&journal};
    FakeBoardService boards{&journal};
    FakeIssueService issues{&journal};
    FakeUserService users{&journal};
    FakeFieldService fields{&journal};
    TestMainPreferences preferences;
    TestPreferences boardPreferences;
    // Declared last and so destroyed first, while the fakes and preferences it points to still
    // exist.
    std::unique_ptr<MainViewModel> hub;

    explicit MainHubFixture(std::optional<QString> projectKey = std::nullopt,
                            std::optional<qint64> boardId = std::nullopt, bool autoRefresh = true)
    {
        preferences.values.selectedProjectKey = projectKey;
        preferences.values.selectedBoardId = boardId;
        preferences.values.autoRefreshEnabled = autoRefresh;
        // The board id goes into both preference objects, so the hub and the board start from the
        // same selection.
        boardPreferences.values.selectedBoardId = boardId;
        MainViewModel::Dependencies dependencies;
        dependencies.projectService = &projects;
        dependencies.boardService = &boards;
        dependencies.issueService = &issues;
        dependencies.userService = &users;
        dependencies.fieldService = &fields;
        dependencies.preferences = &preferences;
        dependencies.boardPreferences = &boardPreferences;
        hub = std::make_unique<MainViewModel>(dependencies);
    }
};
