// The loads of MainViewModel (projects, field definitions, boards, users,
// releases; the start-up order) and how it passes the children's changes on.

#include "main/MainViewModel.h"

#include "board/BoardViewModel.h"
#include "core/ChangeRule.h"
#include "services/DetachedTask.h"
#include "main/MainLogging.h"
#include "main/ReleaseViewModel.h"
#include "model/JiraIssue.h"
#include "services/AbstractBoardService.h"
#include "services/AbstractFieldService.h"
#include "services/AbstractProjectService.h"
#include "services/AbstractUserService.h"
#include "services/ServiceSupport.h"

// --- Loading ----------------------------------------------------------------

QCoro::Task<void> MainViewModel::loadProjects()
{
    const QPointer<MainViewModel> self(this);
    assignChanged(this, m_isLoadingProjects, true, &MainViewModel::isLoadingProjectsChanged);
    QList<JiraProject> projects;
    bool loaded = false;
    try {
        auto fetch = m_dependencies.projectService->fetchProjects();
        projects = co_await fetch;
        loaded = true;
    } catch (const std::exception &error) {
        qCWarning(lcMainWindow, "Failed to load the projects: %s", qUtf8Printable(ServiceSupport::describe(error)));
        projects.clear();
    } catch (...) {
        projects.clear();
    }
    if (!self)
        co_return;
    // A list that failed offers Retry; a sign-out's end of the load does not.
    setProjects(projects, !loaded && !m_retired);
    assignChanged(this, m_isLoadingProjects, false, &MainViewModel::isLoadingProjectsChanged);
}

QCoro::Task<void> MainViewModel::loadFieldDefinitions()
{
    const QPointer<MainViewModel> self(this);
    assignChanged(this, m_isLoadingFields, true, &MainViewModel::isLoadingFieldsChanged);
    QHash<QString, JiraField> byId;
    try {
        auto fetch = m_dependencies.fieldService->fetchFields(false);
        const QList<JiraField> fields = co_await fetch;
        for (const JiraField &field : fields)
            if (!byId.contains(field.id))
                byId.insert(field.id, field);
        if (self)
            self->m_board->setFieldDefinitions(fields);
    } catch (...) {
        byId.clear();
    }
    if (!self)
        co_return;
    setFieldDefinitions(byId);
    assignChanged(this, m_isLoadingFields, false, &MainViewModel::isLoadingFieldsChanged);
}

QCoro::Task<void> MainViewModel::loadBoards(QString projectKey)
{
    const QPointer<MainViewModel> self(this);
    assignChanged(this, m_isLoadingBoards, true, &MainViewModel::isLoadingBoardsChanged);
    QList<AgileBoard> boards;
    bool loaded = false;
    try {
        auto fetch = m_dependencies.boardService->fetchBoards(projectKey);
        boards = co_await fetch;
        loaded = true;
    } catch (const std::exception &error) {
        qCWarning(lcMainWindow, "Failed to load the boards of %s: %s", qUtf8Printable(projectKey),
                   qUtf8Printable(ServiceSupport::describe(error)));
        boards.clear();
    } catch (...) {
        boards.clear();
    }
    if (!self)
        co_return;
    // A list that failed offers Retry; a sign-out's end of the load does not.
    setBoards(boards, !loaded && !m_retired);
    // The list is in: the picker shows it while its one board loads, however
    // long that takes.
    assignChanged(this, m_isLoadingBoards, false, &MainViewModel::isLoadingBoardsChanged);
    if (loaded && boards.size() == 1 && !m_selectedBoardId) {
        auto select = selectBoard(boards.first().id);
        co_await select;
    }
}

QCoro::Task<void> MainViewModel::loadAssignableUsersIfNeeded()
{
    if (!m_people->assignableUsers().isEmpty() || m_people->isLoadingAssignableUsers() || !m_selectedProjectKey)
        co_return;
    auto load = m_people->loadAssignableUsers();
    co_await load;
}

QCoro::Task<void> MainViewModel::reloadReleases(QString projectKey)
{
    m_releases->reset(projectKey);
    auto load = m_releases->loadVersions(projectKey);
    co_await load;
}

QCoro::Task<void> MainViewModel::loadInitialData()
{
    const QPointer<MainViewModel> self(this);
    // Both start at once; nothing below runs before both have finished.
    auto projects = loadProjects();
    auto fields = loadFieldDefinitions();
    co_await projects;
    co_await fields;
    if (!self || !m_selectedProjectKey)
        co_return;
    const QString projectKey = *m_selectedProjectKey;
    runDetached(reloadReleases(projectKey), lcMainWindow);
    m_dependencies.boardService->setCurrentProjectKey(projectKey);
    auto boards = loadBoards(projectKey);
    co_await boards;
    if (!self || !m_selectedBoardId)
        co_return;
    auto board = loadSelectedBoard(*m_selectedBoardId);
    co_await board;
}

QCoro::Task<void> MainViewModel::selectProject(QString projectKey)
{
    setSelectedProjectKey(projectKey);
    setSelectedBoardId(std::nullopt);
    m_requestedBoardId.reset();
    m_board->setSelectedIssueKey(QString());
    m_board->clearFilters();
    runDetached(reloadReleases(projectKey), lcMainWindow);
    m_dependencies.boardService->setCurrentProjectKey(projectKey);
    auto boards = loadBoards(projectKey);
    co_await boards;
}

QCoro::Task<void> MainViewModel::selectBoard(qint64 boardId)
{
    m_board->setSelectedIssueKey(QString());
    // The board's requests go out first, then the choice is announced: the
    // window showing the board again (its columns kept from before) is laid
    // out while they are under way, not before they are sent.
    auto load = loadSelectedBoard(boardId);
    setSelectedBoardId(boardId);
    co_await load;
}

QCoro::Task<void> MainViewModel::loadSelectedBoard(qint64 boardId)
{
    // The single-board rule, the start-up load and the sidebar's report of
    // the same choice would each load it: once is enough.
    if (m_requestedBoardId == boardId)
        co_return;
    m_requestedBoardId = boardId;
    const QPointer<BoardViewModel> board(m_board);
    auto load = board->loadBoard(boardId);
    co_await load;
}

// --- Changes made by the children ---------------------------------------------

void MainViewModel::propagateIssueUpdate(const JiraIssue &issue)
{
    m_board->updateIssue(issue);
    if (const auto version = m_releases->loadedVersionId())
        m_releases->setIssues(ReleaseViewModel::applyIssueUpdate(issue, m_releases->issues(), *version));
}

void MainViewModel::propagateIssueRemoval(const QString &key)
{
    m_releases->removeIssue(key);
    m_board->removeIssue(key);
    if (m_board->selectedIssueKey() == key)
        m_board->setSelectedIssueKey(QString());
}

void MainViewModel::propagateTransition(const QString &key)
{
    // The panel showing the issue shows its new status.
    if (m_detail->issueKey() == key)
        rereadOpenIssue();
    const QPointer<ReleaseViewModel> releases(m_releases);
    runDetached(
        [](QPointer<ReleaseViewModel> releases, QString key) -> QCoro::Task<void> {
            if (!releases)
                co_return;
            auto reload = releases->reloadIssue(key);
            co_await reload;
        }(releases, key),
        lcMainWindow);
}

void MainViewModel::rereadOpenIssue()
{
    runDetached(
        [](QPointer<IssueDetailViewModel> detail) -> QCoro::Task<void> {
            if (!detail || !detail->issueKey())
                co_return;
            auto reading = detail->refreshIssue(*detail->issueKey());
            co_await reading;
        }(QPointer<IssueDetailViewModel>(m_detail)),
        lcMainWindow);
}

void MainViewModel::afterBoardRefresh()
{
    if (m_retired)
        return;
    const QPointer<MainViewModel> self(this);
    const QPointer<ReleaseViewModel> releases(m_releases);
    const QPointer<IssueDetailViewModel> detail(m_detail);
    // The open issue and its comments follow the refresh too (a status
    // changed, comments added, the issue deleted elsewhere).
    runDetached(
        [](QPointer<IssueDetailViewModel> detail) -> QCoro::Task<void> {
            if (!detail)
                co_return;
            auto following = detail->followSite();
            co_await following;
        }(detail),
        lcMainWindow);
    runDetached(
        [](QPointer<IssueDetailViewModel> detail) -> QCoro::Task<void> {
            if (!detail)
                co_return;
            auto load = detail->refreshVersions();
            co_await load;
        }(detail),
        lcMainWindow);
    runDetached(
        [](QPointer<ReleaseViewModel> releases) -> QCoro::Task<void> {
            if (!releases || !releases->projectKey())
                co_return;
            auto load = releases->loadVersions(*releases->projectKey());
            co_await load;
        }(releases),
        lcMainWindow);
    runDetached(
        [](QPointer<MainViewModel> self) -> QCoro::Task<void> {
            if (!self || !self->fieldDefinitions().isEmpty())
                co_return;
            auto load = self->loadFieldDefinitions();
            co_await load;
        }(self),
        lcMainWindow);
    // The sidebar's lists that failed (the site was down at start) come
    // back with the board.
    if (m_projectsFailed)
        retryProjects();
    if (m_boardsFailed)
        retryBoards();
}
