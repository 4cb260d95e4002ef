// The main window's hub opens one create-issue view model per opening of the
// create sheet, for the selected project; a created issue is selected.

#include "create/AbstractIssueCreator.h"
#include "main/MainTestFakes.h"
#include "main/MainViewModel.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Hub
{
    CallJournal journal;
    ScriptedProjectService projects{&journal};
    ScriptedBoardService boards{&journal};
    ScriptedIssueService issues{&journal};
    ScriptedUserService users{&journal};
    ScriptedFieldService fields{&journal};
    TestMainPreferences preferences;
    TestPreferences boardPreferences;
    std::unique_ptr<MainViewModel> hub;

    explicit Hub(std::optional<QString> projectKey)
    {
        preferences.projectKey = projectKey;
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

} // namespace

class MainCreateIssueTest : public QObject
{
    Q_OBJECT

private slots:
    void oneViewModelPerOpeningForTheSelectedProject()
    {
        Hub none(std::nullopt);
        QVERIFY(!none.hub->openCreateIssue());
        QVERIFY(!none.hub->createIssue());

        Hub web(QStringLiteral("WEB"));
        QSignalSpy changed(web.hub.get(), &MainViewModel::createIssueChanged);
        QVERIFY(web.hub->openCreateIssue());
        QPointer<CreateIssueViewModel> first = web.hub->createIssue();
        QVERIFY(first);
        QCOMPARE(first->projectKey(), QString("WEB"));
        QVERIFY(web.hub->openCreateIssue());
        QVERIFY(web.hub->createIssue() != first.data());
        web.hub->closeCreateIssue();
        QVERIFY(!web.hub->createIssue());
        QTRY_VERIFY(!first);
        QCOMPARE(changed.count(), 4);
    }
};

QTEST_GUILESS_MAIN(MainCreateIssueTest)
#include "tst_MainCreateIssue.moc"
