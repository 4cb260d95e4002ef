#pragma once

#include "model/JiraIssue.h"
#include "model/JiraIssueType.h"
#include "model/JiraUser.h"
#include "model/UserFacingError.h"
#include "services/CreateMetaResponse.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AbstractFieldService;
class AbstractIssueService;
class AbstractProjectService;
class AbstractUserService;
class ProjectOptions;

// Loads what the create sheet of one project offers: the project's issue
// types, the create metadata of the chosen type, the signed-in user (the
// default reporter), the assignable users, user searches and parent
// candidates; and the state the sheet shows of it: what is loading, and
// which load failed, so that Retry loads it again. None of the loads throws:
// a failure ends in a log line and, for the issue types and the metadata,
// in the message told to the owner.
//
// The form the loads fill is the owner's (the create view model): it is
// told when a load clears or shows a failure, and it is handed the metadata
// of the type it chose to apply. Only the latest metadata load counts: a
// reply for a type chosen before arrives too late to describe the current
// one and is dropped. Every property follows the change rule: an equal
// assignment notifies nothing.
class CreateSheetLoader : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        AbstractProjectService *projects = nullptr;
        AbstractFieldService *fields = nullptr;
        AbstractIssueService *issues = nullptr;
        AbstractUserService *users = nullptr;
    };

    // What the loads tell the form they fill; each may be left empty.
    struct Hooks
    {
        // The message of a failure goes (a load starts again, or the failed
        // one succeeded); failedLoad() already says none.
        std::function<void()> clearError;
        // A load of the issue types or of the metadata failed: the sentence
        // to show. failedLoad() already says which.
        std::function<void(const QString &message)> showFailure;
        // A metadata load begins.
        std::function<void()> metaLoadStarted;
        // The metadata of the type last asked for is in: the owner puts it
        // in the form with its defaults. The load stays under way until the
        // task ends.
        std::function<QCoro::Task<void>(CreateMetaResponse meta)> applyMeta;
        // The metadata applied is still that of the type last asked for.
        std::function<void(const QString &issueTypeId)> metaApplied;
    };

    enum class FailedLoad { None, IssueTypes, Metadata };

    CreateSheetLoader(QString projectKey, Services services, Hooks hooks, QObject *parent = nullptr);
    ~CreateSheetLoader() override;

    const QList<JiraIssueType> &issueTypes() const;
    bool isLoadingIssueTypes() const;
    bool isLoadingMeta() const { return m_isLoadingMeta; }
    const QList<JiraUser> &assignableUsers() const;
    bool isLoadingAssignableUsers() const;
    bool assignableUsersFailed() const;
    const QList<JiraUser> &userSearchResults() const;
    bool userSearchFailed() const;
    const QList<JiraIssue> &parentCandidates() const { return m_parentCandidates; }
    bool isLoadingParents() const { return m_isLoadingParents; }
    // Once fetched; a failed fetch leaves it empty for the next to try again.
    const std::optional<JiraUser> &currentUser() const { return m_currentUser; }

    // The load whose failure is shown, until a load clears it or the owner
    // shows another message (or none) and calls forgetFailedLoad().
    FailedLoad failedLoad() const { return m_failedLoad; }
    void forgetFailedLoad() { m_failedLoad = FailedLoad::None; }

    // --- Loads (never throw) ------------------------------------------------
    QCoro::Task<void> loadIssueTypes();
    QCoro::Task<void> loadCreateMeta(QString issueTypeId);
    // Fetches the signed-in user; nothing when that fails (logged).
    QCoro::Task<std::optional<JiraUser>> loadCurrentUser();
    // Nothing while the users are in or on their way.
    QCoro::Task<void> loadAssignableUsers();
    QCoro::Task<void> searchUsers(QString query);
    // The issues that may parent one of `chosenType`; nothing without a
    // type, while they load or once they are in.
    QCoro::Task<void> loadParentCandidates(std::optional<JiraIssueType> chosenType);
    // Loads again what failed to load: the issue types, or the metadata of
    // `chosenType` (the type the form holds now; none loads nothing).
    void retryLoad(const std::optional<JiraIssueType> &chosenType);

signals:
    void issueTypesChanged();
    void isLoadingIssueTypesChanged();
    void isLoadingMetaChanged();
    void assignableUsersChanged();
    void isLoadingAssignableUsersChanged();
    void assignableUsersFailedChanged();
    void userSearchResultsChanged();
    void userSearchFailedChanged();
    void parentCandidatesChanged();
    void isLoadingParentsChanged();

private:
    void setIsLoadingMeta(bool loading);
    // Shows `message` as the error of a failed load of `what`.
    void setLoadFailure(FailedLoad what, const QString &message);
    void clearError();
    void setParentCandidates(const QList<JiraIssue> &issues);
    void setIsLoadingParents(bool loading);

    const QString m_projectKey;
    const Services m_services;
    const Hooks m_hooks;
    // The project's issue types, assignable users and user searches.
    ProjectOptions *m_options;
    bool m_isLoadingMeta = false;
    FailedLoad m_failedLoad = FailedLoad::None;
    quint64 m_metaLoadSerial = 0;
    QList<JiraIssue> m_parentCandidates;
    bool m_isLoadingParents = false;
    std::optional<JiraUser> m_currentUser;
};
