// What CreateIssueViewModel makes of the loads of its CreateSheetLoader: the
// create metadata of the chosen type goes into the form with its defaults
// and the signed-in user as reporter; the entry points hand the loads on.

#include "create/CreateIssueViewModel.h"

#include "create/CreateFieldRules.h"

QCoro::Task<void> CreateIssueViewModel::loadIssueTypes()
{
    // The types chosen from come in through chooseLoadedIssueType().
    return m_loader->loadIssueTypes();
}

QCoro::Task<void> CreateIssueViewModel::loadCreateMeta(QString issueTypeId)
{
    return m_loader->loadCreateMeta(std::move(issueTypeId));
}

QCoro::Task<void> CreateIssueViewModel::applyCreateMeta(CreateMetaResponse meta)
{
    setCreateMeta(meta);
    m_fields->applyDefaults(meta);
    auto reporter = applyReporterDefault();
    co_await reporter;
}

QCoro::Task<void> CreateIssueViewModel::applyReporterDefault()
{
    const QString reporter = QStringLiteral("reporter");
    const auto wantsReporter = [&] {
        return CreateFieldRules::hasField(createMeta(), reporter) && !form().userFieldSelections.contains(reporter);
    };
    if (!wantsReporter())
        co_return;
    QPointer<CreateIssueViewModel> self(this);
    if (!m_loader->currentUser()) {
        auto fetching = m_loader->loadCurrentUser();
        const std::optional<JiraUser> user = co_await fetching;
        if (!self || !user)
            co_return;
        rememberUsers({*user});
    }
    // The form may have changed while the user was fetched.
    if (m_loader->currentUser() && wantsReporter())
        setUserValue(m_loader->currentUser(), reporter);
}

QCoro::Task<void> CreateIssueViewModel::loadAssignableUsers()
{
    return m_loader->loadAssignableUsers();
}

QCoro::Task<void> CreateIssueViewModel::searchUsers(QString query)
{
    return m_loader->searchUsers(std::move(query));
}

QCoro::Task<void> CreateIssueViewModel::loadParentCandidates()
{
    return m_loader->loadParentCandidates(m_selectedIssueType);
}

void CreateIssueViewModel::startLoadIssueTypes()
{
    loadIssueTypes();
}

void CreateIssueViewModel::startLoadAssignableUsers()
{
    loadAssignableUsers();
}

void CreateIssueViewModel::retryLoad()
{
    m_loader->retryLoad(m_selectedIssueType);
}

void CreateIssueViewModel::startSearchUsers(const QString &query)
{
    searchUsers(query);
}

void CreateIssueViewModel::startLoadParentCandidates()
{
    loadParentCandidates();
}
