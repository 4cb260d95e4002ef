#include "main/MainViewModel.h"

#include "board/BoardViewModel.h"
#include "core/ChangeRule.h"
#include "core/PictureAddress.h"
#include "detail/CommentComposer.h"
#include "main/AutoRefreshController.h"
#include "services/DetachedTask.h"
#include "main/MainLogging.h"
#include "main/MainPreferences.h"
#include "main/ReleaseViewModel.h"
#include "model/JiraIssue.h"
#include "model/SpareMemory.h"
#include "services/AbstractBoardService.h"
#include "services/AbstractFieldService.h"
#include "services/AbstractProjectService.h"
#include "services/AbstractUserService.h"
#include "services/SessionDrafts.h"

#include <QTimer>
#include <QUrl>

#include <exception>
#include <utility>

MainViewModel::MainViewModel(const Dependencies &dependencies, QObject *parent)
    : QObject(parent),
      m_dependencies(dependencies),
      m_preferences(dependencies.preferences),
      m_board(new BoardViewModel(dependencies.boardService, dependencies.issueService,
                                 dependencies.boardPreferences, dependencies.analytics, this)),
      m_releases(new ReleaseViewModel(dependencies.projectService, dependencies.issueService, this)),
      m_detail(new IssueDetailViewModel(dependencies.issueService, dependencies.commentService,
                                        dependencies.userService, dependencies.attachmentService,
                                        dependencies.projectService, dependencies.analytics, this)),
      m_autoRefresh(nullptr),
      m_people(new ProjectOptions(dependencies.projectService, dependencies.userService, lcMainWindow, this))
{
    m_board->setTuning(dependencies.boardTuning);
    connect(m_people, &ProjectOptions::assignableUsersChanged, this, &MainViewModel::assignableUsersChanged);
    connect(m_people, &ProjectOptions::isLoadingAssignableUsersChanged, this, &MainViewModel::isLoadingUsersChanged);
    connect(m_people, &ProjectOptions::assignableUsersFailedChanged, this,
            &MainViewModel::assignableUsersFailedChanged);
    // The children's callbacks reach back through guarded pointers: a child
    // that outlives the hub forwards nothing.
    const QPointer<MainViewModel> self(this);
    m_board->setOnIssueTransitioned([self](const QString &key) {
        if (self)
            self->propagateTransition(key);
    });
    m_board->setOnDidRefresh([self] {
        if (self)
            self->afterBoardRefresh();
    });
    m_detail->setOnIssueUpdated([self](const JiraIssue &issue) {
        if (self)
            self->propagateIssueUpdate(issue);
    });
    m_detail->setOnIssueRemoved([self](const QString &key) {
        if (self)
            self->propagateIssueRemoval(key);
    });
    // Outcomes said in the window's notice: each replaces the one before.
    connect(m_detail, &IssueDetailViewModel::removalNotice, this, &MainViewModel::setNotice);
    connect(m_board, &BoardViewModel::moveNotice, this, &MainViewModel::setNotice);
    // A change sent from the panel marks the card too, as a move on the board does.
    connect(m_detail, &IssueDetailViewModel::cardChangeStarted, m_board, &BoardViewModel::pendingChangeStarted);
    connect(m_detail, &IssueDetailViewModel::cardChangeEnded, m_board, &BoardViewModel::pendingChangeEnded);
    // Story points live in a site-specific field, found from the loaded board
    // and the field definitions.
    m_detail->setStoryPointsSources(
        [self]() -> std::optional<AgileBoardConfiguration> {
            return self ? self->m_board->boardConfiguration() : std::nullopt;
        },
        [self]() -> QList<JiraField> { return self ? self->m_fieldDefinitions.values() : QList<JiraField>(); });
    connect(this, &MainViewModel::fieldDefinitionsChanged, m_detail, &IssueDetailViewModel::storyPointsSourcesChanged);
    connect(m_board, &BoardViewModel::boardConfigurationChanged, m_detail,
            &IssueDetailViewModel::storyPointsSourcesChanged);
    // The board's copy of an issue carries its sprint (from the agile API).
    m_detail->setBoardIssueSource([self](const QString &key) -> std::optional<JiraIssue> {
        if (!self)
            return std::nullopt;
        for (const BoardColumn &column : self->m_board->columns()) {
            for (const JiraIssue &issue : column.issues) {
                if (issue.key() == key)
                    return issue;
            }
        }
        return std::nullopt;
    });
    connect(m_board, &BoardViewModel::columnsChanged, m_detail, &IssueDetailViewModel::storyPointsSourcesChanged);

    if (m_preferences) {
        setSelectedProjectKey(m_preferences->selectedProjectKey());
        setSelectedBoardId(m_preferences->selectedBoardId());
        connect(m_preferences, &MainPreferences::columnOrderChanged, m_board, &BoardViewModel::applyColumnOrder);
    }

    // The release list follows the board shown. It leaves a board's
    // columns at once; it takes a board's columns up at once, or once the
    // wait the app set has passed since the first change (the board's own
    // pages and cards go first; meanwhile the list keeps its grouping).
    const auto regroup = [this] {
        if (!m_releaseRegroup || !showsBoard()) {
            if (m_releaseRegroup)
                m_releaseRegroup->stop();
            groupReleases();
        } else if (!m_releaseRegroup->isActive()) {
            m_releaseRegroup->start();
        }
    };
    if (dependencies.releaseRegroupDelay.count() > 0) {
        m_releaseRegroup = new QTimer(this);
        m_releaseRegroup->setSingleShot(true);
        m_releaseRegroup->setInterval(dependencies.releaseRegroupDelay);
        connect(m_releaseRegroup, &QTimer::timeout, this, &MainViewModel::groupReleases);
    }
    connect(m_board, &BoardViewModel::columnsChanged, this, regroup);
    connect(m_board, &BoardViewModel::canvasStateChanged, this, regroup);

    connect(m_board, &BoardViewModel::isLoadingChanged, this, [this] {
        if (!m_board->isLoading() && !m_reopenIssueKey.isEmpty())
            reopenKeptIssue();
    });
    m_detail->setSessionDrafts(dependencies.sessionDrafts);
    if (dependencies.sessionDrafts)
        connect(dependencies.sessionDrafts, &SessionDrafts::restored, this, &MainViewModel::takeUpEarlierSessionWork);

    const QPointer<BoardViewModel> board(m_board);
    m_autoRefresh = new AutoRefreshController(
        m_preferences,
        [board]() -> QCoro::Task<void> {
            if (board) {
                auto refresh = board->autoRefresh();
                co_await refresh;
            }
        },
        this);
    updateWindowTitle();
}

MainViewModel::~MainViewModel() = default;

// The release list groups by the board the canvas shows, and by status while
// it shows none (a board not chosen yet, a list that failed): never by a
// board left from before.
void MainViewModel::groupReleases()
{
    m_releases->setBoardColumns(showsBoard() ? m_board->columns() : QList<BoardColumn>());
}

bool MainViewModel::showsBoard() const
{
    const BoardViewModel::CanvasState shown = m_board->canvasState();
    return shown == BoardViewModel::CanvasState::Board || shown == BoardViewModel::CanvasState::NoMatchingIssues;
}

// --- Properties -------------------------------------------------------------

void MainViewModel::setSelectedProjectKey(const std::optional<QString> &key)
{
    const bool changed = m_selectedProjectKey != key;
    m_selectedProjectKey = key;
    // Another project's people go with it.
    m_people->setProjectKey(key);
    if (m_preferences)
        m_preferences->setSelectedProjectKey(key);
    if (changed) {
        emit selectedProjectKeyChanged();
        updateWindowTitle();
    }
}

void MainViewModel::setSelectedBoardId(std::optional<qint64> id)
{
    const bool changed = m_selectedBoardId != id;
    m_selectedBoardId = id;
    if (m_preferences)
        m_preferences->setSelectedBoardId(id);
    if (changed) {
        emit selectedBoardIdChanged();
        updateWindowTitle();
    }
}

void MainViewModel::setProjects(const QList<JiraProject> &projects, bool failed)
{
    if (m_projects == projects && m_projectsFailed == failed)
        return;
    m_projects = projects;
    m_projectsFailed = failed;
    emit projectsChanged();
    updateWindowTitle();
}

void MainViewModel::setBoards(const QList<AgileBoard> &boards, bool failed)
{
    if (m_boards == boards && m_boardsFailed == failed)
        return;
    m_boards = boards;
    m_boardsFailed = failed;
    emit boardsChanged();
    updateWindowTitle();
}

void MainViewModel::setFieldDefinitions(const QHash<QString, JiraField> &fields)
{
    assignChanged(this, m_fieldDefinitions, fields, &MainViewModel::fieldDefinitionsChanged);
}

QString MainViewModel::selectedBoardIdText() const
{
    return m_selectedBoardId ? QString::number(*m_selectedBoardId) : QString();
}

QList<OptionValue> MainViewModel::projectOptions() const
{
    QList<OptionValue> entries;
    entries.reserve(m_projects.size());
    for (const JiraProject &project : m_projects) {
        const QString avatar =
            project.avatarUrls ? PictureAddress::usable(project.avatarUrls->_24x24) : QString();
        entries.append({project.key, tr("%1 (%2)").arg(project.name, project.key), avatar, {}});
    }
    return entries;
}

QList<OptionValue> MainViewModel::boardOptions() const
{
    QList<OptionValue> entries;
    entries.reserve(m_boards.size());
    for (const AgileBoard &board : m_boards)
        entries.append({QString::number(board.id), board.name, {}, board.type});
    return entries;
}

bool MainViewModel::isFallbackBoardList() const
{
    return m_boards.size() == 1 && m_boards.first().id == -1;
}

QString MainViewModel::windowTitleFor(const std::optional<QString> &projectKey, const QList<JiraProject> &projects,
                                      std::optional<qint64> boardId, const QList<AgileBoard> &boards)
{
    const QString appName = QStringLiteral("Tavolin");
    if (!projectKey)
        return appName;
    const auto project = std::find_if(projects.cbegin(), projects.cend(),
                                      [&](const JiraProject &p) { return p.key == *projectKey; });
    if (project == projects.cend())
        return appName;
    if (boardId) {
        const auto board = std::find_if(boards.cbegin(), boards.cend(),
                                        [&](const AgileBoard &b) { return b.id == *boardId; });
        if (board != boards.cend())
            return project->name + QStringLiteral(" - ") + board->name;
    }
    return project->name;
}

QString MainViewModel::windowTitle() const
{
    return m_windowTitle;
}

void MainViewModel::updateWindowTitle()
{
    const QString title = windowTitleFor(m_selectedProjectKey, m_projects, m_selectedBoardId, m_boards);
    assignChanged(this, m_windowTitle, title, &MainViewModel::windowTitleChanged);
}

// --- QML entry points ----------------------------------------------------------

void MainViewModel::start()
{
    runDetached(loadInitialData(), lcMainWindow);
    m_autoRefresh->setActive(true);
}

void MainViewModel::stop()
{
    m_autoRefresh->setActive(false);
}

void MainViewModel::takeUpEarlierSessionWork()
{
    if (m_retired)
        return;
    QString key = m_detail->fieldEdits()->takeUpWorkOfEarlierSession();
    if (key.isEmpty())
        key = CommentComposer::issueWithComposerDraft(m_dependencies.sessionDrafts);
    if (key.isEmpty())
        return;
    // The start-up load chooses the board, which closes any issue: the
    // issue opens once a board has loaded.
    m_reopenIssueKey = key;
    if (m_board->totalIssueCount() > 0 && !m_board->isLoading())
        reopenKeptIssue();
}

void MainViewModel::reopenKeptIssue()
{
    const QString key = std::exchange(m_reopenIssueKey, QString());
    if (!key.isEmpty() && !m_retired && m_board->selectedIssueKey().isEmpty())
        selectIssue(key);
}

void MainViewModel::retire()
{
    if (!m_retired) {
        m_detail->fieldEdits()->keepWorkForNextSession();
        if (m_createIssue)
            m_createIssue->keepFormForNextSession(m_dependencies.sessionDrafts);
    }
    m_retired = true;
    stop();
    m_board->abandonLoads();
    m_releases->abandonLoads();
}

bool MainViewModel::hasUnsentWork() const
{
    return m_detail->fieldEdits()->hasUnsavedWork() || (m_createIssue && m_createIssue->hasTypedForm());
}

void MainViewModel::chooseProject(const QString &projectKey)
{
    if (projectKey.isEmpty())
        return;
    runDetached(selectProject(projectKey), lcMainWindow);
}

void MainViewModel::retryBoards()
{
    if (!m_selectedProjectKey || m_isLoadingBoards)
        return;
    runDetached(loadBoards(*m_selectedProjectKey), lcMainWindow);
}

void MainViewModel::retryProjects()
{
    if (m_isLoadingProjects)
        return;
    runDetached(loadProjects(), lcMainWindow);
}

void MainViewModel::chooseBoard(qint64 boardId)
{
    runDetached(selectBoard(boardId), lcMainWindow);
}

void MainViewModel::clearProjectSelection()
{
    setSelectedProjectKey(std::nullopt);
}

void MainViewModel::clearBoardSelection()
{
    setSelectedBoardId(std::nullopt);
    // A board chosen afterwards loads, the one shown until now included.
    m_requestedBoardId.reset();
}

void MainViewModel::requestAssignableUsers()
{
    runDetached(loadAssignableUsersIfNeeded(), lcMainWindow);
}

void MainViewModel::retryAssignableUsers()
{
    if (m_people->isLoadingAssignableUsers())
        return;
    runDetached(m_people->loadAssignableUsers(), lcMainWindow);
}

void MainViewModel::refreshBoard()
{
    const QPointer<BoardViewModel> board(m_board);
    runDetached(
        [](QPointer<BoardViewModel> board) -> QCoro::Task<void> {
            if (!board)
                co_return;
            auto refresh = board->refresh();
            co_await refresh;
        }(board),
        lcMainWindow);
    // The open issue's comments that failed to load are read again too.
    if (!m_board->selectedIssueKey().isEmpty())
        runDetached(m_detail->commentThread()->reloadFailedComments(), lcMainWindow);
}

void MainViewModel::selectIssue(const QString &key)
{
    if (!key.isEmpty())
        m_board->setSelectedIssueKey(key);
}

bool MainViewModel::openCreateIssue()
{
    closeCreateIssue();
    if (!m_selectedProjectKey || m_selectedProjectKey->isEmpty())
        return false;
    m_createIssue = new CreateIssueViewModel(
        *m_selectedProjectKey,
        CreateIssueViewModel::Services{m_dependencies.projectService, m_dependencies.fieldService,
                                       m_dependencies.issueService, m_dependencies.attachmentService,
                                       m_dependencies.userService, m_dependencies.issueCreator,
                                       m_dependencies.analytics},
        this);
    m_createIssue->takeUpFormOfEarlierSession(m_dependencies.sessionDrafts);
    const QPointer<MainViewModel> self(this);
    m_createIssue->setOnIssueCreated([self](const JiraIssue &issue) {
        if (!self)
            return;
        // Files that did not go up wait in the new issue's panel.
        if (self->m_createIssue) {
            self->m_detail->keepFailedUploads(issue.key(), self->m_createIssue->failedUploads(),
                                              self->m_createIssue->failedUploadMessage());
            // Said in the window, since the sheet closes; a create that needs
            // no word still replaces an older notice.
            self->setNotice(self->m_createIssue->createdNotice());
        }
        self->selectIssue(issue.key());
        self->refreshBoard();
    });
    m_createIssue->setOnCreateUnconfirmed([self] {
        if (self)
            self->refreshBoard();
    });
    emit createIssueChanged();
    return true;
}

void MainViewModel::closeCreateIssue()
{
    if (!m_createIssue)
        return;
    // Later: the sheet that shows it may still be handling its last event.
    m_createIssue->deleteLater();
    m_createIssue = nullptr;
    emit createIssueChanged();
}

void MainViewModel::closeIssue()
{
    m_board->setSelectedIssueKey(QString());
}

void MainViewModel::giveBackFreeMemory()
{
    // The JSON readers kept from the replies the panel decoded (its comments,
    // changelog and the like) go too; the next board load's own release
    // may be minutes away.
    SpareMemory::giveBackInBackground();
}

void MainViewModel::dismissNotice()
{
    setNotice(QString());
}

void MainViewModel::setNotice(const QString &text)
{
    assignChanged(this, m_notice, text, &MainViewModel::noticeChanged);
}
