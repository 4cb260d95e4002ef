// BoardService against the sandbox: board listing (paged, filtered, sorted),
// configuration with the platform fallback, agile paging with its end
// guards and the JQL fallback.

#include "ServiceHarness.h"

#include "api/JiraEndpoint.h"
#include "api/PrefetchedReplies.h"
#include "model/JiraFieldsResponse.h"
#include "model/JiraProjectsResponse.h"
#include "services/BoardPrefetch.h"
#include "services/BoardService.h"
#include "services/Jql.h"

#include <QLocale>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>

class tst_BoardService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before a test function and again before each of its data rows, so rows
    // cannot influence one another.
    void init();
    void cleanupTestCase();

    void boardsFilteredAndSorted();
    void boardsPagedUntilLast();
    void boardsFallback_data();
    void boardsFallback();
    void transientFailuresFailTheBoardList_data();
    void transientFailuresFailTheBoardList();
    void aTokenThatCannotBeRenewedFailsWithoutFallback();
    void unauthorizedSwitchesAgileOffUntilSessionChanges();
    void clientWithoutSite();

    void fallbackConfigurationFromStatuses();
    void fallbackConfigurationForVirtualBoard();

    void agilePaging_data();
    void agilePaging();
    void agileJqlPassedUnchanged();
    void reloadReusesPagesThatCameBackTheSame_data();
    void reloadReusesPagesThatCameBackTheSame();
    void aLoadTakesThePagesFetchedAhead_data();
    void aLoadTakesThePagesFetchedAhead();
    void theStartsListsAreTakenAtOnce();
    void agileFailureFallsBackToJql();
    void transientFailuresFailTheLoad_data();
    void transientFailuresFailTheLoad();
    void jqlPagingEndsOnRepeatedToken();
    void jqlQuotesAnOddProjectKey();
    void fallbackWithoutProjectKey();

private:
    // The braces are placeholders of the sandbox's route patterns, so one handler serves whatever
    // cloud id and board id the client puts in the path.
    QString boardRoute() const { return QStringLiteral("/ex/jira/{cloudId}/rest/agile/1.0/board/{boardId}/issue"); }
    QString searchRoute() const { return QStringLiteral("/ex/jira/{cloudId}/rest/api/3/search/jql"); }
    static QJsonObject board(int id, const QString &name, const QString &projectKey);
    static QStringList boardNames(const QList<AgileBoard> &boards);
    static QList<qint64> startsOf(const QList<RecordedRequest> &requests);

    // Declared before the service on purpose: members are destroyed in reverse order, so the
    // service goes while the client it was given still exists.
    std::unique_ptr<ServiceHarness> h;
    std::unique_ptr<BoardService> service;
};

void tst_BoardService::initTestCase()
{
    // Pins the default locale, so that anything built on a default QLocale gives the same result
    // on machines with other regional settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A fresh site per test: test routes and scripted replies do not carry over.
void tst_BoardService::init()
{
    // The old service was built on the client of the old harness, so it has to go before the
    // harness is replaced on the next line.
    service.reset();
    h = std::make_unique<ServiceHarness>();
    // A failed check here leaves init early with the service still null; Qt Test then skips the
    // test body, which would otherwise dereference it.
    QVERIFY(h->start());
    service = std::make_unique<BoardService>(h->client.get());
}

void tst_BoardService::cleanupTestCase()
{
    QLocale::setDefault(QLocale::c());
}

// Builds one board as the agile API lists it. An empty project key leaves the location out
// altogether, which is how a test gets a board that belongs to no project. The project id follows
// from the board id, so board 3 gets 10003.
QJsonObject tst_BoardService::board(int id, const QString &name, const QString &projectKey)
{
    QJsonObject b{{"id", id}, {"name", name}, {"type", "kanban"}, {"self", "x"}};
    if (!projectKey.isEmpty())
        b.insert("location", QJsonObject{{"projectKey", projectKey}, {"projectId", 10000 + id}, {"name", name}});
    return b;
}

// Joins name and id, as in "Team#2", so one list comparison checks the order and still tells
// boards of the same name apart.
QStringList tst_BoardService::boardNames(const QList<AgileBoard> &boards)
{
    QStringList out;
    for (const AgileBoard &b : boards)
        out << b.name + u'#' + QString::number(b.id);
    return out;
}

// Gives the start offsets in the order the requests were logged. A request without startAt counts
// as 0, because an empty string converts to 0.
QList<qint64> tst_BoardService::startsOf(const QList<RecordedRequest> &requests)
{
    QList<qint64> out;
    for (const RecordedRequest &r : requests)
        out << r.query.queryItemValue("startAt").toLongLong();
    return out;
}

// The total and the last-page flag are passed in and not derived from the values, so a test can
// build a page that contradicts itself, such as an empty one that claims 500 boards.
static QJsonObject boardsPage(const QJsonArray &values, qint64 startAt, qint64 total, bool isLast)
{
    return QJsonObject{{"maxResults", 50}, {"startAt", startAt}, {"total", total}, {"isLast", isLast},
                       {"values", values}};
}

void tst_BoardService::boardsFilteredAndSorted()
{
    // The set mixes the cases for filter and sort: names in both letter cases, two boards of one
    // name, a board without a location and a project key that differs from "ABC" in case alone.
    const QJsonArray values{board(1, "gamma", "ABC"), board(2, "Team", "ABC"), board(3, "other", "XYZ"),
                            board(4, "alpha", "ABC"), board(5, "nowhere", ""), board(6, "Beta", "ABC"),
                            board(7, "Team", "ABC"), board(8, "ABC lowercase key", "abc")};
    h->script("GET", "agile/1.0/board", ServiceHarness::jsonReply(boardsPage(values, 0, 8, true)));
    // "Beta" stands between "alpha" and "gamma", so case is ignored in sorting; by character code
    // it would come first. The two "Team" boards are in id order. Board 8 is missing because
    // project keys are compared with their case.
    QCOMPARE(boardNames(await(service->fetchBoards(QStringLiteral("ABC")))),
             (QStringList{"alpha#4", "Beta#6", "gamma#1", "Team#2", "Team#7"}));

    // Without a key: every board, sorted; the current project plays no part.
    service->setCurrentProjectKey(QStringLiteral("XYZ"));
    h->script("GET", "agile/1.0/board", ServiceHarness::jsonReply(boardsPage(values, 0, 8, true)));
    // All 8 boards come back, the one without a location included, although the current project
    // XYZ owns just board 3.
    QCOMPARE(await(service->fetchBoards(std::nullopt)).size(), 8);

    // No board of the project: an empty list, no virtual board.
    h->script("GET", "agile/1.0/board", ServiceHarness::jsonReply(boardsPage(values, 0, 8, true)));
    // The agile API did answer here, so an empty result is the true result. The made-up board is
    // kept for the case where the API gives no usable answer.
    QVERIFY(await(service->fetchBoards(QStringLiteral("NONE"))).isEmpty());
    QVERIFY(service->agileAPIAvailable());
}

void tst_BoardService::boardsPagedUntilLast()
{
    // The project's board is on the second page of the site's boards.
    h->script("GET", "agile/1.0/board",
             ServiceHarness::jsonReply(boardsPage({board(1, "A", "XYZ"), board(2, "B", "XYZ")}, 0, 3, false)));
    h->script("GET", "agile/1.0/board", ServiceHarness::jsonReply(boardsPage({board(3, "Mine", "ABC")}, 2, 3, true)));
    // The filter must not end the paging: the first page holds no ABC board at all, and stopping
    // there would lose "Mine".
    QCOMPARE(boardNames(await(service->fetchBoards(QStringLiteral("ABC")))), QStringList{"Mine#3"});
    const auto sent = h->requests("GET", "agile/1.0/board");
    // The second start is the number of boards received so far, 0 + 2 = 2, and not the page size
    // of 50 that the reply names. Adding 50 would skip board 3.
    QCOMPARE(startsOf(sent), (QList<qint64>{0, 2}));

    // A page that is not the last but brings nothing ends the listing.
    h->sandbox.clearRequestLog();
    // Total 500 and isLast false both promise more, so without a stop on an empty page the listing
    // would keep asking from start 1. It ends after two requests and keeps the one board it has.
    h->script("GET", "agile/1.0/board", ServiceHarness::jsonReply(boardsPage({board(1, "A", "ABC")}, 0, 500, false)));
    h->script("GET", "agile/1.0/board", ServiceHarness::jsonReply(boardsPage({}, 1, 500, false)));
    QCOMPARE(await(service->fetchBoards(QStringLiteral("ABC"))).size(), 1);
    QCOMPARE(h->requests("GET", "agile/1.0/board").size(), 2);
}

void tst_BoardService::boardsFallback_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Three replies that count as "no agile answer": a refusal by status, a 200 whose "values" is
    // a string where a list is needed, and a forbidden call. One scripted reply per row is enough,
    // since none of them is asked for again.
    QTest::newRow("404") << 404 << QByteArray(R"({"errorMessages":["no"]})");
    QTest::newRow("not decodable") << 200 << QByteArray(R"({"values":"x"})");
    QTest::newRow("403") << 403 << QByteArray("{}");
}

void tst_BoardService::boardsFallback()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // The current project differs from the key asked for, to show that the key passed to the fetch
    // names the made-up board.
    service->setCurrentProjectKey(QStringLiteral("ABC"));
    h->script("GET", "agile/1.0/board", ServiceHarness::json(body, status));
    const auto boards = await(service->fetchBoards(QStringLiteral("XYZ")));
    QCOMPARE(boards.size(), 1);
    // The id -1 marks a board that does not exist on the server.
    QCOMPARE(boards.first().id, qint64(-1));
    QCOMPARE(boards.first().name, QStringLiteral("XYZ Board"));
    QCOMPARE(boards.first().type, QStringLiteral("kanban"));
    QCOMPARE(boards.first().location->projectKey, std::optional<QString>("XYZ"));
    // The fallback knows the project by its key alone, so the project id stays unset and is not
    // filled with a guess.
    QVERIFY(!boards.first().location->projectId);
    // Such a reply leads to the fallback for this one call; the next fetch tries the agile API
    // again. A lasting 401 is treated differently, as a later test shows.
    QVERIFY(service->agileAPIAvailable());
}

void tst_BoardService::transientFailuresFailTheBoardList_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("kind");
    // A fault is written as method, path and effect, with * in place of the cloud id. The expected
    // error kind travels as an int, and the test casts the real kind to match.
    QTest::newRow("500") << "GET /ex/jira/*/rest/agile/1.0/board=500" << int(APIError::Kind::ServerError);
    QTest::newRow("cut") << "GET /ex/jira/*/rest/agile/1.0/board=drop-mid-body" << int(APIError::Kind::NetworkError);
}

// A server or network failure fails the list instead of making up a board;
// the next load asks the agile API again.
void tst_BoardService::transientFailuresFailTheBoardList()
{
    QFETCH(QString, fault);
    QFETCH(int, kind);
    service->setCurrentProjectKey(QStringLiteral("HBR"));
    // Without a count such as *1 the fault stays until clearFaults, so the client's own retries
    // meet it too and cannot rescue the load.
    h->sandbox.addFault(*SandboxFault::parse(fault, nullptr));
    // runTask hands back the value or the error as an outcome, where await would throw the error
    // into the test.
    const auto outcome = runTask(service->fetchBoards(QStringLiteral("HBR")));
    QVERIFY(!outcome.value);
    const std::optional<APIError> failure = outcome.errorAs<APIError>();
    QVERIFY(failure);
    QCOMPARE(int(failure->kind()), kind);
    QVERIFY(service->agileAPIAvailable());

    h->sandbox.clearFaults();
    // "HBR board#1" is the sandbox's own board. The made-up one would read "HBR Board#-1", so the
    // name and the id both show that the answer came from the agile API.
    QCOMPARE(boardNames(await(service->fetchBoards(QStringLiteral("HBR")))), QStringList{"HBR board#1"});
}

// A token that could not be renewed (the token endpoint down, no network)
// says nothing of the agile API, which was not even asked: the board list,
// the configuration and the issues fail with the sign-in's sentence, no
// board is made up and nothing goes to the platform API.
void tst_BoardService::aTokenThatCannotBeRenewedFailsWithoutFallback()
{
    service->setCurrentProjectKey(QStringLiteral("HBR"));
    const QString sentence = QStringLiteral("The sign-in server is not answering right now.");
    // The hook runs when the client asks for a usable token, which comes before sending. Throwing
    // here stands for a renewal that failed.
    h->tokens.onEnsure = [sentence] { throw UserFacingError(sentence); };
    // Reduces a task of any result type to one string: the sentence the user would see, or a
    // marker for success or for another error type. A mismatch then shows in the comparison what
    // happened instead. The word template is needed because the outcome's type depends on the
    // lambda's parameter.
    const auto failureOf = [&](auto task) -> QString {
        const auto outcome = runTask(std::move(task));
        if (outcome.value)
            return QStringLiteral("no failure");
        const std::optional<UserFacingError> failure = outcome.template errorAs<UserFacingError>();
        return failure ? failure->message() : QStringLiteral("another failure");
    };
    QCOMPARE(failureOf(service->fetchBoards(QStringLiteral("HBR"))), sentence);
    QCOMPARE(failureOf(service->fetchBoardConfiguration(1)), sentence);
    QCOMPARE(failureOf(service->fetchBoardIssues(1, QStringLiteral("status IN (10000)"))), sentence);
    // The log has neither agile nor platform requests, so no fallback was tried for any of the
    // three fetches.
    QVERIFY(h->sandbox.requestLog().isEmpty());
    QVERIFY(service->agileAPIAvailable());

    // With the hook gone the same service lists boards at once; the failure left no state behind
    // that would need a reset.
    h->tokens.onEnsure = nullptr;
    QCOMPARE(boardNames(await(service->fetchBoards(QStringLiteral("HBR")))), QStringList{"HBR board#1"});
}

void tst_BoardService::unauthorizedSwitchesAgileOffUntilSessionChanges()
{
    service->setCurrentProjectKey(QStringLiteral("HBR"));
    // The client asks four times before it accepts a 401 as final, and each try uses up one
    // scripted reply. With fewer replies a later try would reach the sandbox's own boards, and the
    // agile API would stay on.
    for (int i = 0; i < 4; ++i)
        h->script("GET", "agile/1.0/board", ServiceHarness::json("{}", 401));
    const auto boards = await(service->fetchBoards(std::nullopt));
    // With no key passed, the made-up board takes the current project's key, here HBR.
    QCOMPARE(boardNames(boards), QStringList{"HBR Board#-1"});
    QVERIFY(!service->agileAPIAvailable());
    QCOMPARE(h->requests("GET", "agile/1.0/board").size(), 4);

    // Every fetch now goes straight to the platform API.
    h->sandbox.clearRequestLog();
    await(service->fetchBoards(std::nullopt));
    const auto configuration = await(service->fetchBoardConfiguration(1));
    QVERIFY(!configuration.columnConfig.columns.isEmpty());
    await(service->fetchBoardIssues(1, QStringLiteral("status IN (10000)")));
    // The configuration now costs one statuses request and the issues one search, while the board
    // list needs no request at all, as its made-up board is built from the key.
    QVERIFY(h->requestsUnder("agile/").isEmpty());
    QCOMPARE(h->requests("GET", "api/3/project/HBR/statuses").size(), 1);
    QCOMPARE(h->requests("GET", "api/3/search/jql").size(), 1);

    // Another session (sign-out, another site) tries the agile API again.
    service->clearSession();
    QVERIFY(service->agileAPIAvailable());
    QCOMPARE(await(service->fetchBoardConfiguration(1)).id, qint64(1));
    // The request count is the real proof here. The fallback configuration also carries the id it
    // was asked for, so an id of 1 alone would not show which API answered.
    QCOMPARE(h->requests("GET", "agile/1.0/board/1/configuration").size(), 1);
}

void tst_BoardService::clientWithoutSite()
{
    // No cloud id: the agile attempt fails before sending, the board list
    // falls back, the configuration fails with the same error, the agile API stays on.
    service->setCurrentProjectKey(QStringLiteral("HBR"));
    // The board list can still fall back because its made-up board needs nothing from the server.
    // The configuration's fallback needs a platform request, which needs a cloud id just as the
    // agile one does.
    h->client->clearConfiguration();
    QCOMPARE(boardNames(await(service->fetchBoards(std::nullopt))), QStringList{"HBR Board#-1"});
    try {
        await(service->fetchBoardConfiguration(1));
        QFAIL("no error");
    } catch (const APIError &error) {
        QCOMPARE(error.kind(), APIError::Kind::InvalidCloudId);
    }
    QVERIFY(service->agileAPIAvailable());
    QVERIFY(h->sandbox.requestLog().isEmpty());
}

void tst_BoardService::fallbackConfigurationFromStatuses()
{
    // Makes one status of a project reply; an empty category leaves statusCategory out, to cover a
    // status the server did not classify.
    auto status = [](const QString &id, const QString &name, const QString &category) {
        QJsonObject s{{"id", id}, {"name", name}, {"self", "x"}};
        if (!category.isEmpty())
            s.insert("statusCategory", QJsonObject{{"id", 1}, {"key", category}, {"name", category}});
        return s;
    };
    // Status 1 appears under both issue types with another name and category the second time.
    // Status 6 shares the name "B" with status 2 but has its own id. "New" and "DONE" differ from
    // the known category keys in case.
    const QJsonArray reply{
        QJsonObject{{"id", "1"}, {"name", "Task"},
                    {"statuses", QJsonArray{status("1", "A", "new"), status("2", "B", "indeterminate"),
                                            status("3", "C", "done")}}},
        QJsonObject{{"id", "2"}, {"name", "Bug"},
                    {"statuses", QJsonArray{status("1", "A again", "done"), status("4", "D", "new"),
                                            status("5", "E", ""), status("6", "B", "New"),
                                            status("7", "F", "DONE")}}}};
    service->setCurrentProjectKey(QStringLiteral("ABC"));
    h->script("GET", "agile/1.0/board/7/configuration", ServiceHarness::json(R"({"errorMessages":["no"]})", 404));
    h->script("GET", "api/3/project/ABC/statuses", ServiceHarness::json(QJsonDocument(reply).toJson()));
    const auto configuration = await(service->fetchBoardConfiguration(7));
    QCOMPARE(configuration.id, qint64(7));
    QCOMPARE(configuration.name, std::optional<QString>("ABC Board"));
    QStringList columns;
    for (const auto &column : configuration.columnConfig.columns) {
        // The fallback makes one column per status and sets no limits, since the statuses reply
        // carries none.
        QCOMPARE(column.statuses.size(), 1);
        QVERIFY(!column.min && !column.max);
        columns << column.name + u'#' + column.statuses.first().id;
    }
    // "new" first, "done" last, everything else (other case included) between.
    QCOMPARE(columns, (QStringList{"A#1", "D#4", "B#2", "E#5", "B#6", "F#7", "C#3"}));
    QVERIFY(!configuration.columnConfig.constraintType);
    QVERIFY(service->agileAPIAvailable());

    // An empty statuses reply: no columns.
    h->script("GET", "agile/1.0/board/7/configuration", ServiceHarness::json("{}", 404));
    h->script("GET", "api/3/project/ABC/statuses", ServiceHarness::json("[]"));
    QVERIFY(await(service->fetchBoardConfiguration(7)).columnConfig.columns.isEmpty());
}

void tst_BoardService::fallbackConfigurationForVirtualBoard()
{
    service->setCurrentProjectKey(QStringLiteral("HBR"));
    // The id -1 is what the board list gives its made-up board, so a caller can pass it straight
    // on and still get columns, built from the statuses of the current project.
    const auto configuration = await(service->fetchBoardConfiguration(-1));
    QCOMPARE(configuration.id, qint64(-1));
    QCOMPARE(configuration.name, std::optional<QString>("HBR Board"));
    QVERIFY(!configuration.columnConfig.columns.isEmpty());
    QVERIFY(service->agileAPIAvailable());
}

void tst_BoardService::agilePaging_data()
{
    // The server answers with at most `cap` issues; `totals` is the total it
    // reports on each page (the last value repeats); `emptyFrom` makes pages
    // from that start empty.
    QTest::addColumn<int>("cap");
    QTest::addColumn<QList<int>>("totals");
    QTest::addColumn<int>("emptyFrom");
    QTest::addColumn<QList<qint64>>("starts");
    QTest::addColumn<int>("count");
    QTest::newRow("120 in full pages") << 50 << QList<int>{120} << -1 << QList<qint64>{0, 50, 100} << 120;
    // The client asks for 50 and gets 30, so the next start has to follow the issues received: 30
    // + 30 + 10 = 70. Stepping by 50 would lose issues 31 to 50.
    QTest::newRow("pages capped at 30") << 30 << QList<int>{70} << -1 << QList<qint64>{0, 30, 60} << 70;
    QTest::newRow("nothing") << 50 << QList<int>{0} << -1 << QList<qint64>{0} << 0;
    // The page at 50 is empty although the total says 120; the load ends there with the 50 issues
    // it has and does not ask for the same start again.
    QTest::newRow("empty page below total") << 50 << QList<int>{120} << 50 << QList<qint64>{0, 50} << 50;
    // The first page promises 200, the second says 60 and holds 60 - 50 = 10 issues. The newer
    // total ends the load at 60.
    QTest::newRow("total shrinks") << 50 << QList<int>{200, 60} << -1 << QList<qint64>{0, 50} << 60;
    // The first total of 60 would end the load after the second page. That page brings 50 issues
    // and raises the total to 120, so a third page with the last 20 is needed.
    QTest::newRow("total grows") << 50 << QList<int>{60, 120} << -1 << QList<qint64>{0, 50, 100} << 120;
}

void tst_BoardService::agilePaging()
{
    QFETCH(int, cap);
    QFETCH(QList<int>, totals);
    QFETCH(int, emptyFrom);
    QFETCH(QList<qint64>, starts);
    QFETCH(int, count);

    int page = 0;
    h->sandbox.addRoute("GET", boardRoute(), [&](const SandboxRequest &r) {
        const int startAt = r.query.queryItemValue("startAt").toInt();
        const int maxResults = r.query.queryItemValue("maxResults").toInt();
        const int total = totals.at(qMin(page, int(totals.size()) - 1));
        ++page;
        // The smallest of server cap, requested size and issues left decides the page. The outer
        // max covers a start past the end, which a request sent ahead can have: total 60 and start
        // 100 would give -40.
        const int n = (emptyFrom >= 0 && startAt >= emptyFrom) ? 0 : std::max(0, std::min({cap, maxResults, total - startAt}));
        // Issues are numbered from startAt + 1, so a complete load reads K-1, K-2 and so on, and a
        // lost, doubled or misplaced page shows up in the key check below.
        return ScriptedReply::json(QJsonObject{{"startAt", startAt}, {"maxResults", maxResults},
                                               {"total", total}, {"issues", ServiceHarness::issues(startAt + 1, n)}});
    });
    const auto issues = await(service->fetchBoardIssues(5, std::nullopt));
    const auto sent = h->requests("GET", "agile/1.0/board/5/issue");
    // Every page the load needs was asked for; later pages may be asked for
    // ahead of time and left unused.
    const QList<qint64> sentStarts = startsOf(sent);
    for (const qint64 start : starts)
        QVERIFY2(sentStarts.contains(start), qPrintable(QString::number(start)));
    // Whatever is asked for ahead, the load opens with the page at 0.
    QCOMPARE(sentStarts.first(), 0);
    for (const auto &r : sent)
        QCOMPARE(r.query.queryItemValue("maxResults"), QStringLiteral("50"));
    QCOMPARE(issues.size(), count);
    for (int i = 0; i < issues.size(); ++i)
        QCOMPARE(issues.at(i).key(), QStringLiteral("K-%1").arg(i + 1));
    // None of the odd pages counts as a failure of the agile API, so the JQL search must stay
    // unused.
    QVERIFY(h->requests("GET", "api/3/search/jql").isEmpty());
}

void tst_BoardService::reloadReusesPagesThatCameBackTheSame_data()
{
    // Between the two loads: the summary of issue `changed` (1-based, 0 for
    // none) is changed on the server, or the session ends, or the reuse is
    // switched off.
    QTest::addColumn<int>("changed");
    QTest::addColumn<bool>("sessionCleared");
    QTest::addColumn<bool>("reuseOff");
    QTest::newRow("nothing changed") << 0 << false << false;
    // With 50 issues a page, issue 70 lies on the second page and issue 120 on the short third
    // one, which holds 20.
    QTest::newRow("an issue of the second page changed") << 70 << false << false;
    QTest::newRow("the last issue changed") << 120 << false << false;
    QTest::newRow("a new session") << 0 << true << false;
    QTest::newRow("reuse switched off") << 0 << false << true;
}

void tst_BoardService::reloadReusesPagesThatCameBackTheSame()
{
    QFETCH(int, changed);
    QFETCH(bool, sessionCleared);
    QFETCH(bool, reuseOff);

    // The route handler reads this string by reference. It is empty during the first load, and
    // filling it between the loads is what changes the issue on the server.
    QString changedSummary;
    h->sandbox.addRoute("GET", boardRoute(), [&](const SandboxRequest &r) {
        const int startAt = r.query.queryItemValue("startAt").toInt();
        const int n = std::max(0, std::min(50, 120 - startAt));
        QJsonArray issues = ServiceHarness::issues(startAt + 1, n);
        // True for the page that holds the changed issue. For issue 70 that is the page at 50,
        // since 70 > 50 and 70 <= 100, and its index there is 70 - 50 - 1 = 19.
        if (!changedSummary.isEmpty() && changed > startAt && changed <= startAt + n) {
            // Qt's JSON values are copies, so the changed fields have to be put back into the
            // issue and the issue back into the array; otherwise the reply would go out unchanged.
            QJsonObject issue = issues.at(changed - startAt - 1).toObject();
            QJsonObject fields = issue.value("fields").toObject();
            fields.insert("summary", changedSummary);
            issue.insert("fields", fields);
            issues.replace(changed - startAt - 1, issue);
        }
        return ScriptedReply::json(
            QJsonObject{{"startAt", startAt}, {"maxResults", 50}, {"total", 120}, {"issues", issues}});
    });
    const QList<JiraIssue> first = await(service->fetchBoardIssues(5, std::nullopt));
    QCOMPARE(first.size(), 120);
    if (changed > 0)
        changedSummary = QStringLiteral("Changed on the server");
    if (sessionCleared)
        service->clearSession();
    if (reuseOff)
        service->setReusesUnchangedPages(false);
    const QList<JiraIssue> second = await(service->fetchBoardIssues(5, std::nullopt));
    QCOMPARE(second.size(), 120);

    // An issue of a page that came back the same is the one decoded before
    // (one shared copy); every issue of a page that changed is decoded anew.
    const int changedPage = changed > 0 ? (changed - 1) / 50 : -1;
    for (int i = 0; i < second.size(); ++i) {
        // Compares addresses and not contents, as equal contents would also come from decoding
        // again. The first list must stay alive for this: while it holds its copies, a new one
        // cannot land at the same address.
        const bool reused = &second.at(i).fields() == &first.at(i).fields();
        QCOMPARE(reused, !sessionCleared && !reuseOff && i / 50 != changedPage);
        QCOMPARE(second.at(i).key(), QStringLiteral("K-%1").arg(i + 1));
        // Reuse must not hide a change: the changed issue shows the new summary, and the rest
        // equal what the first load gave, decoded anew or not.
        if (i + 1 == changed)
            QCOMPARE(second.at(i).fields().summary, changedSummary);
        else
            QCOMPARE(second.at(i), first.at(i));
    }
}

void tst_BoardService::agileJqlPassedUnchanged()
{
    // No project key is set in this test; the agile path goes by the board id and does not need
    // one.
    await(service->fetchBoardIssues(1, QStringLiteral("status IN (10000,10001)")));
    auto sent = h->requests("GET", "agile/1.0/board/1/issue");
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.first().query.queryItemValue("jql", QUrl::FullyDecoded), QStringLiteral("status IN (10000,10001)"));

    h->sandbox.clearRequestLog();
    await(service->fetchBoardIssues(1, std::nullopt));
    sent = h->requests("GET", "agile/1.0/board/1/issue");
    QVERIFY(!sent.isEmpty());
    // Without a filter the parameter is left out entirely, which is not the same as sending an
    // empty one.
    QVERIFY(!sent.first().query.hasQueryItem("jql"));
}

void tst_BoardService::aLoadTakesThePagesFetchedAhead_data()
{
    // What happens between the prefetch and the load; how often the sandbox
    // was asked, in all, for the configuration and the pages at 0, 50, 100.
    // Whether the pages, all in and decoded ahead, are taken at once: the
    // load ends without waiting for the event loop.
    QTest::addColumn<QString>("between");
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("nothing") << QString() << QList<int>{1, 1, 1, 1} << true;
    // One page that failed ahead costs one more request for that page; the configuration and the
    // other two pages are still taken.
    QTest::newRow("the page at 50 failed ahead") << QStringLiteral("fault") << QList<int>{1, 1, 2, 1} << false;
    // Replies fetched with one token are not used for a load that runs with another, so the load
    // asks for everything itself.
    QTest::newRow("the token changed") << QStringLiteral("token") << QList<int>{2, 2, 2, 2} << false;
    QTest::newRow("the session ended") << QStringLiteral("closed") << QList<int>{2, 2, 2, 2} << false;
    // Every pool thread busy: the pages' decoding ahead has not started
    // when the load comes for them, and the load runs it itself.
    QTest::newRow("the pages not decoded yet") << QStringLiteral("busy") << QList<int>{1, 1, 1, 1} << true;
}

void tst_BoardService::aLoadTakesThePagesFetchedAhead()
{
    QFETCH(QString, between);
    QFETCH(QList<int>, asked);
    QFETCH(bool, atOnce);
    const QString configurationRoute = QStringLiteral("/ex/jira/{cloudId}/rest/agile/1.0/board/{boardId}/configuration");
    // One column with status 1 is enough: the issue filter is built from the columns, and here
    // becomes "status IN (1)".
    h->sandbox.addRoute("GET", configurationRoute, [](const SandboxRequest &) {
        return ScriptedReply::json(QJsonObject{
            {"id", 5}, {"name", "Five"},
            {"columnConfig", QJsonObject{{"columns", QJsonArray{QJsonObject{
                                 {"name", "To Do"}, {"statuses", QJsonArray{QJsonObject{{"id", "1"}}}}}}}}}});
    });
    // Pages over the size the client decodes where a reply arrives: theirs
    // is decoded on a pool.
    h->sandbox.addRoute("GET", boardRoute(), [](const SandboxRequest &r) {
        const int startAt = r.query.queryItemValue("startAt").toInt();
        // The padding of 80 * 1024 characters under "expand" makes the body large without adding
        // issues.
        return ScriptedReply::json(QJsonObject{{"startAt", startAt}, {"maxResults", 50}, {"total", 120},
                                               {"expand", QString(80 * 1024, u'x')},
                                               {"issues", ServiceHarness::issues(startAt + 1, std::min(50, 120 - startAt))}});
    });
    if (between == QLatin1String("fault")) {
        QString error;
        const std::optional<SandboxFault> fault =
            SandboxFault::parse(QStringLiteral("GET /ex/jira/*/rest/agile/1.0/board/5/issue?startAt=50=500*1"), &error);
        QVERIFY2(fault, qPrintable(error));
        h->sandbox.addFault(*fault);
    }

    QSemaphore poolHeld;
    QThreadPool *pool = QThreadPool::globalInstance();
    const int poolThreads = pool->maxThreadCount();
    if (between == QLatin1String("busy")) {
        // One blocked job per pool thread leaves no thread free, so decoding queued after this
        // cannot start.
        for (int i = 0; i < poolThreads; ++i)
            pool->start([&poolHeld] { poolHeld.acquire(); });
    }
    // Runs on every way out, an early return from a failed check included. Without the release the
    // held jobs would block the pool for good. The wait matters too, because the jobs refer to the
    // local semaphore; the guard is declared after it and so finishes before the semaphore is
    // destroyed.
    const auto releasePool = qScopeGuard([&] {
        if (between == QLatin1String("busy"))
            poolHeld.release(poolThreads);
        pool->waitForDone();
    });

    // Shared by the prefetch, which fills it, and the client, which takes replies from it; both
    // have to be given the same object.
    auto replies = std::make_shared<PrefetchedReplies>();
    h->client->setPrefetchedReplies(replies);
    // The prefetch also gets the service's page memo, so pages decoded ahead end up where the
    // service looks for them.
    BoardPrefetch prefetch(*h->client->plainGets(h->tokens.token), 5, replies, service->pageMemo());
    prefetch.start();
    QTRY_VERIFY_WITH_TIMEOUT(prefetch.isFinished(), 10000);
    // One configuration and the pages at 0, 50 and 100. The failed page is not retried by the
    // prefetch, so the count is 4 in the fault row as well.
    QCOMPARE(h->requestsUnder(QStringLiteral("agile/1.0/board/5")).size(), 4);
    if (between == QLatin1String("token"))
        h->tokens.token = h->sandbox.issueAccessToken();
    if (between == QLatin1String("closed"))
        replies->close();

    // Skipped in the busy row, where it would never return: the held jobs end only when the guard
    // at the end of the test releases them.
    if (between != QLatin1String("busy"))
        pool->waitForDone(); // the pages decoded ahead
    const AgileBoardConfiguration configuration = await(service->fetchBoardConfiguration(5));
    // The filter comes from the configuration, so that has to be fetched first. The prefetch
    // builds its page requests from the same statuses, and a different filter here would ask for
    // other pages.
    QCoro::Task<QList<JiraIssue>> loading = service->fetchBoardIssues(5, Jql::boardColumnStatuses(configuration));
    // Has to be checked before await, which turns the event loop and would let a load that is
    // still waiting finish too.
    QCOMPARE(loading.isReady(), atOnce);
    const QList<JiraIssue> issues = await(std::move(loading));
    QCOMPARE(issues.size(), 120);
    for (int i = 0; i < issues.size(); ++i)
        QCOMPARE(issues.at(i).key(), QStringLiteral("K-%1").arg(i + 1));
    const QList<RecordedRequest> pages = h->requests("GET", QStringLiteral("agile/1.0/board/5/issue"));
    const QList<qint64> starts = startsOf(pages);
    const QList<int> seen{int(h->requests("GET", QStringLiteral("agile/1.0/board/5/configuration")).size()),
                          int(starts.count(0)), int(starts.count(50)), int(starts.count(100))};
    QCOMPARE(seen, asked);
    // Every page asked for the same statuses, the prefetch's as the load's.
    for (const RecordedRequest &page : pages)
        QCOMPARE(page.query.queryItemValue("jql", QUrl::FullyDecoded), QStringLiteral("status IN (1)"));
}

// What the start waits for before the board (the projects, the field
// definitions, the boards) is fetched ahead with the board, each request
// sent once, and taken without a turn of the event loop; taken once, a list
// is asked for again.
void tst_BoardService::theStartsListsAreTakenAtOnce()
{
    // One scripted reply for the prefetch's board request. The XYZ board in it shows that the
    // project filter also runs on a list fetched ahead.
    h->script("GET", "agile/1.0/board",
              ServiceHarness::jsonReply(boardsPage(QJsonArray{board(5, "Five", "HBR"), board(6, "Six", "XYZ")}, 0, 2, true)));
    auto replies = std::make_shared<PrefetchedReplies>();
    h->client->setPrefetchedReplies(replies);
    BoardPrefetch prefetch(*h->client->plainGets(h->tokens.token), 5, replies, service->pageMemo());
    prefetch.start();
    QTRY_VERIFY_WITH_TIMEOUT(prefetch.isFinished(), 10000);

    QCoro::Task<QList<AgileBoard>> boards = service->fetchBoards(QStringLiteral("HBR"));
    // The tasks in this test are checked for being ready before await is called on them, since
    // await could hide a wait for the network.
    QVERIFY(boards.isReady());
    QCOMPARE(boardNames(await(std::move(boards))), QStringList{"Five#5"});
    QCoro::Task<JiraProjectsResponse> projects = h->client->request<JiraProjectsResponse>(JiraEndpoint::projects());
    QVERIFY(projects.isReady());
    QVERIFY(!await(std::move(projects)).values.value_or(QList<JiraProject>{}).isEmpty());
    QCoro::Task<JiraFieldsResponse> fields = h->client->request<JiraFieldsResponse>(JiraEndpoint::fields());
    QVERIFY(fields.isReady());
    QVERIFY(!await(std::move(fields)).fields.isEmpty());
    // One request per list means that the calls above took the prefetched replies and sent nothing
    // of their own.
    for (const char *list : {"agile/1.0/board", "api/3/project", "api/3/field"})
        QCOMPARE(h->requests("GET", QLatin1String(list)).size(), 1);

    // The first reply went with the first fetch, so the second fetch goes to the server, is not
    // ready at once and needs a new scripted reply.
    h->script("GET", "agile/1.0/board",
              ServiceHarness::jsonReply(boardsPage(QJsonArray{board(5, "Five", "HBR")}, 0, 1, true)));
    QCoro::Task<QList<AgileBoard>> again = service->fetchBoards(QStringLiteral("HBR"));
    QVERIFY(!again.isReady());
    QCOMPARE(await(std::move(again)).size(), 1);
    QCOMPARE(h->requests("GET", QStringLiteral("agile/1.0/board")).size(), 2);
}

void tst_BoardService::agileFailureFallsBackToJql()
{
    service->setCurrentProjectKey(QStringLiteral("HBR"));
    // The first agile page succeeds with 50 of 80 issues and the second answers 404, so the
    // failure comes when part of the board is already in hand.
    h->sandbox.addRoute("GET", boardRoute(), [](const SandboxRequest &r) {
        const int startAt = r.query.queryItemValue("startAt").toInt();
        if (startAt > 0)
            return ScriptedReply::json(QJsonObject{{"errorMessages", QJsonArray{"no"}}}, 404);
        return ScriptedReply::json(QJsonObject{{"startAt", 0}, {"maxResults", 50}, {"total", 80},
                                               {"issues", ServiceHarness::issues(1, 50, "AGL")}});
    });
    // Counts the searches and numbers their issues: the first brings JQL-10 to JQL-12, the second
    // JQL-20 to JQL-22.
    int searches = 0;
    h->sandbox.addRoute("GET", searchRoute(), [&](const SandboxRequest &) {
        ++searches;
        QJsonObject page{{"issues", ServiceHarness::issues(searches * 10, 3, "JQL")}};
        if (searches == 1) {
            page.insert("nextPageToken", "next-1");
            page.insert("isLast", true); // not trusted: only the token counts
        }
        return ScriptedReply::json(page);
    });

    const auto issues = await(service->fetchBoardIssues(9, QStringLiteral("status IN (1,2)")));
    // The 6 issues are two searches of 3. The 50 AGL issues already loaded are dropped, because
    // mixing them with the search results could show an issue twice.
    QCOMPARE(issues.size(), 6);
    QCOMPARE(issues.first().key(), QStringLiteral("JQL-10"));
    QCOMPARE(issues.last().key(), QStringLiteral("JQL-22"));
    // Page 2 was not there (not retried), then the fallback.
    QCOMPARE(h->requests("GET", "agile/1.0/board/9/issue").size(), 2);
    QVERIFY(service->agileAPIAvailable());

    const auto searchesSent = h->requests("GET", "api/3/search/jql");
    QCOMPARE(searchesSent.size(), 2);
    const QUrlQuery first = searchesSent.at(0).query;
    // The filter passed by the caller is not carried over: the fallback asks for the whole project
    // in rank order. A plain key such as HBR goes in without quotes.
    QCOMPARE(first.queryItemValue("jql", QUrl::FullyDecoded), QStringLiteral("project = HBR ORDER BY rank ASC"));
    QCOMPARE(first.queryItemValue("maxResults"), QStringLiteral("50"));
    QCOMPARE(first.queryItemValue("fields", QUrl::FullyDecoded), QStringLiteral("*navigable"));
    QCOMPARE(searchesSent.at(1).query.queryItemValue("fields", QUrl::FullyDecoded), QStringLiteral("*navigable"));
    QCOMPARE(JiraEndpoint::defaultSearchFields().size(), 24);
    // The first search has no token to send; the second sends the one from the first reply. That
    // second reply has no token, which ends the paging.
    QVERIFY(!first.hasQueryItem("nextPageToken"));
    QCOMPARE(searchesSent.at(1).query.queryItemValue("nextPageToken"), QStringLiteral("next-1"));
}

void tst_BoardService::transientFailuresFailTheLoad_data()
{
    // A fault set on the sandbox, as a person would on its command line;
    // whether it hits the configuration or the issue pages; the error the
    // caller gets.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("configuration");
    QTest::addColumn<int>("kind");
    const QString config = QStringLiteral("GET /ex/jira/*/rest/agile/1.0/board/5/configuration=");
    // Ends in "startAt=50=", so the text appended in the rows is the effect, and the page at 0
    // still answers normally.
    const QString secondPage = QStringLiteral("GET /ex/jira/*/rest/agile/1.0/board/5/issue?startAt=50=");
    QTest::newRow("configuration 500") << config + "500" << true << int(APIError::Kind::ServerError);
    QTest::newRow("configuration cut") << config + "drop-mid-body" << true << int(APIError::Kind::NetworkError);
    // A wait of 0 lets the client's retries follow without delay and keeps the row quick.
    QTest::newRow("configuration rate limited") << config + "retry-after=0" << true << int(APIError::Kind::RateLimited);
    QTest::newRow("second page 503") << secondPage + "503" << false << int(APIError::Kind::ServerError);
    QTest::newRow("second page cut") << secondPage + "drop-mid-body" << false << int(APIError::Kind::NetworkError);
}

void tst_BoardService::transientFailuresFailTheLoad()
{
    QFETCH(QString, fault);
    QFETCH(bool, configuration);
    QFETCH(int, kind);
    service->setCurrentProjectKey(QStringLiteral("HBR"));
    // The column limit of 3 is there for the last check of the test: columns built by the fallback
    // have no limits, so a 3 can come from the agile API alone.
    h->sandbox.addRoute("GET", QStringLiteral("/ex/jira/{cloudId}/rest/agile/1.0/board/{boardId}/configuration"),
                        [](const SandboxRequest &) {
                            return ScriptedReply::json(QJsonObject{
                                {"id", 5}, {"name", "Five"},
                                {"columnConfig", QJsonObject{{"columns", QJsonArray{QJsonObject{
                                                     {"name", "To Do"}, {"max", 3},
                                                     {"statuses", QJsonArray{QJsonObject{{"id", "1"}}}}}}}}}});
                        });
    // Pages over the size the client decodes where a reply arrives: theirs
    // is decoded on a pool.
    h->sandbox.addRoute("GET", boardRoute(), [](const SandboxRequest &r) {
        const int startAt = r.query.queryItemValue("startAt").toInt();
        return ScriptedReply::json(QJsonObject{{"startAt", startAt}, {"maxResults", 50}, {"total", 120},
                                               {"expand", QString(80 * 1024, u'x')},
                                               {"issues", ServiceHarness::issues(startAt + 1, std::min(50, 120 - startAt))}});
    });
    QString error;
    const std::optional<SandboxFault> parsed = SandboxFault::parse(fault, &error);
    QVERIFY2(parsed, qPrintable(error));
    h->sandbox.addFault(*parsed);

    std::optional<APIError> failure;
    if (configuration) {
        const auto outcome = runTask(service->fetchBoardConfiguration(5));
        QVERIFY(!outcome.value);
        failure = outcome.errorAs<APIError>();
    } else {
        const auto outcome = runTask(service->fetchBoardIssues(5, QStringLiteral("status IN (1)")));
        // The first page did arrive, but a partial list is not passed off as the board: there is
        // an error and no value.
        QVERIFY(!outcome.value);
        failure = outcome.errorAs<APIError>();
    }
    QVERIFY(failure);
    QCOMPARE(int(failure->kind()), kind);
    // The client retried; nothing answered from the platform API.
    const QString faulted = configuration ? QStringLiteral("agile/1.0/board/5/configuration") : QStringLiteral("agile/1.0/board/5/issue");
    // For the issue pages just the requests at start 50 are counted, as the other pages are not
    // hit by the fault and would blur the number of tries. The condition adds 1 or 0.
    int hits = 0;
    for (const RecordedRequest &r : h->requests("GET", faulted))
        hits += configuration || r.query.queryItemValue("startAt") == QLatin1String("50");
    // One first try plus the retries, so the error reaches the caller after the client has used up
    // its attempts.
    QCOMPARE(hits, 1 + JiraAPIClient::maxRetries);
    QVERIFY(h->requests("GET", "api/3/project/HBR/statuses").isEmpty());
    QVERIFY(h->requests("GET", "api/3/search/jql").isEmpty());
    QVERIFY(service->agileAPIAvailable());

    // The next load tries the agile API again and gets the board.
    h->sandbox.clearFaults();
    // The limit shows that the real configuration is back, and 120 issues show that all three
    // pages, 50 + 50 + 20, were read.
    if (configuration)
        QCOMPARE(await(service->fetchBoardConfiguration(5)).columnConfig.columns.first().max, std::optional<qint64>(3));
    else
        QCOMPARE(await(service->fetchBoardIssues(5, std::nullopt)).size(), 120);
}

void tst_BoardService::jqlPagingEndsOnRepeatedToken()
{
    service->setCurrentProjectKey(QStringLiteral("HBR"));
    // Sends the load to the JQL fallback, whose paging is what this test is about.
    h->script("GET", "agile/1.0/board/3/issue", ServiceHarness::json("{}", 404));
    int searches = 0;
    h->sandbox.addRoute("GET", searchRoute(), [&](const SandboxRequest &) {
        ++searches;
        // Tokens A, B, then A again: a server going round in circles.
        const QString token = searches == 2 ? QStringLiteral("B") : QStringLiteral("A");
        return ScriptedReply::json(QJsonObject{{"issues", ServiceHarness::issues(searches, 1)},
                                               {"nextPageToken", token}, {"isLast", false}});
    });
    const auto issues = await(service->fetchBoardIssues(3, std::nullopt));
    // The tokens run A, B, A. The third is known though it differs from the one just before it, so
    // comparing with the previous token alone would go on without end. The issue that came with
    // the repeated token is kept, which makes 3.
    QCOMPARE(searches, 3);
    QCOMPARE(issues.size(), 3);

    // No token and isLast false: the last page all the same.
    h->sandbox.clearRequestLog();
    h->script("GET", "agile/1.0/board/3/issue", ServiceHarness::json("{}", 404));
    // Takes over from the route above for the same path; the circling handler would otherwise
    // answer this load as well.
    h->sandbox.addRoute("GET", searchRoute(), [](const SandboxRequest &) {
        return ScriptedReply::json(QJsonObject{{"issues", QJsonArray{}}, {"isLast", false}});
    });
    QVERIFY(await(service->fetchBoardIssues(3, std::nullopt)).isEmpty());
    // One search is enough: paging goes by the token, and isLast false does not make the client
    // ask again.
    QCOMPARE(h->requests("GET", "api/3/search/jql").size(), 1);
}

void tst_BoardService::jqlQuotesAnOddProjectKey()
{
    // A key with spaces, an operator and quotes. Put into the query as it is, it would read as two
    // conditions and widen the search to another project.
    service->setCurrentProjectKey(QStringLiteral("ABC OR project = \"SECRET\""));
    h->script("GET", "agile/1.0/board/3/issue", ServiceHarness::json("{}", 404));
    h->script("GET", "api/3/search/jql", ServiceHarness::json(R"({"issues":[]})"));
    await(service->fetchBoardIssues(3, std::nullopt));
    const auto sent = h->requests("GET", "api/3/search/jql");
    QCOMPARE(sent.size(), 1);
    // The whole key becomes one quoted value and its inner quotes get a backslash, so the OR is
    // plain text within it. The doubled escapes in the literal stand for backslash and quote in
    // the query.
    QCOMPARE(sent.first().query.queryItemValue("jql", QUrl::FullyDecoded),
             QStringLiteral("project = \"ABC OR project = \\\"SECRET\\\"\" ORDER BY rank ASC"));
}

void tst_BoardService::fallbackWithoutProjectKey()
{
    // No project key is set in this test, and none is passed. Each agile call gets its own 404 so
    // that all three fetches reach their fallback.
    h->script("GET", "agile/1.0/board", ServiceHarness::json("{}", 404));
    h->script("GET", "agile/1.0/board/3/configuration", ServiceHarness::json("{}", 404));
    h->script("GET", "agile/1.0/board/3/issue", ServiceHarness::json("{}", 404));
    // The order has to match the branches on i in the loop below, as i picks both the call and its
    // sentence.
    const QStringList expected{"Project key required for fallback board listing",
                               "Project key required for fallback board configuration",
                               "Project key required for fallback issue fetching"};
    for (int i = 0; i < 3; ++i) {
        try {
            if (i == 0)
                await(service->fetchBoards(std::nullopt));
            else if (i == 1)
                await(service->fetchBoardConfiguration(3));
            else
                await(service->fetchBoardIssues(3, std::nullopt));
            QFAIL("no error");
        } catch (const APIError &error) {
            // Without a key the fallback has no project to ask about. That is reported as an error
            // of the request and not as an empty board, which would look like a real answer.
            QCOMPARE(error.kind(), APIError::Kind::InvalidRequest);
            QCOMPARE(error.reason(), expected.at(i));
            // The message adds a general prefix to the reason, so a caller can show the one or
            // test for the other.
            QCOMPARE(error.message(), QStringLiteral("Invalid request: ") + expected.at(i));
        }
    }
}

// Runs the tests under a QCoreApplication, which gives the event loop the tasks need and does
// without a display.
QTEST_GUILESS_MAIN(tst_BoardService)
#include "tst_BoardService.moc"
