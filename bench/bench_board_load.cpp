// Loading a large board end to end, next to fetching the same bytes alone.
//
// The site is the sandbox on 127.0.0.1. Its Kanban board 1 is made to hold
// 2,000 issues: the board-issue route is replaced by one that pages
// (startAt / maxResults / total) through issues generated from the site's own
// rendered issues (descriptions, people, statuses, versions, sprints, epics and
// the site's custom fields), each with its own id, key and summary.
//
// Where the site runs:
//   * for the memory figure, in a process of its own (this program run with
//     --serve), so that the peak RSS measured is the client's alone: the
//     bench process then holds nothing but a client that loads the board once;
//   * for the timed rounds, in this process, serving on the main thread, for
//     the service and the raw fetch alike (as before); with --site-process
//     the timed rounds use the site in its own process instead (the server's
//     work then runs beside the client's, on other cores when there are any),
//     again for both sides alike.
// The process allocates as the app does (HeapTuning, unless TAVOLIN_TUNING
// leaves the heap out).
//
// For several rounds it times
//   service  BoardService::fetchBoardConfiguration + fetchBoardIssues (40 agile
//            pages of 50, through JiraAPIClient: token, retry wrapper, decoding
//            on a worker thread) + buildColumns, and
//   raw      the same 40 page requests (same URLs and headers) with a
//            QNetworkAccessManager alone, reading the bytes and nothing else,
// and prints the median of each and the ratio service / raw: what decoding,
// the client and column building add on top of the transfer itself. A loaded
// board is let go of after its time is taken, as the app lets go of a board
// it replaced (on a worker thread). Every load decodes every page (the
// service's reuse of pages that came back as in the last load is off), except
// in the line "P2 loopback, unchanged pages reused", which times what a
// refresh of a board that did not change costs.
// For comparison it also times decodeJson of the same 40 page bodies alone.
//
// Then the decoding figures, each line with the min and median of its runs:
//   Decode CPU   decodeJson of the 40 pages on one thread, next to the same
//                pages read by Qt's reader and decoded from its QJsonValue;
//   P1           decodeJson of a page of the real shape, next to
//                QJsonDocument::fromJson of it alone: a page of 50 issues made
//                from the real-Jira issue sample (each with its own ids, key,
//                summary, texts, dates and one of 9 people: the variety of a
//                real page), and the real agile page sample as it is;
//   Memory       heap bytes held per decoded issue next to the issue's JSON
//                (the real-shape page, and the 2,000 generated issues), and
//                the peak RSS of the client process after one load of the
//                board (see above) next to the board's JSON.
// The samples are read from the shared sample folder at run time; the P1
// lines are left out when it is missing.
//
// How to run it (an optimised build without sanitizers, from the repository root):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVOLIN_BUILD_TESTS=OFF -DTAVOLIN_BUILD_BENCH=ON && cmake --build build-bench --target bench_board_load && build-bench/bench/bench_board_load
// An optional argument sets the number of measured rounds (default 9);
// --site-process runs the timed rounds against the site in its own process.
//
// Measured with the heap tuning left out alone (TAVOLIN_TUNING=-heap) against
// all tuning on (development machine: 8 cores, the bench on 4 of them; the
// median of the runs' medians, their range in brackets): the board's load
// through the service 207 [176-232] ms against 50 [48-56] ms.

#include "SandboxServer.h"
#include "api/JiraAPIClient.h"
#include "app/PerformanceTuning.h"
#include "core/HeapTuning.h"
#include "api/ServerConfiguration.h"
#include "support/FakeTokenProvider.h"
#include "model/AgileBoardIssuesResponse.h"
#include "model/JsonCodec.h"
#include "services/BoardColumn.h"
#include "services/BoardIssuePages.h"
#include "services/BoardService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSet>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroTask>

#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr qint64 boardId = 1; // the seeded Kanban board of project HBR
constexpr int issueCount = 2000;
constexpr int expectedPages = issueCount / BoardService::issuePageSize;
constexpr int defaultRounds = 9;
constexpr int taskTimeoutMs = 120000;

// --- running tasks from main() ------------------------------------------------

template<class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T> *value, std::exception_ptr *error, bool *finished,
                          QEventLoop *loop)
{
    try {
        *value = co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *finished = true;
    loop->quit();
}

// Runs a task to its end on a nested event loop; its value, or its exception rethrown.
template<class T>
T runTask(QCoro::Task<T> &&task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
    QEventLoop loop;
    QCoro::Task<void> runner = capture(std::move(task), &value, &error, &finished, &loop);
    if (!finished) {
        QTimer::singleShot(taskTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (error)
        std::rethrow_exception(error);
    if (!value)
        throw std::runtime_error("the task did not finish in time");
    return std::move(*value);
}

// One GET on its own nested event loop: the status and the body.
QByteArray get(QNetworkAccessManager &network, const QNetworkRequest &request, int *status)
{
    QNetworkReply *reply = network.get(request);
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(taskTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    delete reply; // finished (or timed out, then aborted by the delete): not inside one of its signals
    return body;
}

// --- the generated board ----------------------------------------------------------

QString sitePath(const SandboxServer &sandbox, const QString &rest)
{
    return QStringLiteral("/ex/jira/") + sandbox.cloudId() + QStringLiteral("/rest/") + rest;
}

QNetworkRequest authorizedRequest(const QUrl &url, const QString &token)
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept", "application/json");
    return request;
}

// The board's issues as the sandbox renders them for the agile API, read over
// HTTP before the route is replaced.
QJsonArray renderedBoardIssues(QNetworkAccessManager &network, const SandboxServer &sandbox, const QString &token)
{
    QUrl url = sandbox.baseUrl();
    url.setPath(sitePath(sandbox, QStringLiteral("agile/1.0/board/%1/issue").arg(boardId)));
    url.setQuery(QStringLiteral("startAt=0&maxResults=100"));
    int status = 0;
    const QByteArray body = get(network, authorizedRequest(url, token), &status);
    const QJsonArray issues = QJsonDocument::fromJson(body).object().value(QLatin1String("issues")).toArray();
    if (status != 200 || issues.isEmpty())
        throw std::runtime_error("the seeded board did not answer with issues");
    return issues;
}

// Issue number n, made from one of the rendered issues: its own id, key, self
// address and summary; everything else (status included) as the template has it.
QByteArray generatedIssue(const QJsonObject &issueTemplate, int n, int copy, const QString &projectKey)
{
    QJsonObject issue = issueTemplate;
    const QString oldId = issue.value(QLatin1String("id")).toString();
    const QString id = QString::number(50000 + n);
    const QString key = projectKey + u'-' + QString::number(1000 + n);
    issue.insert(QLatin1String("id"), id);
    issue.insert(QLatin1String("key"), key);
    QString self = issue.value(QLatin1String("self")).toString();
    if (self.endsWith(oldId))
        self = self.left(self.size() - oldId.size()) + id;
    issue.insert(QLatin1String("self"), self);

    QJsonObject fields = issue.value(QLatin1String("fields")).toObject();
    const QString summary = fields.value(QLatin1String("summary")).toString();
    fields.insert(QLatin1String("summary"), QStringLiteral("%1 (part %2)").arg(summary).arg(copy));
    issue.insert(QLatin1String("fields"), fields);
    return QJsonDocument(issue).toJson(QJsonDocument::Compact);
}

struct GeneratedBoard
{
    std::vector<QByteArray> issues; // compact JSON, in rank order
    qint64 bytes = 0;
};

std::shared_ptr<const GeneratedBoard> generateBoard(const QJsonArray &templates)
{
    auto board = std::make_shared<GeneratedBoard>();
    board->issues.reserve(issueCount);
    for (int n = 0; n < issueCount; ++n) {
        const QJsonObject issueTemplate = templates.at(n % templates.size()).toObject();
        const QString key = issueTemplate.value(QLatin1String("key")).toString();
        const QString projectKey = key.left(key.indexOf(u'-'));
        board->issues.push_back(generatedIssue(issueTemplate, n, n / int(templates.size()) + 1, projectKey));
        board->bytes += board->issues.back().size();
    }
    return board;
}

int queryInt(const QUrlQuery &query, const QString &name, int fallback)
{
    bool ok = false;
    const int value = query.queryItemValue(name).toInt(&ok);
    return ok ? value : fallback;
}

// What the board's site shares with its routes: the pages served since the
// bench last asked, and the delay every page waits before it is answered.
struct SiteState
{
    QList<QByteArray> pageQueries; // raw queries of the board-issue pages served
    int delayMs = 0;
};

// The board-issue route over the generated issues: pages as Jira pages them
// (maxResults capped at 100); other boards are unknown.
SandboxServer::Handler boardIssuesRoute(std::shared_ptr<const GeneratedBoard> board, std::shared_ptr<SiteState> state)
{
    return [board, state](const SandboxRequest &request) {
        if (request.param(QStringLiteral("boardId")) != QString::number(boardId)) {
            return ScriptedReply::json(
                QJsonObject{{"errorMessages",
                             QJsonArray{"Board does not exist or you do not have permission to see it."}},
                            {"errors", QJsonObject{}}},
                404);
        }
        state->pageQueries.append(request.rawQuery);
        const qsizetype total = qsizetype(board->issues.size());
        const qsizetype startAt = std::clamp<qsizetype>(queryInt(request.query, QStringLiteral("startAt"), 0), 0, total);
        const qsizetype maxResults = std::clamp(queryInt(request.query, QStringLiteral("maxResults"), 50), 1, 100);
        const qsizetype end = std::min(total, startAt + maxResults);

        QByteArray body;
        body.reserve(256 + (end - startAt) * 12000);
        body += R"({"expand":"schema,names","startAt":)" + QByteArray::number(startAt)
            + R"(,"maxResults":)" + QByteArray::number(maxResults) + R"(,"total":)" + QByteArray::number(total)
            + R"(,"issues":[)";
        for (qsizetype i = startAt; i < end; ++i) {
            if (i > startAt)
                body += ',';
            body += board->issues.at(size_t(i));
        }
        body += "]}";

        ScriptedReply reply;
        reply.addHeader("Content-Type", "application/json;charset=UTF-8");
        reply.body = std::move(body);
        reply.delayMs = state->delayMs;
        return reply;
    };
}

// Where the bench finds the board: the site's address, its cloud id, a token,
// and what the generated board is.
struct BoardSite
{
    QUrl baseUrl;
    QString cloudId;
    QString token;
    qint64 boardBytes = 0;
    int templates = 0;
};

// The sandbox made into the bench's site: board 1 holds the 2,000 generated
// issues; two control routes (no token) set the delay of every page
// (POST /bench/delay/{ms}) and tell the raw queries of the pages served since
// the last ask (GET /bench/pages, one a line).
BoardSite prepareSite(SandboxServer &sandbox)
{
    if (!sandbox.start())
        throw std::runtime_error("the sandbox could not listen on 127.0.0.1");
    BoardSite site;
    site.baseUrl = sandbox.baseUrl();
    site.cloudId = sandbox.cloudId();
    site.token = sandbox.issueAccessToken(24 * 3600);

    QNetworkAccessManager network;
    const QJsonArray templates = renderedBoardIssues(network, sandbox, site.token);
    const std::shared_ptr<const GeneratedBoard> board = generateBoard(templates);
    site.boardBytes = board->bytes;
    site.templates = int(templates.size());
    auto state = std::make_shared<SiteState>();
    sandbox.addRoute("GET", QStringLiteral("/ex/jira/{cloudId}/rest/agile/1.0/board/{boardId}/issue"),
                     boardIssuesRoute(board, state));
    sandbox.addRoute("POST", QStringLiteral("/bench/delay/{ms}"), [state](const SandboxRequest &request) {
        state->delayMs = std::max(0, request.param(QStringLiteral("ms")).toInt());
        return ScriptedReply::empty();
    });
    sandbox.addRoute("GET", QStringLiteral("/bench/pages"), [state](const SandboxRequest &) {
        ScriptedReply reply;
        reply.addHeader("Content-Type", "text/plain");
        reply.body = std::exchange(state->pageQueries, {}).join('\n');
        return reply;
    });
    return site;
}

// The bench's site in a process of its own (this program run with --serve):
// it answers while this process decodes, and its memory is not this one's.
class SiteProcess
{
public:
    SiteProcess()
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments({QStringLiteral("--serve")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(taskTimeoutMs))
            throw std::runtime_error("the site process did not start");
        QByteArray line;
        while (!line.endsWith('\n')) {
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(taskTimeoutMs))
                throw std::runtime_error("the site process did not get ready");
            line += m_process.readLine();
        }
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() != 6 || words.at(0) != "ready")
            throw std::runtime_error("the site process said something unexpected");
        site.baseUrl = QUrl(QString::fromLatin1(words.at(1)));
        site.cloudId = QString::fromLatin1(words.at(2));
        site.token = QString::fromLatin1(words.at(3));
        site.boardBytes = words.at(4).toLongLong();
        site.templates = words.at(5).toInt();
    }
    ~SiteProcess()
    {
        m_process.closeWriteChannel(); // the site ends when its input does
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    SiteProcess(const SiteProcess &) = delete;
    SiteProcess &operator=(const SiteProcess &) = delete;

    BoardSite site;

private:
    QProcess m_process;
};

// The site of a SiteProcess: serves until its input ends (or the bench dies).
int serve()
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The site builds and sends a page of about 600 KB per request: keep such
    // blocks in the heap for the next page instead of mapping fresh memory
    // (and faulting it in) every time, so that serving stays cheap.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    SandboxServer sandbox;
    const BoardSite site = prepareSite(sandbox);
    QTextStream out(stdout);
    out << "ready " << site.baseUrl.toString() << ' ' << site.cloudId << ' ' << site.token << ' ' << site.boardBytes
        << ' ' << site.templates << '\n';
    out.flush();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

QUrl controlUrl(const BoardSite &site, const QString &path)
{
    QUrl url = site.baseUrl;
    url.setPath(path);
    return url;
}

void setPageDelay(QNetworkAccessManager &network, const BoardSite &site, int delayMs)
{
    QNetworkRequest request(controlUrl(site, QStringLiteral("/bench/delay/%1").arg(delayMs)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain"));
    QNetworkReply *reply = network.post(request, QByteArray());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    if (status != 204)
        throw std::runtime_error("the site did not take the page delay");
}

// The addresses of the board-issue pages the site served since the last ask.
QList<QUrl> pagesServed(QNetworkAccessManager &network, const BoardSite &site)
{
    int status = 0;
    const QByteArray queries = get(network, QNetworkRequest(controlUrl(site, QStringLiteral("/bench/pages"))), &status);
    if (status != 200)
        throw std::runtime_error("the site did not tell its pages");
    QList<QUrl> pages;
    for (const QByteArray &query : queries.split('\n')) {
        if (query.isEmpty())
            continue;
        QUrl url = controlUrl(site, QStringLiteral("/ex/jira/") + site.cloudId
                                        + QStringLiteral("/rest/agile/1.0/board/%1/issue").arg(boardId));
        url.setQuery(QString::fromLatin1(query));
        pages.append(url);
    }
    return pages;
}

// --- the two measurements ---------------------------------------------------------

struct BoardLoad
{
    AgileBoardConfiguration configuration;
    QList<JiraIssue> issues;
    QList<BoardColumn> columns;
    double configurationMs = 0;
    double issuesMs = 0;
    double columnsMs = 0;
};

double millisecondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QCoro::Task<BoardLoad> loadBoard(BoardService *service)
{
    BoardLoad load;
    QElapsedTimer timer;
    timer.start();
    QCoro::Task<AgileBoardConfiguration> configuring = service->fetchBoardConfiguration(boardId);
    load.configuration = co_await std::move(configuring);
    load.configurationMs = millisecondsOf(timer);

    timer.restart();
    QCoro::Task<QList<JiraIssue>> fetching = service->fetchBoardIssues(boardId, std::nullopt);
    load.issues = co_await std::move(fetching);
    load.issuesMs = millisecondsOf(timer);

    timer.restart();
    load.columns = service->buildColumns(load.configuration, load.issues);
    load.columnsMs = millisecondsOf(timer);
    co_return load;
}

// The 40 pages again, bytes only; the bodies kept when asked for.
qint64 fetchRaw(QNetworkAccessManager &network, const QList<QUrl> &pages, const QString &token,
                QList<QByteArray> *bodies = nullptr)
{
    qint64 bytes = 0;
    for (const QUrl &url : pages) {
        int status = 0;
        const QByteArray body = get(network, authorizedRequest(url, token), &status);
        if (status != 200)
            throw std::runtime_error("a raw page request failed");
        bytes += body.size();
        if (bodies)
            bodies->append(body);
    }
    return bytes;
}

// The 40 pages with up to `inFlight` requests at a time, bytes only: what
// the transfer itself costs when the pages are fetched together.
qint64 fetchRawTogether(QNetworkAccessManager &network, const QList<QUrl> &pages, const QString &token, int inFlight)
{
    qint64 bytes = 0;
    qsizetype next = 0;
    int running = 0;
    bool failed = false;
    QEventLoop loop;
    std::function<void()> launch = [&] {
        while (running < inFlight && next < pages.size()) {
            QNetworkReply *reply = network.get(authorizedRequest(pages.at(next++), token));
            ++running;
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                    failed = true;
                bytes += reply->readAll().size();
                reply->deleteLater();
                --running;
                launch();
                if (running == 0)
                    loop.quit();
            });
        }
    };
    launch();
    if (running > 0) {
        QTimer::singleShot(taskTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (failed || running > 0)
        throw std::runtime_error("a raw page request failed");
    return bytes;
}

// The strict decoding of the 40 pages alone, on this thread; the issues decoded.
qsizetype decodePages(const QList<QByteArray> &bodies)
{
    qsizetype issues = 0;
    for (const QByteArray &body : bodies)
        issues += decodeJson<AgileBoardIssuesResponse>(body).issues.size();
    return issues;
}

// --- decoding figures ----------------------------------------------------------

struct Figures
{
    double min = 0;
    double median = 0;
};

Figures figuresOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return {values.front(), n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0};
}

template<class F>
Figures timeRuns(int runs, F &&f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return figuresOf(std::move(ms));
}

QString minMedian(const Figures &f)
{
    return QStringLiteral("%1 ms (min %2)").arg(f.median, 0, 'f', 2).arg(f.min, 0, 'f', 2);
}

size_t heapInUse()
{
    return size_t(mallinfo2().uordblks);
}

double peakRssMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

QByteArray sampleBytes(const QString &name)
{
    QFile file(QDir(QStringLiteral(TAVOLIN_SAMPLES_DIR)).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One of the real issue's values made into issue number n of a page: its own
// ids, key, addresses, summary, texts, dates and custom-field text; people
// drawn from a pool of 9; statuses, types, priorities, the project and
// versions shared as on a real page.
QJsonValue variedValue(const QJsonValue &value, const QString &key, int n)
{
    static const QSet<QString> shared{"status", "issuetype", "priority", "project", "resolution",
                                      "fixVersions", "versions", "components", "issuerestriction"};
    static const QSet<QString> own{"id", "key", "self", "summary", "text", "created", "updated", "lastViewed",
                                   "statuscategorychangedate", "href", "url"};
    if (shared.contains(key))
        return value;
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        if (object.contains(QLatin1String("accountId"))) {
            const QString person = QStringLiteral("-p%1").arg(n % 9);
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (it.value().isString() && it.key() != QLatin1String("accountType") && it.key() != QLatin1String("timeZone"))
                    it.value() = it.value().toString() + person;
            }
            return object;
        }
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = variedValue(it.value(), it.key(), n);
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            array[i] = variedValue(array.at(i), key, n);
        return array;
    }
    if (value.isString() && (own.contains(key) || key.startsWith(QLatin1String("customfield_"))))
        return value.toString() + QStringLiteral(" %1").arg(n);
    return value;
}

// A page of 50 issues made from the real-Jira issue sample; empty without it.
// `issueBytes` gets the compact JSON size of one issue, on average.
QByteArray realShapePage(double *issueBytes)
{
    const QByteArray sample = sampleBytes(QStringLiteral("issue_with_adf_description.json"));
    if (sample.isEmpty())
        return QByteArray();
    const QJsonObject issue = QJsonDocument::fromJson(sample).object();
    constexpr int count = 50;
    QByteArray body = R"({"expand":"schema,names","startAt":0,"maxResults":50,"total":50,"issues":[)";
    qint64 bytes = 0;
    for (int n = 0; n < count; ++n) {
        const QByteArray one =
            QJsonDocument(variedValue(issue, QString(), n).toObject()).toJson(QJsonDocument::Compact);
        bytes += one.size();
        if (n)
            body += ',';
        body += one;
    }
    body += "]}";
    *issueBytes = double(bytes) / count;
    return body;
}

// Heap bytes held per issue by the decoded pages (the reader warmed up first).
double heldPerIssue(const QList<QByteArray> &pages)
{
    for (const QByteArray &page : pages)
        (void)decodeJson<AgileBoardIssuesResponse>(page);
    const size_t before = heapInUse();
    std::vector<AgileBoardIssuesResponse> kept;
    kept.reserve(size_t(pages.size()));
    qsizetype issues = 0;
    for (const QByteArray &page : pages) {
        kept.push_back(decodeJson<AgileBoardIssuesResponse>(page));
        issues += kept.back().issues.size();
    }
    const size_t after = heapInUse();
    return issues ? double(after > before ? after - before : 0) / double(issues) : 0;
}

void decodingFigures(QTextStream &out, const QList<QByteArray> &bodies, qint64 boardBytes, int rounds)
{
    const Figures direct = timeRuns(rounds, [&] { decodePages(bodies); });
    const Figures throughQt = timeRuns(rounds, [&] {
        for (const QByteArray &body : bodies)
            (void)decodeJson<AgileBoardIssuesResponse>(JsonDocumentIO::parse(body));
    });
    out << "Decode CPU: 40 pages on one thread " << minMedian(direct) << ", through Qt's reader "
        << minMedian(throughQt) << ", ratio " << QString::number(direct.median / throughQt.median, 'f', 2) << "\n";

    double realIssueBytes = 0;
    const QByteArray realShape = realShapePage(&realIssueBytes);
    const QByteArray realPage = sampleBytes(QStringLiteral("agile_board_issues_page.json"));
    const int p1Runs = std::max(rounds, 15);
    const auto p1 = [&](const char *name, const QByteArray &page) {
        if (page.isEmpty())
            return;
        const Figures decode = timeRuns(p1Runs, [&] { (void)decodeJson<AgileBoardIssuesResponse>(page); });
        const Figures parse = timeRuns(p1Runs, [&] { (void)QJsonDocument::fromJson(page); });
        out << name << ": decodeJson " << minMedian(decode) << ", QJsonDocument::fromJson alone "
            << minMedian(parse) << ", ratio " << QString::number(decode.median / parse.median, 'f', 2) << "\n";
    };
    p1("P1 real-shape page (50 varied issues from the real-Jira issue)", realShape);
    p1("P1 real agile page sample", realPage);

    if (!realShape.isEmpty()) {
        const double held = heldPerIssue({realShape});
        out << "Memory held per decoded issue, real-shape page: " << qint64(held) << " bytes, JSON "
            << qint64(realIssueBytes) << " bytes, ratio " << QString::number(held / realIssueBytes, 'f', 2) << "\n";
    }
    const double held = heldPerIssue(bodies);
    const double json = double(boardBytes) / issueCount;
    out << "Memory held per decoded issue, 2,000-issue board: " << qint64(held) << " bytes, JSON " << qint64(json)
        << " bytes, ratio " << QString::number(held / json, 'f', 2) << "\n";
    out.flush();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

QString ms(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

// Every issue arrived once and sits in at least one column.
void checkLoad(const BoardLoad &load)
{
    if (load.issues.size() != issueCount)
        throw std::runtime_error("the service did not load every issue");
    QSet<QString> placed;
    for (const BoardColumn &column : load.columns) {
        for (const JiraIssue &issue : column.issues)
            placed.insert(issue.key());
    }
    if (placed.size() != issueCount)
        throw std::runtime_error("some issues are in no column");
}

// The client's side of a load: a token, the API client and the board service.
struct BoardClient
{
    explicit BoardClient(const BoardSite &site) : api(configurationFor(site)), service(&api)
    {
        service.setReusesUnchangedPages(false);
        tokens.token = site.token;
        api.configure(site.cloudId, &tokens);
    }
    static ServerConfiguration configurationFor(const BoardSite &site)
    {
        ServerConfiguration configuration;
        configuration.gatewayBaseUrl = site.baseUrl;
        configuration.authBaseUrl = site.baseUrl;
        return configuration;
    }

    FakeTokenProvider tokens;
    JiraAPIClient api;
    BoardService service;
};

// The peak RSS of this process after one load of the board, with the site in
// a process of its own: run first, before this process holds anything else.
double clientLoadPeakRss(const BoardSite &site)
{
    BoardClient client(site);
    QCoro::Task<BoardLoad> loading = loadBoard(&client.service);
    const BoardLoad load = runTask(std::move(loading));
    checkLoad(load);
    return peakRssMegabytes();
}

int run(int rounds, bool siteInOwnProcess)
{
    QTextStream out(stdout);

    // The memory figure first, while this process is the client alone.
    auto siteProcess = std::make_unique<SiteProcess>();
    const double loadPeakRss = clientLoadPeakRss(siteProcess->site);

    // The timed rounds: the site in this process (it serves on this thread,
    // for both sides alike) unless asked to keep it in its own.
    std::unique_ptr<SandboxServer> sandbox;
    BoardSite site;
    if (siteInOwnProcess) {
        site = siteProcess->site;
    } else {
        siteProcess.reset();
        sandbox = std::make_unique<SandboxServer>();
        site = prepareSite(*sandbox);
    }
    QNetworkAccessManager rawNetwork;
    BoardClient client(site);
    BoardService &service = client.service;
    const QString &token = site.token;

    // Warm-up: connections, caches, and the page addresses the service asks for.
    pagesServed(rawNetwork, site);
    QCoro::Task<BoardLoad> warming = loadBoard(&service);
    const BoardLoad first = runTask(std::move(warming));
    checkLoad(first);
    const QList<QUrl> pages = pagesServed(rawNetwork, site);
    if (pages.size() != expectedPages)
        throw std::runtime_error("the service did not ask for the expected number of pages");
    QList<QByteArray> bodies;
    const qint64 rawBytes = fetchRaw(rawNetwork, pages, token, &bodies);
    if (decodePages(bodies) != issueCount)
        throw std::runtime_error("the raw pages did not decode to every issue");
    const auto clearLogs = [&] {
        if (sandbox)
            sandbox->clearRequestLog();
        pagesServed(rawNetwork, site);
    };

    std::vector<double> serviceMs, rawMs, decodeMs, configurationMs, issuesMs, columnsMs;
    for (int round = 0; round < rounds; ++round) {
        clearLogs();
        // Alternate the order so neither side always runs on a warmer heap.
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (round % 2 == 0)) {
                QElapsedTimer timer;
                timer.start();
                QCoro::Task<BoardLoad> loading = loadBoard(&service);
                const BoardLoad load = runTask(std::move(loading));
                serviceMs.push_back(millisecondsOf(timer));
                checkLoad(load);
                configurationMs.push_back(load.configurationMs);
                issuesMs.push_back(load.issuesMs);
                columnsMs.push_back(load.columnsMs);
            } else {
                QElapsedTimer timer;
                timer.start();
                fetchRaw(rawNetwork, pages, token);
                rawMs.push_back(millisecondsOf(timer));
            }
        }
        QElapsedTimer timer;
        timer.start();
        decodePages(bodies);
        decodeMs.push_back(millisecondsOf(timer));
    }

    const double service_ = median(serviceMs);
    const double raw = median(rawMs);
    const double megabytes = double(rawBytes) / (1024.0 * 1024.0);
    out << "board: " << issueCount << " issues from " << site.templates << " rendered templates, "
        << pages.size() << " agile pages of " << BoardService::issuePageSize << ", "
        << QString::number(megabytes, 'f', 2) << " MB of JSON ("
        << QString::number(double(site.boardBytes) / issueCount / 1024.0, 'f', 1) << " KB per issue), "
        << first.columns.size() << " columns\n";
    out << "medians of " << rounds << " rounds:\n";
    out << "  raw QNetworkAccessManager, 40 pages           : " << ms(raw) << "  ("
        << QString::number(megabytes / (raw / 1e3), 'f', 1) << " MB/s)\n";
    out << "  BoardService configuration + issues + columns : " << ms(service_) << "\n";
    out << "    fetchBoardConfiguration                     : " << ms(median(configurationMs)) << "\n";
    out << "    fetchBoardIssues (40 pages, decoded)        : " << ms(median(issuesMs)) << "\n";
    out << "    buildColumns                                : " << ms(median(columnsMs)) << "\n";
    out << "  for comparison: decodeJson of the 40 pages    : " << ms(median(decodeMs))
        << "  (alone, on one thread, no network)\n";
    out << "  ratio service / raw                           : " << QString::number(service_ / raw, 'f', 2)
        << " x\n";
    out << "  ratio fetchBoardIssues / raw (same 40 pages)  : "
        << QString::number(median(issuesMs) / raw, 'f', 2) << " x\n";

    // The same load against the raw fetch with as many pages in flight as the
    // service runs, on loopback and with every page delayed as a distant
    // server would; each line: min and median of the rounds.
    const auto p2 = [&](const char *name, int delay, int p2Rounds) {
        setPageDelay(rawNetwork, site, delay);
        std::vector<double> issuesOnly, together, oneByOne;
        for (int round = 0; round < p2Rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            QCoro::Task<QList<JiraIssue>> fetching = service.fetchBoardIssues(boardId, std::nullopt);
            QList<JiraIssue> issues = runTask(std::move(fetching));
            issuesOnly.push_back(millisecondsOf(timer));
            if (issues.size() != issueCount)
                throw std::runtime_error("the service did not load every issue");
            // The app lets go of a board it replaced on a worker thread; here
            // that ends before the raw side is timed.
            QtConcurrent::run([](QList<JiraIssue> replaced) { replaced.clear(); }, std::move(issues))
                .waitForFinished();
            timer.restart();
            fetchRawTogether(rawNetwork, pages, token, BoardIssuePages::maxInFlight);
            together.push_back(millisecondsOf(timer));
            if (delay > 0 && round == 0) {
                timer.restart();
                fetchRaw(rawNetwork, pages, token);
                oneByOne.push_back(millisecondsOf(timer));
            }
        }
        const double serviceMedian = median(issuesOnly);
        const double rawMedian = median(together);
        out << name << ": service " << ms(serviceMedian) << " (min " << ms(*std::min_element(issuesOnly.begin(), issuesOnly.end()))
            << "), raw " << ms(rawMedian) << " (min " << ms(*std::min_element(together.begin(), together.end()))
            << "), ratio " << QString::number(serviceMedian / rawMedian, 'f', 2) << "\n";
        if (!oneByOne.empty()) {
            out << name << " against pages one after another: service " << ms(serviceMedian) << ", sequential raw "
                << ms(oneByOne.front()) << ", ratio " << QString::number(serviceMedian / oneByOne.front(), 'f', 2)
                << "\n";
        }
        out.flush();
    };
    p2("P2 loopback", 0, rounds);
    p2("P2 network-like", 150, std::min(rounds, 3));
    setPageDelay(rawNetwork, site, 0);
    service.setReusesUnchangedPages(true);
    p2("P2 loopback, unchanged pages reused", 0, rounds);
    service.setReusesUnchangedPages(false);

    decodingFigures(out, bodies, site.boardBytes, rounds);
    const double rss = loadPeakRss;
    out << "Memory peak RSS of the 2,000-issue load: " << QString::number(rss, 'f', 1) << " MB, board JSON "
        << QString::number(megabytes, 'f', 1) << " MB, ratio " << QString::number(rss / megabytes, 'f', 2) << "\n";
    out.flush();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // As the app does, and left out as the app leaves it out (TAVOLIN_TUNING).
    if (PerformanceTuning::has(PerformanceTuning::Piece::Heap))
        HeapTuning::keepReplySizedBlocks();
    QCoreApplication app(argc, argv);
    // The services' per-load info lines would only clutter the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("io.tavolin.Tavolin.*.info=false"));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool serving = arguments.removeAll(QStringLiteral("--serve")) > 0;
    const bool siteInOwnProcess = arguments.removeAll(QStringLiteral("--site-process")) > 0;
    const int rounds = !arguments.isEmpty() ? std::max(1, arguments.first().toInt()) : defaultRounds;
    try {
        return serving ? serve() : run(rounds, siteInOwnProcess);
    } catch (const std::exception &error) {
        QTextStream(stderr) << "bench_board_load: " << error.what() << '\n';
        return 1;
    }
}
