#pragma once

#include <QtQml/qqmlregistration.h>

#include "api/ServerConfiguration.h"
#include "main/MainViewModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class AnalyticsClient;
class ApiIssueCreator;
class AppSettings;
Q_MOC_INCLUDE("app/AppSettings.h")
class AttachmentService;
class BoardPrefetch;
class BoardService;
class CardConfigurationViewModel;
Q_MOC_INCLUDE("settings/CardConfigurationViewModel.h")
class SettingsAccount;
Q_MOC_INCLUDE("settings/SettingsAccount.h")
class SettingsPreferences;
Q_MOC_INCLUDE("settings/SettingsPreferences.h")
class CommentService;
class EditorPagePool;
Q_MOC_INCLUDE("richtext/EditorPagePool.h")
class FieldService;
class IssueService;
class AppSettingsBoardPreferences;
class AppSettingsMainPreferences;
class JiraAPIClient;
class OAuthManager;
Q_MOC_INCLUDE("auth/OAuthManager.h")
class PrefetchedReplies;
class ProjectService;
class SessionDrafts;
class QTimer;
class UserService;

// The composition root of the running app: holds the sign-in manager and
// the preferences it is given, owns the one REST client and the domain
// services on it, keeps the client's configuration in step with the
// sign-in state, and runs the start-up checks when the main window shows.
// Views reach the services through it; the main window stores its view
// model here so the settings window can reach the live board.
class AppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(OAuthManager *authManager READ authManager CONSTANT)
    Q_PROPERTY(AppSettings *settings READ settings CONSTANT)
    // The signed-in main window's hub: built when the user is signed in,
    // dropped at sign-out; null while signed out.
    Q_PROPERTY(MainViewModel *mainViewModel READ mainViewModel NOTIFY mainViewModelChanged)
    // "" when there is none (the sign-in screen shows it when set).
    Q_PROPERTY(QString startupError READ startupErrorText NOTIFY startupErrorChanged)
    // The usage-data switch of the settings: preference "analytics.enabled"
    // (anything but a stored Boolean counts as on); changing it opts the
    // analytics client in or out at once.
    Q_PROPERTY(bool shareUsageData READ shareUsageData WRITE setShareUsageData NOTIFY shareUsageDataChanged)
    // The connected site as stored at sign-in ("" when none), for the
    // settings' Account tab; the token record itself never reaches a view.
    Q_PROPERTY(QString connectedSiteUrl READ connectedSiteUrl NOTIFY connectionChanged)
    Q_PROPERTY(QString connectedCloudId READ connectedCloudId NOTIFY connectionChanged)
    // The additional-fields section of the settings' Card Appearance tab.
    Q_PROPERTY(CardConfigurationViewModel *cardConfiguration READ cardConfiguration CONSTANT)
    // The preferences, and the account and sign-out, as the settings window
    // edits them.
    Q_PROPERTY(SettingsPreferences *settingsPreferences READ settingsPreferences CONSTANT)
    Q_PROPERTY(SettingsAccount *settingsAccount READ settingsAccount CONSTANT)
    // The rich-text editor pages kept loaded for the signed-in session.
    Q_PROPERTY(EditorPagePool *editorPages READ editorPages CONSTANT)
    // True while the start-up checks renew the session with Jira.
    Q_PROPERTY(bool checkingSession READ checkingSession NOTIFY checkingSessionChanged)
    // Something typed is not sent yet: sign-out asks first.
    Q_PROPERTY(bool hasUnsentDrafts READ hasUnsentDrafts NOTIFY hasUnsentDraftsChanged)
    // Comment posts under way: sign-out waits for them rather than drop them.
    Q_PROPERTY(int commentsBeingSent READ commentsBeingSent NOTIFY commentsBeingSentChanged)
    // Sign-out waits for the comments being sent (signOutWhenSent).
    Q_PROPERTY(bool waitingToSignOut READ waitingToSignOut NOTIFY signOutWaitChanged)
    // What a wait came to when it did not end in a sign-out: a comment that
    // could not be sent, or one still being sent at the end of the wait
    // ("" when there is nothing to say).
    Q_PROPERTY(QString signOutWaitOutcome READ signOutWaitOutcome NOTIFY signOutWaitChanged)

public:
    static constexpr char sessionExpiredMessage[] = QT_TR_NOOP("Session expired. Please log in again.");
    // How long the start-up refresh may take in all before the app goes on
    // with the session it has.
    static constexpr std::chrono::milliseconds defaultStartupRefreshBudget{20000};
    // How long sign-out waits for comments being sent before it says they
    // still are and leaves the choice to the user.
    static constexpr std::chrono::milliseconds defaultSignOutWaitBound{30000};

    // Creates the client (on the given server configuration) and the
    // services, then configures the client for the current sign-in state.
    AppState(OAuthManager *authManager, AppSettings *settings, const ServerConfiguration &configuration,
             AnalyticsClient *analytics, QObject *parent = nullptr);
    ~AppState() override;

    OAuthManager *authManager() const { return m_authManager; }
    AppSettings *settings() const { return m_settings; }
    // The shared usage-analytics client for the view models that send events.
    AnalyticsClient *analytics() const { return m_analytics; }
    JiraAPIClient *apiClient() const { return m_apiClient.get(); }
    ProjectService *projectService() const { return m_projectService.get(); }
    BoardService *boardService() const { return m_boardService.get(); }
    IssueService *issueService() const { return m_issueService.get(); }
    CommentService *commentService() const { return m_commentService.get(); }
    FieldService *fieldService() const { return m_fieldService.get(); }
    AttachmentService *attachmentService() const { return m_attachmentService.get(); }
    UserService *userService() const { return m_userService.get(); }
    EditorPagePool *editorPages() const { return m_editorPages.get(); }

    MainViewModel *mainViewModel() const { return m_mainViewModel; }

    bool shareUsageData() const;
    QString connectedSiteUrl() const;
    QString connectedCloudId() const;
    CardConfigurationViewModel *cardConfiguration() const { return m_cardConfiguration; }
    SettingsPreferences *settingsPreferences() const { return m_settingsPreferences; }
    SettingsAccount *settingsAccount() const { return m_settingsAccount; }
    void setShareUsageData(bool share);

    bool checkingSession() const { return m_checkingSession; }
    // Unsent work of the session, kept across its end for the same account
    // and site; dropped only by signOut.
    SessionDrafts *sessionDrafts() const { return m_sessionDrafts; }
    // Whether each session's account is read (GET myself) so that drafts
    // kept at its end go back to the same account. The application turns
    // it on; a bare state leaves the site's requests to its callers.
    void setIdentifiesAccounts(bool identifies);
    bool hasUnsentDrafts() const;
    // Anything typed and not sent that signing out or quitting would lose:
    // the session's drafts, the panel's open edit and field drafts, a filled
    // create form. Asked at the moment it matters.
    Q_INVOKABLE bool hasUnsentWork() const;
    // As hasUnsentWork, leaving out the comments being sent: what signing
    // out would discard once they have gone.
    Q_INVOKABLE bool hasUnsentWorkBesidesSending() const;
    int commentsBeingSent() const;
    bool waitingToSignOut() const { return m_waitingToSignOut; }
    const QString &signOutWaitOutcome() const { return m_signOutWaitOutcome; }
    void setSignOutWaitBound(std::chrono::milliseconds bound) { m_signOutWaitBound = bound; }
    void setStartupRefreshBudget(std::chrono::milliseconds budget) { m_startupRefreshBudget = budget; }

    std::optional<QString> startupError() const { return m_startupError; }
    QString startupErrorText() const { return m_startupError.value_or(QString()); }

    // Brings the client's configuration in line with the sign-in state:
    // the stored cloud id and the sign-in manager as token provider while
    // signed in with a cloud id, no configuration otherwise.
    void configureAPIClient();
    void prefetchStoredBoard();
    void endPrefetch();
    // A sign-in completed (from the router).
    void onAuthenticated();
    // Signed in → signed out (from the router): the client forgets the
    // site and the services forget what belonged to that session.
    void onLogout();

    // The user signs out (the sidebar's or the Account tab's button): what
    // they typed and did not send goes too.
    Q_INVOKABLE void signOut();
    // Signs out once the comments being sent have gone (at once when none
    // is): the sign-in screen then says they were sent. A comment that
    // could not be sent, or one still being sent after the wait's bound,
    // keeps the user signed in, and signOutWaitOutcome says so.
    Q_INVOKABLE void signOutWhenSent();
    // The user no longer waits to sign out.
    Q_INVOKABLE void cancelSignOut();

    // Run each time the main window's content is shown. Never throws.
    QCoro::Task<void> performStartupChecks();

signals:
    void mainViewModelChanged();
    void startupErrorChanged();
    void startupChecksFinished();
    void shareUsageDataChanged();
    void connectionChanged();
    void checkingSessionChanged();
    void hasUnsentDraftsChanged();
    void commentsBeingSentChanged();
    void signOutWaitChanged();

private:
    // Builds the hub on entering the signed-in state and drops it on leaving it.
    void syncMainViewModel();
    void setStartupError(const std::optional<QString> &error);
    void setCheckingSession(bool checking);
    // The keys of the issues with a comment being sent.
    QStringList keysBeingPosted() const;
    void commentPostEnded(const QString &key, bool added);
    void finishSignOutWait(const QString &outcome);
    bool isAuthenticated() const;
    std::optional<QString> storedCloudId() const;
    // Learns the signed-in account, whose drafts of an earlier session may
    // then come back.
    QCoro::Task<void> identifyAccount(quint64 session);

    OAuthManager *m_authManager;
    AppSettings *m_settings;
    AnalyticsClient *m_analytics;
    std::unique_ptr<JiraAPIClient> m_apiClient;
    std::unique_ptr<ProjectService> m_projectService;
    std::unique_ptr<BoardService> m_boardService;
    std::unique_ptr<IssueService> m_issueService;
    std::unique_ptr<CommentService> m_commentService;
    std::unique_ptr<FieldService> m_fieldService;
    std::unique_ptr<AttachmentService> m_attachmentService;
    std::unique_ptr<UserService> m_userService;
    std::unique_ptr<ApiIssueCreator> m_issueCreator;
    std::unique_ptr<EditorPagePool> m_editorPages;
    // The stored board's configuration and pages, fetched while the window
    // is made at launch; the API client takes them from there.
    std::shared_ptr<PrefetchedReplies> m_prefetched;
    std::unique_ptr<BoardPrefetch> m_boardPrefetch;
    std::unique_ptr<AppSettingsMainPreferences> m_mainPreferences;
    std::unique_ptr<AppSettingsBoardPreferences> m_boardPreferences;
    QPointer<MainViewModel> m_mainViewModel;
    CardConfigurationViewModel *m_cardConfiguration = nullptr;
    SettingsPreferences *m_settingsPreferences = nullptr;
    SettingsAccount *m_settingsAccount = nullptr;
    std::optional<QString> m_startupError;
    std::optional<ConfigSource::FileProblem> m_configFileProblem;
    bool m_checkingSession = false;
    SessionDrafts *m_sessionDrafts = nullptr;
    bool m_signingOut = false;
    quint64 m_sessionSerial = 0; // bumped as each session starts
    bool m_identifying = false;
    bool m_identifiesAccounts = false;
    std::chrono::milliseconds m_startupRefreshBudget = defaultStartupRefreshBudget;
    std::chrono::milliseconds m_signOutWaitBound = defaultSignOutWaitBound;
    bool m_waitingToSignOut = false;
    QString m_signOutWaitOutcome;
    QTimer *m_signOutWaitTimer = nullptr;
    // The comments that ended while sign-out waited, by issue key.
    QStringList m_sentWhileWaiting;
    QStringList m_failedWhileWaiting;
};
