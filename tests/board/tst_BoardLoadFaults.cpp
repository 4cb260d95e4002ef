// The board view model over the real board service and the sandbox: a load
// that meets a transient failure (a server error on the configuration or on
// one page of issues, after the client's retries) fails, says so, and leaves
// the board that was shown as it was.

#include "BoardTestFakes.h"
#include "services/ServiceHarness.h"

#include "board/BoardViewModel.h"
#include "services/BoardService.h"

#include <QNetworkAccessManager>
#include <algorithm>
#include <QNetworkReply>
#include <QNetworkRequest>

class tst_BoardLoadFaults : public QObject
{
    Q_OBJECT

private slots:
    void failedRefreshKeepsTheBoard_data();
    void failedRefreshKeepsTheBoard();

private:
    // Adds issues to the sandbox's HBR project, so that its board has more
    // than one page of issues.
    static bool createIssues(ServiceHarness &h, int count);
    static int issueCount(const QList<BoardColumn> &columns);
};

bool tst_BoardLoadFaults::createIssues(ServiceHarness &h, int count)
{
    QNetworkAccessManager network;
    for (int i = 0; i < count; ++i) {
        QNetworkRequest request(h.sandbox.baseUrl().resolved(QUrl(h.path(QStringLiteral("api/3/issue")))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        request.setRawHeader("Authorization", "Bearer " + h.tokens.token.toUtf8());
        const QJsonObject fields{{"project", QJsonObject{{"key", "HBR"}}},
                                 {"issuetype", QJsonObject{{"id", "10001"}}},
                                 {"summary", QStringLiteral("Extra issue %1").arg(i + 1)}};
        QNetworkReply *reply = network.post(request, QJsonDocument(QJsonObject{{"fields", fields}}).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 201)
            qWarning("Creating an issue answered %d: %s", status, reply->readAll().constData());
        reply->deleteLater();
        if (status != 201)
            return false;
    }
    return true;
}

int tst_BoardLoadFaults::issueCount(const QList<BoardColumn> &columns)
{
    int count = 0;
    for (const BoardColumn &column : columns)
        count += int(column.issues.size());
    return count;
}

void tst_BoardLoadFaults::failedRefreshKeepsTheBoard_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // Without the mend: the columns of the project's statuses, no limits.
    QTest::newRow("configuration 500") << "GET /ex/jira/*/rest/agile/1.0/board/1/configuration=500"
                                       << "Server error (500)";
    // Without the mend: a project-wide search, issues of released versions included.
    QTest::newRow("second page 500") << "GET /ex/jira/*/rest/agile/1.0/board/1/issue?startAt=50=500"
                                     << "Server error (500)";
    QTest::newRow("second page cut") << "GET /ex/jira/*/rest/agile/1.0/board/1/issue?startAt=50=drop-mid-body"
                                     << "Network error";
}

void tst_BoardLoadFaults::failedRefreshKeepsTheBoard()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);

    ServiceHarness h;
    QVERIFY(h.start());
    QVERIFY(createIssues(h, 20));
    BoardService service(h.client.get());
    service.setCurrentProjectKey(QStringLiteral("HBR"));
    FakeIssueService issues;
    TestPreferences preferences;
    preferences.values.selectedBoardId = 1;
    BoardViewModel board(&service, &issues, &preferences);

    await(board.refresh());
    QVERIFY2(board.error().isEmpty(), qPrintable(board.error()));
    const QList<BoardColumn> shown = board.columns();
    QVERIFY(issueCount(shown) > BoardService::issuePageSize); // two pages
    QVERIFY(std::any_of(shown.begin(), shown.end(), [](const BoardColumn &c) { return c.maxLimit.has_value(); }));

    QString error;
    const std::optional<SandboxFault> parsed = SandboxFault::parse(fault, &error);
    QVERIFY2(parsed, qPrintable(error));
    h.sandbox.addFault(*parsed);
    h.sandbox.clearRequestLog();
    await(board.refresh());

    // The load failed and says so; the board stays as it was shown.
    QVERIFY2(board.error().startsWith(message), qPrintable(board.error()));
    QCOMPARE(board.canvasState(), BoardViewModel::CanvasState::Board);
    QVERIFY(board.columns() == shown);
    QVERIFY(!board.isLoading());
    QVERIFY(h.requests("GET", "api/3/project/HBR/statuses").isEmpty());
    QVERIFY(h.requests("GET", "api/3/search/jql").isEmpty());

    // Retry once the site answers again.
    h.sandbox.clearFaults();
    await(board.refresh());
    QVERIFY2(board.error().isEmpty(), qPrintable(board.error()));
    QVERIFY(board.columns() == shown);
}

QTEST_MAIN(tst_BoardLoadFaults)
#include "tst_BoardLoadFaults.moc"
