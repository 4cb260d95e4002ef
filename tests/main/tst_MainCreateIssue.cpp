// The main window's hub opens one create-issue view model per opening of the
// create sheet, for the selected project; a created issue is selected.

#include "create/AbstractIssueCreator.h"
#include "main/MainHubFixture.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

class MainCreateIssueTest : public QObject
{
    Q_OBJECT

private slots:
    void oneViewModelPerOpeningForTheSelectedProject()
    {
        MainHubFixture none(std::nullopt);
        QVERIFY(!none.hub->openCreateIssue());
        QVERIFY(!none.hub->createIssue());

        MainHubFixture web(QStringLiteral("WEB"));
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
