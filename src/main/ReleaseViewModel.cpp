/*
 * Loads a project's versions and the issues of the chosen one, and keeps the progress, the due
 * text and the rows derived from them. The setters of these inputs do the deriving through
 * recompute and recomputeRows. A project starts with reset, then loadVersions, which settles the
 * selection and goes on to loadIssues. The loads are coroutines, so after a wait they check that
 * the object still lives and the result is still wanted before they touch any state.
 */
#include "main/ReleaseViewModel.h"

#include "core/ChangeRule.h"
#include "services/DetachedTask.h"
#include "main/MainLogging.h"
#include "model/UserFacingError.h"
#include "services/AbstractIssueService.h"
#include "services/AbstractProjectService.h"
#include "services/Jql.h"

#include <QPointer>

#include <exception>

namespace {

QString describe(const std::exception &error)
{
    return UserFacingError::describe(error);
}

// The search asks for these fields only, so a further field that issueRow is to read must be added
// here.
const QStringList releaseIssueFields{QStringLiteral("summary"), QStringLiteral("status"), QStringLiteral("issuetype"),
                                     QStringLiteral("assignee"), QStringLiteral("fixVersions")};

} // namespace

// The rows model is a child and is deleted with this object; the services are only pointed to and
// must outlive its loads.
ReleaseViewModel::ReleaseViewModel(AbstractProjectService *projectService, AbstractIssueService *issueService,
                                   QObject *parent)
    : QObject(parent),
      m_projectService(projectService),
      m_issueService(issueService),
      m_clock([] { return QDateTime::currentDateTime(); }),
      m_zone(QTimeZone::systemTimeZone()),
      m_rows(new ReleaseRowsModel(this))
{
}

ReleaseViewModel::~ReleaseViewModel() = default;

// --- Setters ------------------------------------------------------------------

void ReleaseViewModel::setVersions(const QList<JiraFixVersion> &versions)
{
    if (!assignChanged(this, m_versions, versions, &ReleaseViewModel::versionsChanged))
        return;
    recompute();
}

void ReleaseViewModel::setSelectedVersionId(const std::optional<QString> &id)
{
    if (!assignChanged(this, m_selectedVersionId, id, &ReleaseViewModel::selectedVersionIdChanged))
        return;
    recompute();
}

void ReleaseViewModel::setLoadedVersionId(const std::optional<QString> &id)
{
    // The id has no signal of its own; recompute reports the change through
    // isShowingLoadedVersionChanged.
    if (m_loadedVersionId == id)
        return;
    m_loadedVersionId = id;
    recompute();
}

void ReleaseViewModel::setIssues(const QList<JiraIssue> &issues)
{
    if (!assignChanged(this, m_issues, issues, &ReleaseViewModel::issuesChanged))
        return;
    recompute();
    recomputeRows();
}

void ReleaseViewModel::setIsLoadingVersions(bool value)
{
    assignChanged(this, m_isLoadingVersions, value, &ReleaseViewModel::isLoadingVersionsChanged);
}

void ReleaseViewModel::setIsLoadingIssues(bool value)
{
    assignChanged(this, m_isLoadingIssues, value, &ReleaseViewModel::isLoadingIssuesChanged);
}

void ReleaseViewModel::setVersionsError(const std::optional<QString> &error)
{
    assignChanged(this, m_versionsError, error, &ReleaseViewModel::versionsErrorChanged);
}

void ReleaseViewModel::setIssuesError(const std::optional<QString> &error)
{
    assignChanged(this, m_issuesError, error, &ReleaseViewModel::issuesErrorChanged);
}

void ReleaseViewModel::setBoardColumns(const QList<BoardColumn> &columns)
{
    // Only what grouping reads: ids, names and statuses, not the issues.
    QList<BoardColumn> shape;
    shape.reserve(columns.size());
    for (const BoardColumn &column : columns)
        shape.append({column.id, column.name, column.statusIds, {}, std::nullopt, std::nullopt});
    if (m_columns == shape)
        return;
    m_columns = shape;
    recomputeRows();
}

void ReleaseViewModel::setClock(Clock clock, const QTimeZone &zone)
{
    m_clock = std::move(clock);
    m_zone = zone;
    recompute();
}

void ReleaseViewModel::setLocale(const QLocale &locale)
{
    m_locale = locale;
    // versionEntries formats labels and dates with m_locale on every read, so its readers must be
    // told although m_versions is the same.
    emit versionsChanged();
    recompute();
    recomputeRows();
}

void ReleaseViewModel::reset(const QString &projectKey)
{
    // The new key and the cleared selection make a load still waiting for the old project find a
    // mismatch and drop its reply.
    m_projectKey = projectKey;
    setVersions({});
    setSelectedVersionId(std::nullopt);
    setIssues({});
    setLoadedVersionId(std::nullopt);
    setVersionsError(std::nullopt);
    setIssuesError(std::nullopt);
}

bool ReleaseViewModel::isShowingLoadedVersion() const
{
    // Without the first test, nothing loaded and nothing selected would compare equal and count as
    // showing.
    return m_loadedVersionId && m_loadedVersionId == m_selectedVersionId;
}

void ReleaseViewModel::recompute()
{
    const bool showing = isShowingLoadedVersion();
    if (showing != m_showingLoaded) {
        m_showingLoaded = showing;
        emit isShowingLoadedVersionChanged();
    }

    const ReleaseProgress progress = ReleaseComputations::progress(m_issues);
    std::optional<QString> releaseDate;
    for (const JiraFixVersion &version : std::as_const(m_versions))
        if (version.id == m_selectedVersionId)
            releaseDate = version.releaseDate;
    // The clock is read only here, so the due text moves on with the next recompute, not by
    // itself. Without a selection there is no due text.
    const std::optional<DueDescription> due =
        m_selectedVersionId ? ReleaseComputations::dueDescription(releaseDate, m_clock(), m_zone, m_locale)
                            : std::nullopt;
    if (progress != m_progress || due != m_due) {
        m_progress = progress;
        m_due = due;
        emit summaryChanged();
    }
}

void ReleaseViewModel::recomputeRows()
{
    m_rows->setGroups(ReleaseComputations::groupByColumn(m_issues, m_columns));
}

QList<ReleaseVersionEntry> ReleaseViewModel::versionEntries() const
{
    QList<ReleaseVersionEntry> entries;
    entries.reserve(m_versions.size());
    for (const JiraFixVersion &version : m_versions) {
        const std::optional<QDate> date = ReleaseComputations::parseReleaseDate(version.releaseDate);
        entries.append({version.id, ReleaseComputations::versionLabel(version, m_locale), version.name,
                        date ? ReleaseComputations::shortDate(*date, m_locale) : QString()});
    }
    return entries;
}

// --- Operations -----------------------------------------------------------------

void ReleaseViewModel::abandonLoads()
{
    // The count stops loads already waiting, which noted the old value when they started. The flag
    // stops later ones, and nothing in the class clears it.
    ++m_loadGeneration;
    m_abandoned = true;
}

// Expects reset to have set this project key, as a reply for a key other than m_projectKey is
// dropped. The key is passed by value because the coroutine still needs it after the wait.
QCoro::Task<void> ReleaseViewModel::loadVersions(QString projectKey)
{
    if (m_abandoned)
        co_return;
    // The object may be deleted during the wait, so `self` must be tested before a member is read
    // again.
    const QPointer<ReleaseViewModel> self(this);
    const quint64 generation = m_loadGeneration;
    setIsLoadingVersions(true);
    setVersionsError(std::nullopt);
    QList<JiraFixVersion> reply;
    std::optional<QString> failure;
    try {
        auto fetch = m_projectService->fetchVersions(projectKey);
        reply = co_await fetch;
    } catch (const std::exception &error) {
        // Only noted here, so that a stale failure meets the same test as a stale reply and is
        // dropped too.
        failure = describe(error);
    }
    if (!self || m_projectKey != projectKey || generation != m_loadGeneration)
        co_return; // another project by now, or abandoned: dropped
    if (failure) {
        qCCritical(lcReleaseViewModel, "Failed to load releases: %s", qUtf8Printable(*failure));
        setVersionsError(failure);
        setIsLoadingVersions(false);
        co_return;
    }
    setVersions(ReleaseComputations::activeVersions(reply));
    // A selection that is still listed is kept, otherwise the first version is chosen. With 7
    // selected and 5 and 9 listed it becomes 5; with an empty list there is none.
    const bool selectionListed = std::any_of(m_versions.cbegin(), m_versions.cend(), [this](const JiraFixVersion &v) {
        return v.id == m_selectedVersionId;
    });
    if (!selectionListed)
        setSelectedVersionId(m_versions.isEmpty() ? std::nullopt : std::optional<QString>(m_versions.first().id));
    setIsLoadingVersions(false);
    auto issues = loadIssues();
    co_await issues;
}

QCoro::Task<void> ReleaseViewModel::loadIssues()
{
    if (m_abandoned)
        co_return;
    const QPointer<ReleaseViewModel> self(this);
    if (!m_selectedVersionId) {
        setIssues({});
        setLoadedVersionId(std::nullopt);
        co_return;
    }
    const QString versionId = *m_selectedVersionId;
    const quint64 generation = m_loadGeneration;
    // Reloading the loaded version leaves its issues in sight; those of another version are
    // cleared before the wait.
    if (m_loadedVersionId != versionId)
        setIssues({});
    setIsLoadingIssues(true);
    setIssuesError(std::nullopt);

    QList<JiraIssue> reply;
    std::optional<QString> failure;
    try {
        // Throws before anything is sent when the id is not plain digits.
        const QString jql = Jql::fixVersionEquals(versionId) + QStringLiteral(" ORDER BY rank ASC");
        auto search = m_issueService->searchAllIssues(jql, releaseIssueFields);
        reply = co_await search;
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    // This path leaves the loading flag and the error alone, as a newer load may already be using
    // them.
    if (!self || m_selectedVersionId != versionId || generation != m_loadGeneration)
        co_return; // another version by now, or abandoned: dropped
    if (failure) {
        qCCritical(lcReleaseViewModel, "Failed to load release issues: %s", qUtf8Printable(*failure));
        setIssuesError(failure);
        setIsLoadingIssues(false);
        co_return;
    }
    // The issues go before the id, so that isShowingLoadedVersion does not turn true while the old
    // list is in place.
    setIssues(reply);
    setLoadedVersionId(versionId);
    setIsLoadingIssues(false);
}

QCoro::Task<void> ReleaseViewModel::selectVersion(QString versionId)
{
    if (m_selectedVersionId == versionId)
        co_return;
    setSelectedVersionId(versionId);
    auto load = loadIssues();
    co_await load;
}

QCoro::Task<void> ReleaseViewModel::retry()
{
    // loadVersions goes on to load the issues once it succeeds, so this branch covers both errors.
    if (m_versionsError) {
        if (!m_projectKey)
            co_return;
        auto load = loadVersions(*m_projectKey);
        co_await load;
        co_return;
    }
    auto load = loadIssues();
    co_await load;
}

void ReleaseViewModel::removeIssue(const QString &key)
{
    QList<JiraIssue> kept;
    for (const JiraIssue &issue : std::as_const(m_issues))
        if (issue.key() != key)
            kept.append(issue);
    // Only the local list changes. For an unknown key the list is equal and setIssues stops early.
    setIssues(kept);
}

QCoro::Task<void> ReleaseViewModel::reloadIssue(QString key)
{
    if (m_abandoned)
        co_return;
    const QPointer<ReleaseViewModel> self(this);
    const quint64 generation = m_loadGeneration;
    if (std::none_of(m_issues.cbegin(), m_issues.cend(), [&](const JiraIssue &issue) { return issue.key() == key; }))
        co_return;
    try {
        auto fetch = m_issueService->fetchIssue(key);
        const JiraIssue issue = co_await fetch;
        if (!self || generation != m_loadGeneration)
            co_return;
        // The issue is merged into m_issues as it is after the wait, not as it was before, and
        // against the loaded version rather than the selected one.
        if (m_loadedVersionId)
            setIssues(applyIssueUpdate(issue, m_issues, *m_loadedVersionId));
    } catch (const std::exception &error) {
        // A failed reload is only logged; the list and issuesError stay as they are. `self` comes
        // first because the object may be gone.
        if (self && generation == self->m_loadGeneration)
            qCCritical(lcReleaseViewModel, "Failed to reload %s: %s", qUtf8Printable(key),
                       qUtf8Printable(describe(error)));
    }
}

// --- QML entry points ---------------------------------------------------------------

void ReleaseViewModel::chooseVersion(const QString &versionId)
{
    // An empty id is how selectedVersionIdText says that none is chosen, so it is ignored and the
    // selection stays.
    if (!versionId.isEmpty())
        runDetached(selectVersion(versionId), lcReleaseViewModel);
}

void ReleaseViewModel::startRetry()
{
    runDetached(retry(), lcReleaseViewModel);
}
