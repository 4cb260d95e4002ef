// The search board (the agile API refused the board's issues) against the
// sandbox: its issues carry the same fields as the agile board's, custom
// fields included, so the cards show the same.

#include "ServiceHarness.h"

#include "SandboxFault.h"
#include "services/BoardService.h"

#include <algorithm>

class tst_SearchBoardFields : public QObject
{
    Q_OBJECT

private slots:
    void theSearchBoardsIssuesKeepTheirCustomFields()
    {
        ServiceHarness h;
        QVERIFY(h.start());
        BoardService service(h.client.get());
        service.setCurrentProjectKey(QStringLiteral("HBR"));
        h.sandbox.addFault(*SandboxFault::parse(QStringLiteral("GET /ex/jira/*/rest/agile/1.0/board/1/issue=403"), nullptr));
        const QList<JiraIssue> issues = await(service.fetchBoardIssues(1, std::nullopt));
        const auto five = std::find_if(issues.cbegin(), issues.cend(),
                                       [](const JiraIssue &issue) { return issue.key() == QLatin1String("HBR-5"); });
        QVERIFY(five != issues.cend());
        // Story points and a custom select, as the agile board's issues have them.
        QCOMPARE(five->fields().additionalFields.value(QStringLiteral("customfield_10016")), AnyCodableValue(qint64(3)));
        QVERIFY(five->fields().additionalFields.contains(QStringLiteral("customfield_10030")));
        const auto searches = h.requests("GET", QStringLiteral("api/3/search/jql"));
        QVERIFY(!searches.isEmpty());
        QCOMPARE(searches.first().query.queryItemValue("fields", QUrl::FullyDecoded), QStringLiteral("*navigable"));
    }
};

QTEST_GUILESS_MAIN(tst_SearchBoardFields)
#include "tst_SearchBoardFields.moc"
