#pragma once

#include <QtQml/qqmlregistration.h>

#include "board/BoardTuning.h"
#include "board/BoardViewModel.h"
#include "create/CreateIssueViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainPreferences.h"
#include "main/ReleaseViewModel.h"
#include "model/AgileBoard.h"
#include "model/JiraField.h"
#include "model/JiraProject.h"
#include "model/JiraUser.h"
#include "services/AbstractUserService.h"
#include "services/OptionValue.h"
#include "services/ProjectOptions.h"
#include "services/UserValue.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <QVariant>
#include <QCoro/QCoroTask>

#include <optional>

class AbstractAttachmentService;
class AbstractBoardService;
class AbstractCommentService;
class AbstractFieldService;
class AbstractIssueCreator;
class AbstractIssueService;
class AbstractProjectService;
class AnalyticsClient;
class AutoRefreshController;
class BoardPreferences;
class EditorPagePool;
class JiraAPIClient;
Q_MOC_INCLUDE("api/JiraAPIClient.h")
class SessionDrafts;
Q_MOC_INCLUDE("richtext/EditorPagePool.h")

// The hub of the signed-in main window: the selected project and board
// (remembered in the preferences), the lists the sidebar and the board
// toolbar offer (projects, boards, assignable users), the site's field
// definitions, and the window's child view models — the board and the
// release section — wired so that a change made in one reaches the others.
//
// A failed load of the field definitions leaves its list empty (the
// services log their own requests); the projects, the board list and the
// project's people say that they failed, with Retry, and a failed list is
// loaded again with each refresh of the board (its Retry, Ctrl+R). Every
// assignment of an equal value notifies nothing.
class QTimer;

class MainViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application state")

    Q_PROPERTY(BoardViewModel *board READ board CONSTANT)
    // The create sheet's view model while the sheet is open, else null.
    Q_PROPERTY(CreateIssueViewModel *createIssue READ createIssue NOTIFY createIssueChanged)
    Q_PROPERTY(ReleaseViewModel *releases READ releases CONSTANT)
    Q_PROPERTY(IssueDetailViewModel *detail READ detail CONSTANT)
    Q_PROPERTY(JiraAPIClient *apiClient READ apiClient CONSTANT)
    // The user search behind mentions in the detail panel's editors.
    Q_PROPERTY(AbstractUserService *userService READ userService CONSTANT)
    // The session's loaded editor pages, for the rich-text editors it opens.
    Q_PROPERTY(EditorPagePool *editorPages READ editorPages CONSTANT)
    Q_PROPERTY(QString siteUrl READ siteUrl CONSTANT)
    Q_PROPERTY(MainPreferences *preferences READ preferences CONSTANT)
    // "" when no project is selected.
    Q_PROPERTY(QString selectedProjectKey READ selectedProjectKeyText NOTIFY selectedProjectKeyChanged)
    // The selected board's id as text, as the board picker's entries carry
    // it; "" when no board is selected ("-1" is a real id: the fallback
    // board).
    Q_PROPERTY(QString selectedBoardId READ selectedBoardIdText NOTIFY selectedBoardIdChanged)
    // The project picker's entries: the key as id, "Name (KEY)" as name,
    // the avatar's address (only one that forms a valid URL) as icon.
    Q_PROPERTY(QList<OptionValue> projects READ projectOptions NOTIFY projectsChanged)
    // The board picker's entries: the board's id (as text), its name, and
    // its type ("kanban", "scrum" …) as detail.
    Q_PROPERTY(QList<OptionValue> boards READ boardOptions NOTIFY boardsChanged)
    // The board list is the single substitute board of a project without
    // agile boards: shown by name, nothing to choose.
    Q_PROPERTY(bool isFallbackBoardList READ isFallbackBoardList NOTIFY boardsChanged)
    // The last load of the board list failed (the list is empty then).
    Q_PROPERTY(bool hasBoardsError READ hasBoardsError NOTIFY boardsChanged)
    // The last load of the projects failed (the list is empty then).
    Q_PROPERTY(bool hasProjectsError READ hasProjectsError NOTIFY projectsChanged)
    // The selected project's people, for the toolbar's assignee filter:
    // in display-name order.
    Q_PROPERTY(QList<UserValue> assignableUsers READ assignableUserValues NOTIFY assignableUsersChanged)
    // The last load of those people failed (the list is empty then).
    Q_PROPERTY(bool assignableUsersFailed READ assignableUsersFailed NOTIFY assignableUsersFailedChanged)
    Q_PROPERTY(bool isLoadingProjects READ isLoadingProjects NOTIFY isLoadingProjectsChanged)
    Q_PROPERTY(bool isLoadingBoards READ isLoadingBoards NOTIFY isLoadingBoardsChanged)
    Q_PROPERTY(bool isLoadingUsers READ isLoadingUsers NOTIFY isLoadingUsersChanged)
    Q_PROPERTY(bool isLoadingFields READ isLoadingFields NOTIFY isLoadingFieldsChanged)
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY windowTitleChanged)
    // A sentence for the user that outlives the panel it came from (an issue
    // found already deleted); empty when there is none.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    // What the hub is built on; the services are shared and outlive it.
    struct Dependencies
    {
        AbstractProjectService *projectService = nullptr;
        AbstractBoardService *boardService = nullptr;
        AbstractIssueService *issueService = nullptr;
        AbstractUserService *userService = nullptr;
        AbstractFieldService *fieldService = nullptr;
        AbstractCommentService *commentService = nullptr;
        AbstractAttachmentService *attachmentService = nullptr;
        MainPreferences *preferences = nullptr;
        BoardPreferences *boardPreferences = nullptr;
        AnalyticsClient *analytics = nullptr;
        // The detail panel downloads attachments with the client and builds
        // browse addresses from the site.
        JiraAPIClient *apiClient = nullptr;
        QString siteUrl;
        // Sends create-issue requests for the create sheet.
        AbstractIssueCreator *issueCreator = nullptr;
        // Loaded editor pages handed to the editors (none: each loads its own).
        EditorPagePool *editorPages = nullptr;
        // Where unsent work goes when the session ends, and comes back from
        // (none: it goes with the hub).
        SessionDrafts *sessionDrafts = nullptr;
        // The app's tuning of the board.
        BoardTuning boardTuning;
        // How long the release list waits after the board shown changed
        // before it regroups (zero: at once). Changes within the wait are
        // taken up by the one regroup.
        std::chrono::milliseconds releaseRegroupDelay{0};
    };

    // Builds and wires the children and copies the remembered selection;
    // loads nothing.
    explicit MainViewModel(const Dependencies &dependencies, QObject *parent = nullptr);
    ~MainViewModel() override;

    BoardViewModel *board() const { return m_board; }
    ReleaseViewModel *releases() const { return m_releases; }
    IssueDetailViewModel *detail() const { return m_detail; }
    JiraAPIClient *apiClient() const { return m_dependencies.apiClient; }
    AbstractUserService *userService() const { return m_dependencies.userService; }
    EditorPagePool *editorPages() const { return m_dependencies.editorPages; }
    QString siteUrl() const { return m_dependencies.siteUrl; }
    MainPreferences *preferences() const { return m_preferences; }
    AutoRefreshController *autoRefresh() const { return m_autoRefresh; }

    std::optional<QString> selectedProjectKey() const { return m_selectedProjectKey; }
    std::optional<qint64> selectedBoardId() const { return m_selectedBoardId; }
    const QList<JiraProject> &projects() const { return m_projects; }
    const QList<AgileBoard> &boards() const { return m_boards; }
    const QList<JiraUser> &assignableUsers() const { return m_people->assignableUsers(); }
    bool assignableUsersFailed() const { return m_people->assignableUsersFailed(); }
    const QHash<QString, JiraField> &fieldDefinitions() const { return m_fieldDefinitions; }
    bool isLoadingProjects() const { return m_isLoadingProjects; }
    bool isLoadingBoards() const { return m_isLoadingBoards; }
    bool isLoadingUsers() const { return m_people->isLoadingAssignableUsers(); }
    bool isLoadingFields() const { return m_isLoadingFields; }

    // The title of the window: "Tavolin", the project's name, or the
    // project's and the board's names joined by " - ".
    static QString windowTitleFor(const std::optional<QString> &projectKey, const QList<JiraProject> &projects,
                                  std::optional<qint64> boardId, const QList<AgileBoard> &boards);
    QString windowTitle() const;

    // --- Loading ------------------------------------------------------------
    // Projects and field definitions together; then, for the selected
    // project, the release section and the boards; then the selected board.
    QCoro::Task<void> loadInitialData();
    QCoro::Task<void> selectProject(QString projectKey);
    QCoro::Task<void> selectBoard(qint64 boardId);
    // Loads the selected project's assignable users unless they are loaded
    // or loading. They belong to that project: a reply for the project
    // chosen before is dropped.
    QCoro::Task<void> loadAssignableUsersIfNeeded();
    QCoro::Task<void> loadProjects();
    QCoro::Task<void> loadFieldDefinitions();
    QCoro::Task<void> loadBoards(QString projectKey);
    QCoro::Task<void> reloadReleases(QString projectKey);

    // --- Changes made by the children -----------------------------------------
    void propagateIssueUpdate(const JiraIssue &issue);
    void propagateIssueRemoval(const QString &key);
    void propagateTransition(const QString &key);
    // Reads the panel's open issue again (none open: nothing).
    void rereadOpenIssue();
    void afterBoardRefresh();

    // --- QML entry points (each starts its work and returns at once) ---------
    // A new create-issue view model for the selected project (the previous
    // one goes); false without a selected project. The created issue is
    // selected on the board, which then refreshes.
    Q_INVOKABLE bool openCreateIssue();
    Q_INVOKABLE void closeCreateIssue();
    CreateIssueViewModel *createIssue() const { return m_createIssue; }
    // The window shows: the start-up load and the auto-refresh timer.
    Q_INVOKABLE void start();
    // The window hides: the auto-refresh timer stops; running loads go on.
    Q_INVOKABLE void stop();
    // The session ended: the timer stops and the loads under way end
    // without a word (their failures are the sign-out's, not the user's);
    // unsent work goes to the session's drafts.
    void retire();
    // Typed work not sent: a field edit or draft in the panel, or a filled
    // create form.
    bool hasUnsentWork() const;
    Q_INVOKABLE void chooseProject(const QString &projectKey);
    Q_INVOKABLE void chooseBoard(qint64 boardId);
    // "Select a project..." chosen: no project (written through), nothing loaded.
    Q_INVOKABLE void clearProjectSelection();
    // "Select a board..." chosen: no board (written through), nothing loaded;
    // the board keeps showing what it shows until another board is chosen.
    Q_INVOKABLE void clearBoardSelection();
    Q_INVOKABLE void requestAssignableUsers();
    // Loads the selected project's assignable users again after a failure.
    Q_INVOKABLE void retryAssignableUsers();
    // Loads the selected project's board list again after a failure.
    Q_INVOKABLE void retryBoards();
    // Loads the projects again after a failure.
    Q_INVOKABLE void retryProjects();
    // The "Refresh Board" command; it also reads again the open issue's
    // comments when they failed to load.
    Q_INVOKABLE void refreshBoard();
    // A card or a release row was chosen; "" is ignored.
    Q_INVOKABLE void selectIssue(const QString &key);
    Q_INVOKABLE void closeIssue();
    // Gives the memory freed since back to the system, off the main thread:
    // for the view, once it has let go of something large (the detail
    // panel's graphics after the panel closed).
    Q_INVOKABLE void giveBackFreeMemory();
    const QString &notice() const { return m_notice; }
    // The notice's close button.
    Q_INVOKABLE void dismissNotice();

    QString selectedProjectKeyText() const { return m_selectedProjectKey.value_or(QString()); }
    QString selectedBoardIdText() const;
    QList<OptionValue> projectOptions() const;
    QList<OptionValue> boardOptions() const;
    bool isFallbackBoardList() const;
    bool hasBoardsError() const { return m_boardsFailed; }
    bool hasProjectsError() const { return m_projectsFailed; }
    QList<UserValue> assignableUserValues() const { return UserValue::listFrom(m_people->assignableUsers()); }

signals:
    void createIssueChanged();
    void selectedProjectKeyChanged();
    void selectedBoardIdChanged();
    void projectsChanged();
    void boardsChanged();
    void assignableUsersChanged();
    void assignableUsersFailedChanged();
    void fieldDefinitionsChanged();
    void isLoadingProjectsChanged();
    void isLoadingBoardsChanged();
    void isLoadingUsersChanged();
    void isLoadingFieldsChanged();
    void windowTitleChanged();
    void noticeChanged();

private:
    void setNotice(const QString &text);
    // Both write through to the preferences, an equal value included.
    void setSelectedProjectKey(const std::optional<QString> &key);
    void setSelectedBoardId(std::optional<qint64> id);
    void setProjects(const QList<JiraProject> &projects, bool failed = false);
    void setBoards(const QList<AgileBoard> &boards, bool failed = false);
    void setFieldDefinitions(const QHash<QString, JiraField> &fields);
    // Loads the board unless that very board is already loaded or loading
    // for the current selection.
    QCoro::Task<void> loadSelectedBoard(qint64 boardId);
    void updateWindowTitle();
    // An earlier session's drafts are back: the detail panel takes up its
    // field drafts, and the issue that was open (or that a comment was
    // written on) opens again.
    void takeUpEarlierSessionWork();
    void reopenKeptIssue();
    // Groups the release list by the board shown, or by status while none is.
    void groupReleases();
    // Whether the canvas shows a board's columns.
    bool showsBoard() const;

    Dependencies m_dependencies;
    QPointer<CreateIssueViewModel> m_createIssue;
    MainPreferences *m_preferences;
    BoardViewModel *m_board;
    ReleaseViewModel *m_releases;
    IssueDetailViewModel *m_detail;
    AutoRefreshController *m_autoRefresh;
    // Set when the release list regroups a moment after a change.
    QTimer *m_releaseRegroup = nullptr;
    // The selected project's people (its assignable users).
    ProjectOptions *m_people;

    std::optional<QString> m_selectedProjectKey;
    std::optional<qint64> m_selectedBoardId;
    QList<JiraProject> m_projects;
    QList<AgileBoard> m_boards;
    QHash<QString, JiraField> m_fieldDefinitions;
    bool m_retired = false;
    bool m_isLoadingProjects = false;
    bool m_isLoadingBoards = false;
    bool m_boardsFailed = false;
    bool m_projectsFailed = false;
    bool m_isLoadingFields = false;
    QString m_windowTitle;
    QString m_notice;
    // The board the hub last asked the board view model to load for the
    // current project; a repeated selection of it loads nothing.
    std::optional<qint64> m_requestedBoardId;
    // An issue of an earlier session's drafts, opened once a board has loaded.
    QString m_reopenIssueKey;
};
