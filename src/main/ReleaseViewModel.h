#pragma once

#include <QtQml/qqmlregistration.h>

#include "main/ReleaseComputations.h"
#include "main/ReleaseRowsModel.h"
#include "main/ReleaseVersionEntry.h"
#include "model/JiraFixVersion.h"
#include "model/JiraIssue.h"
#include "services/BoardColumn.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AbstractIssueService;
class AbstractProjectService;

// The sidebar's release section for the selected project: the project's
// active versions (neither released nor archived), the chosen version and
// the issues whose fix version it is, grouped by the board's columns.
// Replies for a project or a version that is no longer the current one are
// dropped; earlier data survives a failure. Equal assignments notify nothing.
class ReleaseViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the main view model")

    // The active versions, in the server's order.
    Q_PROPERTY(QList<ReleaseVersionEntry> versions READ versionEntries NOTIFY versionsChanged)
    Q_PROPERTY(bool hasVersions READ hasVersions NOTIFY versionsChanged)
    // "" when none is chosen.
    Q_PROPERTY(QString selectedVersionId READ selectedVersionIdText NOTIFY selectedVersionIdChanged)
    Q_PROPERTY(bool isLoadingVersions READ isLoadingVersions NOTIFY isLoadingVersionsChanged)
    Q_PROPERTY(bool isLoadingIssues READ isLoadingIssues NOTIFY isLoadingIssuesChanged)
    Q_PROPERTY(bool hasVersionsError READ hasVersionsError NOTIFY versionsErrorChanged)
    Q_PROPERTY(bool hasIssuesError READ hasIssuesError NOTIFY issuesErrorChanged)
    Q_PROPERTY(bool isShowingLoadedVersion READ isShowingLoadedVersion NOTIFY isShowingLoadedVersionChanged)
    Q_PROPERTY(ReleaseRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(int issueCount READ issueCount NOTIFY issuesChanged)
    // The summary of the chosen version.
    Q_PROPERTY(int doneCount READ doneCount NOTIFY summaryChanged)
    Q_PROPERTY(int inProgressCount READ inProgressCount NOTIFY summaryChanged)
    Q_PROPERTY(int toDoCount READ toDoCount NOTIFY summaryChanged)
    Q_PROPERTY(QString dueText READ dueText NOTIFY summaryChanged)
    Q_PROPERTY(bool isOverdue READ isOverdue NOTIFY summaryChanged)

public:
    // The session has ended: the loads under way drop their results,
    // failures included, and no other load starts.
    void abandonLoads();
    using Clock = std::function<QDateTime()>;

    ReleaseViewModel(AbstractProjectService *projectService, AbstractIssueService *issueService,
                     QObject *parent = nullptr);
    ~ReleaseViewModel() override;

    // --- State ---------------------------------------------------------------
    const QList<JiraFixVersion> &versions() const { return m_versions; }
    std::optional<QString> selectedVersionId() const { return m_selectedVersionId; }
    const QList<JiraIssue> &issues() const { return m_issues; }
    bool isLoadingVersions() const { return m_isLoadingVersions; }
    bool isLoadingIssues() const { return m_isLoadingIssues; }
    std::optional<QString> versionsError() const { return m_versionsError; }
    std::optional<QString> issuesError() const { return m_issuesError; }
    std::optional<QString> projectKey() const { return m_projectKey; }
    std::optional<QString> loadedVersionId() const { return m_loadedVersionId; }
    bool isShowingLoadedVersion() const;

    void setIssues(const QList<JiraIssue> &issues);
    // Another project: everything cleared but the loading flags.
    void reset(const QString &projectKey);
    // The loaded board's columns in display order; empty without a board.
    void setBoardColumns(const QList<BoardColumn> &columns);
    // The moment and the zone the due text is computed for (tests pin them).
    void setClock(Clock clock, const QTimeZone &zone);
    void setLocale(const QLocale &locale);

    // --- Operations (never throw) ------------------------------------------------
    QCoro::Task<void> loadVersions(QString projectKey);
    QCoro::Task<void> loadIssues();
    QCoro::Task<void> selectVersion(QString versionId);
    QCoro::Task<void> retry();
    void removeIssue(const QString &key);
    QCoro::Task<void> reloadIssue(QString key);

    static QList<JiraIssue> applyIssueUpdate(const JiraIssue &issue, const QList<JiraIssue> &issues,
                                             const QString &versionId)
    {
        return ReleaseComputations::applyIssueUpdate(issue, issues, versionId);
    }

    // --- QML entry points (each starts its work and returns at once) ---------
    Q_INVOKABLE void chooseVersion(const QString &versionId);
    Q_INVOKABLE void startRetry();

    QList<ReleaseVersionEntry> versionEntries() const;
    bool hasVersions() const { return !m_versions.isEmpty(); }
    QString selectedVersionIdText() const { return m_selectedVersionId.value_or(QString()); }
    bool hasVersionsError() const { return m_versionsError.has_value(); }
    bool hasIssuesError() const { return m_issuesError.has_value(); }
    ReleaseRowsModel *rows() const { return m_rows; }
    int issueCount() const { return int(m_issues.size()); }
    int doneCount() const { return m_progress.done; }
    int inProgressCount() const { return m_progress.inProgress; }
    int toDoCount() const { return m_progress.toDo; }
    QString dueText() const { return m_due ? m_due->text : QString(); }
    bool isOverdue() const { return m_due && m_due->overdue; }

signals:
    void versionsChanged();
    void selectedVersionIdChanged();
    void issuesChanged();
    void isLoadingVersionsChanged();
    void isLoadingIssuesChanged();
    void versionsErrorChanged();
    void issuesErrorChanged();
    void isShowingLoadedVersionChanged();
    void summaryChanged();

private:
    void setVersions(const QList<JiraFixVersion> &versions);
    void setSelectedVersionId(const std::optional<QString> &id);
    void setLoadedVersionId(const std::optional<QString> &id);
    void setIsLoadingVersions(bool value);
    void setIsLoadingIssues(bool value);
    void setVersionsError(const std::optional<QString> &error);
    void setIssuesError(const std::optional<QString> &error);
    // The summary follows the issues, the versions, the selection and the clock.
    void recompute();
    // The rows follow the issues and the columns only.
    void recomputeRows();

    AbstractProjectService *m_projectService;
    AbstractIssueService *m_issueService;
    Clock m_clock;
    QTimeZone m_zone;
    QLocale m_locale;

    QList<JiraFixVersion> m_versions;
    std::optional<QString> m_selectedVersionId;
    QList<JiraIssue> m_issues;
    bool m_isLoadingVersions = false;
    bool m_isLoadingIssues = false;
    std::optional<QString> m_versionsError;
    std::optional<QString> m_issuesError;
    std::optional<QString> m_projectKey;
    quint64 m_loadGeneration = 0;
    bool m_abandoned = false;
    std::optional<QString> m_loadedVersionId;
    bool m_showingLoaded = false;
    QList<BoardColumn> m_columns;

    // Derived.
    ReleaseRowsModel *m_rows;
    ReleaseProgress m_progress;
    std::optional<DueDescription> m_due;
};
