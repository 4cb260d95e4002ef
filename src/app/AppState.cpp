#include "app/AppState.h"

#include "core/ChangeRule.h"
#include "create/ApiIssueCreator.h"

#include "api/JiraAPIClient.h"
#include "api/PrefetchedReplies.h"
#include "core/AnalyticsClient.h"
#include "app/AppSettings.h"
#include "app/AppSettingsBoardPreferences.h"
#include "app/AppSettingsMainPreferences.h"
#include "app/AppSettingsSettingsPreferences.h"
#include "app/AppStateSettingsAccount.h"
#include "app/AppSettingsCardFieldPreferences.h"
#include "app/HttpAnalyticsClient.h"
#include "app/PerformanceTuning.h"
#include "app/PreferencesStore.h"
#include "app/UserInputWatch.h"
#include "app/AppLogging.h"
#include "auth/OAuthManager.h"
#include "auth/SignInMessages.h"
#include "auth/TokenStore.h"
#include "detail/IssueCommentThread.h"
#include "detail/CommentComposer.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"
#include "richtext/EditorPagePool.h"
#include "services/AttachmentService.h"
#include "services/BoardPrefetch.h"
#include "services/BoardService.h"
#include "services/CommentService.h"
#include "services/FieldService.h"
#include "services/IssueService.h"
#include "services/ProjectService.h"
#include "services/UserService.h"
#include "services/SessionDrafts.h"
#include "services/DetachedTask.h"
#include "settings/CardConfigurationViewModel.h"

#include <QCoreApplication>
#include <QTimer>

#include <exception>

AppState::AppState(OAuthManager *authManager, AppSettings *settings, const ServerConfiguration &configuration,
                   AnalyticsClient *analytics, QObject *parent)
    : QObject(parent),
      m_authManager(authManager),
      m_settings(settings),
      m_analytics(analytics),
      m_apiClient(std::make_unique<JiraAPIClient>(configuration)),
      m_projectService(std::make_unique<ProjectService>(m_apiClient.get())),
      m_boardService(std::make_unique<BoardService>(m_apiClient.get())),
      m_issueService(std::make_unique<IssueService>(m_apiClient.get())),
      m_commentService(std::make_unique<CommentService>(m_apiClient.get())),
      m_fieldService(std::make_unique<FieldService>(m_apiClient.get())),
      m_attachmentService(std::make_unique<AttachmentService>(m_apiClient.get())),
      m_userService(std::make_unique<UserService>(m_apiClient.get())),
      m_issueCreator(std::make_unique<ApiIssueCreator>(m_apiClient.get())),
      m_editorPages(std::make_unique<EditorPagePool>()),
      m_mainPreferences(std::make_unique<AppSettingsMainPreferences>(settings)),
      m_boardPreferences(std::make_unique<AppSettingsBoardPreferences>(settings)),
      m_configFileProblem(configuration.configFileProblem)
{
    // The page made ahead waits for a pause in the user's input.
    auto *input = new UserInputWatch(this);
    m_editorPages->setInputAge([input] { return input->msSinceInput(); });
    m_sessionDrafts = new SessionDrafts(this);
    connect(m_sessionDrafts, &SessionDrafts::draftsChanged, this, &AppState::hasUnsentDraftsChanged);
    m_cardConfiguration = new CardConfigurationViewModel(
        m_fieldService.get(), new AppSettingsCardFieldPreferences(settings, this), 50, this);
    m_settingsPreferences = new AppSettingsSettingsPreferences(settings, this);
    m_settingsAccount = new AppStateSettingsAccount(this);
    if (authManager)
        connect(authManager, &OAuthManager::authStateChanged, this, &AppState::connectionChanged);
    // The server refused the session while the app ran (or at start): the
    // sign-in screen says why it is back.
    connect(m_authManager, &OAuthManager::sessionExpired, this,
            [this] { setStartupError(tr(sessionExpiredMessage)); });
    m_signOutWaitTimer = new QTimer(this);
    m_signOutWaitTimer->setSingleShot(true);
    connect(m_signOutWaitTimer, &QTimer::timeout, this, [this] {
        const QStringList keys = keysBeingPosted();
        qCWarning(lcAppState, "Sign-out waited %lld ms and %lld comment(s) are still being sent",
                  static_cast<long long>(m_signOutWaitBound.count()), static_cast<long long>(keys.size()));
        finishSignOutWait(
            keys.size() == 1
                ? tr("The comment on %1 is still being sent after %2 seconds, so you are still signed in. "
                     "Signing out now loses it if it does not reach the site.")
                      .arg(keys.first())
                      .arg(m_signOutWaitBound.count() / 1000)
                : tr("The comments on %1 are still being sent after %2 seconds, so you are still signed in. "
                     "Signing out now loses those that do not reach the site.")
                      .arg(keys.join(QStringLiteral(", ")))
                      .arg(m_signOutWaitBound.count() / 1000));
    });
    configureAPIClient();
    prefetchStoredBoard();
    syncMainViewModel();
    connect(m_authManager, &OAuthManager::authStateChanged, this, &AppState::syncMainViewModel);
}

AppState::~AppState()
{
    // Hubs (the current one and any retired one not yet deleted) hold the
    // services and preferences owned here: they go first.
    qDeleteAll(findChildren<MainViewModel *>(QString(), Qt::FindDirectChildrenOnly));
}

void AppState::syncMainViewModel()
{
    // The client can send before anything below asks it to: the site's
    // Card Appearance fields, the hub's loads.
    if (isAuthenticated())
        configureAPIClient();
    // Editor pages belong to one session: made ahead only while signed in,
    // dropped at sign-out.
    m_editorPages->setActive(isAuthenticated());
    // The settings' Card Appearance tab loads the site's fields only while
    // there is a site.
    m_cardConfiguration->setSiteAvailable(isAuthenticated());
    if (isAuthenticated()) {
        if (m_mainViewModel)
            return;
        ++m_sessionSerial;
        m_sessionDrafts->beginSession(connectedCloudId());
        // The search board stands in for the agile boards only in the
        // session that could not list them: a new one asks the agile API
        // again rather than keep it as the user's choice.
        if (const std::optional<qint64> boardId = m_settings->selectedBoardId(); boardId && *boardId < 0) {
            qCInfo(lcAppState, "The search board chosen before is not kept: the boards are listed again");
            m_settings->setSelectedBoardId(std::nullopt);
        }
        MainViewModel::Dependencies dependencies;
        dependencies.projectService = m_projectService.get();
        dependencies.boardService = m_boardService.get();
        dependencies.issueService = m_issueService.get();
        dependencies.userService = m_userService.get();
        dependencies.fieldService = m_fieldService.get();
        dependencies.commentService = m_commentService.get();
        dependencies.attachmentService = m_attachmentService.get();
        dependencies.preferences = m_mainPreferences.get();
        dependencies.boardPreferences = m_boardPreferences.get();
        dependencies.analytics = m_analytics;
        dependencies.apiClient = m_apiClient.get();
        dependencies.siteUrl = connectedSiteUrl();
        dependencies.issueCreator = m_issueCreator.get();
        dependencies.editorPages = m_editorPages.get();
        dependencies.sessionDrafts = m_sessionDrafts;
        dependencies.boardTuning.givesMemoryBackAfterLoad =
            PerformanceTuning::boardGivesMemoryBack();
        if (PerformanceTuning::regroupsReleasesLater())
            dependencies.releaseRegroupDelay = std::chrono::milliseconds(100);
        m_mainViewModel = new MainViewModel(dependencies, this);
        IssueCommentThread *thread = m_mainViewModel->detail()->commentThread();
        connect(thread, &IssueCommentThread::keysBeingPostedChanged, this, &AppState::commentsBeingSentChanged);
        connect(thread, &IssueCommentThread::postEnded, this, &AppState::commentPostEnded);
        qCDebug(lcAppState, "Main view model created");
        emit mainViewModelChanged();
        return;
    }
    if (!m_mainViewModel)
        return;
    // A wait to sign out ends with the session.
    if (m_waitingToSignOut || !m_signOutWaitOutcome.isEmpty())
        finishSignOutWait(QString());
    // The main screen still shows it until the route changes, which happens
    // right after this; it is deleted only once that screen has gone.
    MainViewModel *retired = m_mainViewModel;
    retired->retire();
    // Kept for the next sign-in of this account on this site, unless the
    // user signed out.
    if (m_signingOut)
        m_sessionDrafts->discard();
    m_sessionDrafts->endSession();
    m_mainViewModel = nullptr;
    // The settings show no columns of a board that is gone.
    m_settings->setAvailableColumnNames({});
    emit mainViewModelChanged();
    QMetaObject::invokeMethod(retired, [retired] { retired->deleteLater(); }, Qt::QueuedConnection);
    qCDebug(lcAppState, "Main view model dropped");
}

QString AppState::connectedSiteUrl() const
{
    return m_authManager ? m_authManager->tokenStore()->load().siteUrl.value_or(QString()) : QString();
}

QString AppState::connectedCloudId() const
{
    return m_authManager ? m_authManager->tokenStore()->load().cloudId.value_or(QString()) : QString();
}

bool AppState::shareUsageData() const
{
    return HttpAnalyticsClient::isAnalyticsEnabled(*m_settings->store());
}

void AppState::setShareUsageData(bool share)
{
    const bool changed = share != shareUsageData();
    m_settings->store()->setValue(QString::fromLatin1(HttpAnalyticsClient::consentKey), share);
    if (m_analytics)
        m_analytics->setOptOut(!share);
    if (changed)
        emit shareUsageDataChanged();
}

void AppState::setStartupError(const std::optional<QString> &error)
{
    assignChanged(this, m_startupError, error, &AppState::startupErrorChanged);
}

void AppState::setCheckingSession(bool checking)
{
    assignChanged(this, m_checkingSession, checking, &AppState::checkingSessionChanged);
}

bool AppState::isAuthenticated() const
{
    return m_authManager->authState().kind() == AuthState::Kind::Authenticated;
}

std::optional<QString> AppState::storedCloudId() const
{
    return m_authManager->tokenStore()->load().cloudId;
}

void AppState::configureAPIClient()
{
    const std::optional<QString> cloudId = storedCloudId();
    if (isAuthenticated() && cloudId) {
        qCDebug(lcAppState, "Configuring API client with cloud ID: %s", qUtf8Printable(*cloudId));
        m_apiClient->configure(*cloudId, m_authManager);
        // Once per session (again after a failure, at the next configuration).
        if (m_identifiesAccounts && m_sessionDrafts && m_sessionDrafts->accountId().isEmpty() && !m_identifying) {
            m_identifying = true;
            // Queued: at launch the session starts right after this.
            QMetaObject::invokeMethod(
                this, [this] { runDetached(identifyAccount(m_sessionSerial), lcAppState); }, Qt::QueuedConnection);
        }
    } else {
        m_apiClient->clearConfiguration();
    }
}

void AppState::setIdentifiesAccounts(bool identifies)
{
    if (m_identifiesAccounts == identifies)
        return;
    m_identifiesAccounts = identifies;
    if (identifies)
        configureAPIClient();
}

bool AppState::hasUnsentDrafts() const
{
    return m_sessionDrafts->hasDrafts();
}

bool AppState::hasUnsentWork() const
{
    return hasUnsentDrafts() || (m_mainViewModel && m_mainViewModel->hasUnsentWork());
}

bool AppState::hasUnsentWorkBesidesSending() const
{
    const QStringList sending = CommentComposer::composerDraftSlotsOf(m_sessionDrafts, keysBeingPosted());
    return m_sessionDrafts->hasDraftsBesides(sending) || (m_mainViewModel && m_mainViewModel->hasUnsentWork());
}

QStringList AppState::keysBeingPosted() const
{
    return m_mainViewModel ? m_mainViewModel->detail()->commentThread()->keysBeingPosted() : QStringList();
}

int AppState::commentsBeingSent() const
{
    return int(keysBeingPosted().size());
}

void AppState::signOutWhenSent()
{
    if (commentsBeingSent() == 0) {
        signOut();
        return;
    }
    qCInfo(lcAppState, "Sign-out waits for %d comment(s) being sent", commentsBeingSent());
    m_sentWhileWaiting.clear();
    m_failedWhileWaiting.clear();
    m_signOutWaitOutcome.clear();
    m_waitingToSignOut = true;
    m_signOutWaitTimer->start(m_signOutWaitBound);
    emit signOutWaitChanged();
}

void AppState::cancelSignOut()
{
    if (m_waitingToSignOut)
        qCInfo(lcAppState, "Sign-out no longer waits for the comments being sent");
    finishSignOutWait(QString());
}

void AppState::commentPostEnded(const QString &key, bool added)
{
    if (!m_waitingToSignOut)
        return;
    (added ? m_sentWhileWaiting : m_failedWhileWaiting).append(key);
    if (commentsBeingSent() > 0)
        return;
    if (!m_failedWhileWaiting.isEmpty()) {
        m_failedWhileWaiting.removeDuplicates();
        qCWarning(lcAppState, "A comment could not be sent while sign-out waited: staying signed in");
        finishSignOutWait(m_failedWhileWaiting.size() == 1
                              ? tr("The comment on %1 could not be sent, so you are still signed in, and it waits in "
                                   "its composer. Signing out discards it.")
                                    .arg(m_failedWhileWaiting.first())
                              : tr("The comments on %1 could not be sent, so you are still signed in, and they wait "
                                   "in their composers. Signing out discards them.")
                                    .arg(m_failedWhileWaiting.join(QStringLiteral(", "))));
        return;
    }
    m_sentWhileWaiting.removeDuplicates();
    const QString sent = m_sentWhileWaiting.join(QStringLiteral(", "));
    finishSignOutWait(QString());
    qCInfo(lcAppState, "The comments being sent have gone: signing out");
    signOut();
    // The sign-in screen says what became of them.
    setStartupError(m_sentWhileWaiting.size() == 1
                        ? tr("Your comment on %1 was sent before you signed out.").arg(sent)
                        : tr("Your comments on %1 were sent before you signed out.").arg(sent));
}

void AppState::finishSignOutWait(const QString &outcome)
{
    m_signOutWaitTimer->stop();
    if (!m_waitingToSignOut && m_signOutWaitOutcome == outcome)
        return;
    m_waitingToSignOut = false;
    m_signOutWaitOutcome = outcome;
    emit signOutWaitChanged();
}

void AppState::signOut()
{
    m_signingOut = true;
    m_authManager->logout();
    m_signingOut = false;
    // Signed out already (no session to end): drafts kept from before go.
    m_sessionDrafts->discard();
}

QCoro::Task<void> AppState::identifyAccount(quint64 session)
{
    const QPointer<AppState> self(this);
    std::optional<QString> accountId;
    try {
        QCoro::Task<JiraUser> fetching = m_userService->fetchCurrentUser();
        const JiraUser user = co_await fetching;
        accountId = user.accountId;
    } catch (const std::exception &error) {
        if (self)
            qCWarning(lcAppState, "The signed-in account could not be read: %s", error.what());
    }
    if (!self)
        co_return;
    m_identifying = false;
    if (accountId && session == m_sessionSerial && isAuthenticated())
        m_sessionDrafts->identify(*accountId);
}

void AppState::prefetchStoredBoard()
{
    const std::optional<qint64> boardId = m_settings->selectedBoardId();
    if (!PerformanceTuning::fetchesStoredBoardAhead())
        return;
    // A board of the project's own issues (no agile board) has no pages to
    // fetch ahead.
    if (!isAuthenticated() || !m_settings->selectedProjectKey() || !boardId || *boardId < 0)
        return;
    const std::optional<QString> token = m_authManager->accessTokenIfFresh();
    if (!token)
        return;
    std::optional<PlainGetMaker> gets = m_apiClient->plainGets(*token);
    if (!gets)
        return;
    m_prefetched = std::make_shared<PrefetchedReplies>();
    m_apiClient->setPrefetchedReplies(m_prefetched);
    m_boardPrefetch =
        std::make_unique<BoardPrefetch>(std::move(*gets), *boardId, m_prefetched, m_boardService->pageMemo());
    m_boardPrefetch->start();
    // What the board's load did not take by then is let go of.
    QTimer::singleShot(PrefetchedReplies::defaultLifetime, this, [this] { endPrefetch(); });
}

void AppState::endPrefetch()
{
    if (m_prefetched)
        m_prefetched->close();
    m_boardPrefetch.reset();
    m_apiClient->setPrefetchedReplies(nullptr);
    m_prefetched.reset();
}

void AppState::onAuthenticated()
{
    configureAPIClient();
    qCInfo(lcAppState, "Authentication complete, API client configured");
}

void AppState::onLogout()
{
    endPrefetch();
    m_apiClient->clearConfiguration();
    // Cached field definitions and create metadata, and the board service's
    // view of the agile API, belong to the account that signed out.
    m_fieldService->clearSession();
    m_boardService->clearSession();
    qCInfo(lcAppState, "User logged out, state cleared");
}

QCoro::Task<void> AppState::performStartupChecks()
{
    const QPointer<AppState> self(this);
    setStartupError(std::nullopt);
    qCInfo(lcAppState, "Performing startup checks...");

    if (m_configFileProblem) {
        qCWarning(lcAppState, "The config file %s can't be used (line %d): %s",
                  qUtf8Printable(m_configFileProblem->path), m_configFileProblem->line,
                  qUtf8Printable(m_configFileProblem->detail));
        setStartupError(SignInMessages::configUnreadable(m_configFileProblem->path, m_configFileProblem->line));
    }

    if (isAuthenticated() && !storedCloudId()) {
        qCCritical(lcAppState, "Authenticated but missing cloud ID - logging out");
        m_authManager->logout();
        setStartupError(tr(sessionExpiredMessage));
    }

    if (isAuthenticated()) {
        QString failure;
        bool failed = false;
        bool refreshed = false;
        // Bounded: a server that does not answer keeps nobody waiting long.
        setCheckingSession(m_authManager->needsRefresh());
        try {
            QCoro::Task<bool> refreshing = m_authManager->refreshIfNeededWithin(m_startupRefreshBudget);
            refreshed = co_await std::move(refreshing);
        } catch (const std::exception &error) {
            failed = true;
            failure = QString::fromUtf8(error.what());
        } catch (...) {
            failed = true;
            failure = QStringLiteral("unknown error");
        }
        if (!self)
            co_return;
        setCheckingSession(false);
        if (!failed) {
            configureAPIClient();
            if (refreshed)
                qCInfo(lcAppState, "Token refresh successful");
            else
                qCInfo(lcAppState, "Token still valid, no refresh needed");
        } else {
            qCCritical(lcAppState, "Token refresh failed during startup: %s", qUtf8Printable(failure));
            // A refused refresh has signed the user out; a network failure
            // keeps the session and later requests try again.
            if (!isAuthenticated())
                setStartupError(tr(sessionExpiredMessage));
        }
    }

    if (m_settings->selectedBoardId() && !m_settings->selectedProjectKey()) {
        m_settings->setSelectedBoardId(std::nullopt);
        qCDebug(lcAppState, "Cleared orphaned board selection");
    }
    qCInfo(lcAppState, "Startup checks completed");
    emit startupChecksFinished();
}
