#pragma once

// What the benchmarks that time the real app from outside share: the sandbox
// in a process of its own (its board filled to N issues, a stored token it
// accepts), the app binary started with private XDG folders holding that
// token and the chosen project, the app's frame marker lines read from its
// standard error, the raw fetch of the board's pages with a plain client,
// and the RSS of a process and its children.

#include "api/JiraEndpoint.h"
#include "auth/OAuthManager.h"
#include "auth/TokenStore.h"
#include "app/AppSettings.h"
#include "app/PreferencesStore.h"
#include "model/AgileBoardConfiguration.h"
#include "model/JsonCodec.h"
#include "services/BoardIssuePages.h"
#include "services/Jql.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QThread>

#include <algorithm>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <vector>

namespace AppBench {

constexpr int waitMs = 120000;
constexpr qint64 boardId = 1;
inline const QString accessToken = QStringLiteral("bench-access-token");

inline double nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Figures
{
    std::vector<double> values;
    double median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }
    double min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    QString text() const
    {
        return QStringLiteral("%1 ms (min %2)").arg(median(), 0, 'f', 1).arg(min(), 0, 'f', 1);
    }
};

inline QString loadText()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

// A process whose standard error is read line by line for marker lines.
class MarkedProcess
{
public:
    MarkedProcess()
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardError);
    }
    ~MarkedProcess() { stop(); }

    // BENCH_WRAPPER (e.g. "perf record -g -o app.perf --") runs the program under a profiler.
    void start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        QStringList command = qEnvironmentVariable("BENCH_WRAPPER").split(u' ', Qt::SkipEmptyParts);
        command << program << arguments;
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            qInfo("bench: %s started at %.3f", qUtf8Printable(program), nowMs());
        m_process.start(command.takeFirst(), command);
        if (!m_process.waitForStarted(waitMs))
            throw std::runtime_error(("could not start " + program).toStdString());
    }
    qint64 pid() const { return m_process.processId(); }

    // When the program said it reached a stage of its start (a line
    // "tavolin-frame phase <name> <ms>", or "first" for its first frame),
    // as read so far; nothing when it has not said so.
    std::optional<double> phase(const QByteArray &name) const
    {
        const auto at = m_phases.constFind(name);
        return at == m_phases.constEnd() ? std::nullopt : std::optional<double>(*at);
    }

    // The words after "tavolin-frame <kind>" of the next such line.
    QStringList waitFor(const QByteArray &kind, int timeoutMs = waitMs)
    {
        return waitForAny({kind}, timeoutMs).mid(1);
    }
    // The kind and the words after it of the next line "tavolin-frame
    // <kind> …" of one of `kinds`.
    QStringList waitForAny(const QList<QByteArray> &kinds, int timeoutMs = waitMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                notePhase(line);
                if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                    qInfo("%s", line.constData());
                for (const QByteArray &kind : kinds) {
                    const QByteArray prefix = "tavolin-frame " + kind + ' ';
                    if (line.startsWith(prefix))
                        return QStringList{QString::fromLatin1(kind)}
                               + QString::fromLatin1(line.mid(prefix.size())).split(u' ');
                }
            }
            const std::string named = kinds.size() == 1 ? kinds.first().toStdString() : std::string("a marker");
            if (m_process.state() != QProcess::Running)
                throw std::runtime_error("the process ended before it said " + named);
            if (timer.elapsed() > timeoutMs)
                throw std::runtime_error("no " + named + " in time");
            m_process.waitForReadyRead(100);
        }
    }
    // When the window system made the first key or button press the app
    // saw at `sentAt` or later (xdotool started then): the app marks each
    // press with the event's own time.
    double inputAfter(double sentAt)
    {
        for (;;) {
            // The event's time is whole milliseconds.
            if (const double made = waitFor("input").value(0).toDouble(); made >= sentAt - 1)
                return made;
        }
    }
    void skipOutput()
    {
        while (m_process.canReadLine())
            m_process.readLine();
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(qEnvironmentVariableIsSet("BENCH_WRAPPER") ? 60000 : 5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    void notePhase(const QByteArray &line)
    {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() >= 4 && words.at(1) == "phase")
            m_phases.insert(words.at(2), words.at(3).toDouble());
        else if (words.size() >= 3 && words.at(1) == "first" && !m_phases.contains("first"))
            m_phases.insert("first", words.at(2).toDouble());
    }

    QProcess m_process;
    QHash<QByteArray, double> m_phases;
};

// The sandbox started with its board filled and the bench's token kept.
class SandboxProcess
{
public:
    // `options`: more of the sandbox's command-line options.
    explicit SandboxProcess(int boardIssues, const QStringList &options = {})
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        const QString tokens = m_dir.filePath(QStringLiteral("tokens.json"));
        QFile file(tokens);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("could not write the sandbox's token file");
        const QString expiry = QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODate);
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("accessTokens"), QJsonObject{{accessToken, expiry}}},
                                             {QStringLiteral("refreshTokens"), QJsonObject{}}})
                       .toJson(QJsonDocument::Compact));
        file.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TAVOLIN_SANDBOX_BINARY),
                        QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--board-issues"),
                                    QString::number(boardIssues), QStringLiteral("--keep-tokens"), tokens}
                            + options);
        if (!m_process.waitForStarted(waitMs))
            throw std::runtime_error("the sandbox did not start");
        QStringList lines;
        while (lines.size() < 2) {
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(waitMs))
                throw std::runtime_error("the sandbox did not get ready");
            while (m_process.canReadLine())
                lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        }
        baseUrl = QUrl(lines.at(0));
        cloudId = lines.at(1).section(QStringLiteral(": "), 1);
        if (!baseUrl.isValid() || cloudId.isEmpty())
            throw std::runtime_error("the sandbox said something unexpected");
    }
    ~SandboxProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    QUrl baseUrl;
    QString cloudId;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// Private XDG folders for the app: signed in to the sandbox with project HBR
// (board 1) chosen, or with nothing stored (the sign-in window). More
// preferences may be stored for a signed-in start.
class AppHome
{
public:
    AppHome(const SandboxProcess &sandbox, bool signedIn, const QJsonObject &preferences = {})
        : m_sandbox(sandbox)
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        for (const char *name : {"config", "data", "cache"})
            QDir().mkpath(m_dir.filePath(QString::fromLatin1(name)));
        if (!signedIn)
            return;
        TokenStore tokens(m_dir.filePath(QStringLiteral("data/io.tavolin.Tavolin")));
        tokens.saveScopeHash(OAuthManager::scopeString());
        tokens.saveTokens(accessToken, QStringLiteral("bench-refresh-token"), 24 * 3600);
        tokens.saveSite(sandbox.cloudId, sandbox.baseUrl.toString());
        PreferencesStore stored(preferencesPath());
        for (auto it = preferences.begin(); it != preferences.end(); ++it)
            stored.setValue(it.key(), it.value());
        stored.setValue(QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR"));
        // BENCH_NO_AUTO_REFRESH=1: the app's own refresh every five minutes
        // stays off, so that only the bench's loads run.
        if (qEnvironmentVariableIsSet("BENCH_NO_AUTO_REFRESH"))
            stored.setValue(QString::fromLatin1(AppPreferenceSchema::autoRefreshEnabled.key), false);
        // BENCH_AUTO_REFRESH_MINUTES=<n>: the app's own refresh every n
        // minutes instead of five.
        if (const int minutes = qEnvironmentVariableIntValue("BENCH_AUTO_REFRESH_MINUTES"); minutes > 0)
            stored.setValue(QString::fromLatin1(AppPreferenceSchema::autoRefreshInterval.key), QJsonValue(qint64(minutes)));
    }

    QString preferencesPath() const { return m_dir.filePath(QStringLiteral("config/Tavolin/preferences.json")); }

    // A fresh runtime folder for each start: the app is one instance per runtime folder.
    QProcessEnvironment environment()
    {
        const QString runtime = m_dir.filePath(QStringLiteral("run-%1").arg(++m_starts));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        // The GL driver's shader cache (Mesa's) stays the user's, as it is
        // for the minimal application: on a user's machine the app's second
        // start finds its shaders compiled. A new folder for each bench run
        // filled only over several starts: the first measured rounds still
        // compiled shaders in their first frame (about 100 ms of it in the
        // first round after the warm-up, 25 ms in the third).
        if (!environment.contains(QStringLiteral("MESA_SHADER_CACHE_DIR")))
            environment.insert(QStringLiteral("MESA_SHADER_CACHE_DIR"),
                               QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
        environment.insert(QStringLiteral("TAVOLIN_GATEWAY_URL"), m_sandbox.baseUrl.toString());
        environment.insert(QStringLiteral("TAVOLIN_AUTH_URL"), m_sandbox.baseUrl.toString());
        environment.insert(QStringLiteral("TAVOLIN_OAUTH_CLIENT_ID"), QStringLiteral("sandbox-client"));
        environment.insert(QStringLiteral("TAVOLIN_OAUTH_CLIENT_SECRET"), QStringLiteral("sandbox-secret"));
        // BENCH_FRAME_MARKER=frames (with BENCH_VERBOSE) has the app say every
        // frame it shows: what draws while the board loads.
        environment.insert(QStringLiteral("TAVOLIN_FRAME_MARKER"),
                           qEnvironmentVariable("BENCH_FRAME_MARKER", QStringLiteral("1")));
        if (!qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;*.info=false"));
        return environment;
    }

private:
    const SandboxProcess &m_sandbox;
    QTemporaryDir m_dir;
    int m_starts = 0;
};

// The board's requests as the app makes them, with a plain client reading
// bytes only: the configuration, page 0, then the other pages with as many
// in flight as the app allows.
class RawFetch
{
public:
    explicit RawFetch(const SandboxProcess &sandbox) : m_sandbox(sandbox)
    {
        const QByteArray body = get(url(JiraEndpoint::boardConfiguration(boardId)));
        const auto configuration = decodeJson<AgileBoardConfiguration>(body);
        m_jql = Jql::boardColumnStatuses(configuration);
    }

    // Returns the issues the pages hold in total.
    qint64 fetch(int pageSize = 50)
    {
        (void)get(url(JiraEndpoint::boardConfiguration(boardId)));
        const QByteArray first = get(url(JiraEndpoint::boardIssues(boardId, 0, pageSize, m_jql)));
        const qint64 total = QJsonDocument::fromJson(first).object().value(QLatin1String("total")).toInteger();
        std::vector<QUrl> rest;
        for (qint64 start = pageSize; start < total; start += pageSize)
            rest.push_back(url(JiraEndpoint::boardIssues(boardId, start, pageSize, m_jql)));
        size_t next = 0;
        int running = 0;
        bool failed = false;
        QEventLoop loop;
        std::function<void()> launch = [&] {
            while (running < BoardIssuePages::maxInFlight && next < rest.size()) {
                QNetworkReply *reply = m_network.get(request(rest.at(next++)));
                ++running;
                QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                        failed = true;
                    (void)reply->readAll();
                    reply->deleteLater();
                    --running;
                    launch();
                    if (running == 0)
                        loop.quit();
                });
            }
        };
        launch();
        if (running > 0)
            loop.exec();
        if (failed)
            throw std::runtime_error("a raw page request failed");
        return total;
    }

private:
    QUrl url(const JiraEndpoint &endpoint) const
    {
        QUrl gateway = m_sandbox.baseUrl;
        return *endpoint.url(m_sandbox.cloudId, gateway);
    }
    QNetworkRequest request(const QUrl &url) const
    {
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
        request.setRawHeader("Accept", "application/json");
        return request;
    }
    QByteArray get(const QUrl &url)
    {
        QNetworkReply *reply = m_network.get(request(url));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        delete reply;
        if (status != 200)
            throw std::runtime_error("a raw request failed");
        return body;
    }

    const SandboxProcess &m_sandbox;
    QNetworkAccessManager m_network;
    std::optional<QString> m_jql;
};

// A process's resident memory, in MB, read at one moment from
// /proc/<pid>/status: the whole (VmRSS) and its parts.
struct MemoryReading
{
    double rss = 0;
    double anonymous = 0; // heaps and the graphics driver's buffers
    double files = 0;     // mapped files: libraries, fonts
    double shared = 0;    // shared memory
    // The resident part of the largest heap a thread other than the main one
    // allocates from (glibc gives such a thread a heap of its own, at a 64 MB
    // boundary). In the app drawing with OpenGL that is the render thread's
    // (the graphics driver's buffers and the scene graph's, whose size
    // follows what the last frames drew); drawing without it, the network
    // thread's.
    double largestThreadHeap = 0;
};

// The resident size of the largest glibc thread heap in /proc/<pid>/smaps.
inline double largestThreadHeapMegabytes(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    constexpr quint64 heapAlignment = quint64(64) << 20;
    double largest = 0;
    bool inThreadHeap = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        bool isStart = false;
        const quint64 start = dash > 0 && space > dash ? line.left(dash).toULongLong(&isStart, 16) : 0;
        if (isStart) {
            // "start-end perms offset device inode [name]": no name for anonymous memory.
            const QList<QByteArray> fields = line.simplified().split(' ');
            inThreadHeap = start % heapAlignment == 0 && fields.size() == 5 && fields.at(4) == "0";
        } else if (inThreadHeap && line.startsWith("Rss:")) {
            largest = std::max(largest, line.mid(4).trimmed().split(' ').first().toDouble() / 1024.0);
        }
    }
    return largest;
}

inline MemoryReading memoryReading(qint64 pid)
{
    MemoryReading reading;
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return reading;
    const std::pair<const char *, double MemoryReading::*> fields[] = {
        {"VmRSS:", &MemoryReading::rss},
        {"RssAnon:", &MemoryReading::anonymous},
        {"RssFile:", &MemoryReading::files},
        {"RssShmem:", &MemoryReading::shared},
    };
    for (const QByteArray &line : file.readAll().split('\n')) {
        for (const auto &[key, member] : fields) {
            if (line.startsWith(key))
                reading.*member = line.mid(qstrlen(key)).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return reading;
}

// Resident memory of a process, in MB.
inline double rssMegabytes(qint64 pid)
{
    return memoryReading(pid).rss;
}

inline QList<qint64> descendants(qint64 pid)
{
    QHash<qint64, QList<qint64>> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 child = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children[fields.at(1).toLongLong()].append(child);
    }
    QList<qint64> found;
    QList<qint64> queue{pid};
    while (!queue.isEmpty()) {
        for (qint64 child : children.value(queue.takeFirst())) {
            found.append(child);
            queue.append(child);
        }
    }
    return found;
}

inline double childrenRssMegabytes(qint64 pid)
{
    double total = 0;
    for (qint64 child : descendants(pid))
        total += rssMegabytes(child);
    return total;
}

// Keys and clicks through xdotool into the app's window (found by its pid).
inline void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        throw std::runtime_error("xdotool failed: " + arguments.join(u' ').toStdString());
}

// The app's window; under BENCH_WRAPPER the app is a child of the given process.
inline QString windowOf(qint64 pid)
{
    QList<qint64> candidates{pid};
    candidates += descendants(pid);
    for (const qint64 candidate : std::as_const(candidates)) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                  QStringLiteral("--pid"), QString::number(candidate)});
        process.waitForFinished(10000);
        const QStringList windows =
            QString::fromLatin1(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        if (!windows.isEmpty())
            return windows.last();
    }
    throw std::runtime_error("the app's window was not found");
}

// A place in the app's window, as an offset from the window's top left
// corner, or from its top right corner for what is anchored to the right
// edge (the detail panel's controls).
struct Point
{
    int x;
    int y;
    bool fromRight = false;
};

// The app's window, focused, clicked at offsets from its corners. The window
// can change its size while the bench runs (it widens when the detail panel
// opens and its content needs more room), so every click reads where the
// window is and how wide it is at that moment.
class Window
{
public:
    explicit Window(qint64 pid) : m_id(windowOf(pid))
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_id});
    }
    void click(Point at, int settleMs = 0) const
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), m_id});
        process.waitForFinished(10000);
        const QString text = QString::fromLatin1(process.readAllStandardOutput());
        const QString position = text.section(QStringLiteral("Position: "), 1).section(u' ', 0, 0);
        const QString geometry = text.section(QStringLiteral("Geometry: "), 1).section(u'\n', 0, 0).trimmed();
        const int x = position.section(u',', 0, 0).toInt();
        const int y = position.section(u',', 1, 1).toInt();
        const int width = geometry.section(u'x', 0, 0).toInt();
        if (width <= 0)
            throw std::runtime_error("the app's window has no size: " + text.toStdString());
        const int clickX = at.fromRight ? x + width - at.x : x + at.x;
        xdotool({QStringLiteral("mousemove"), QString::number(clickX), QString::number(y + at.y),
                 QStringLiteral("click"), QStringLiteral("1")});
        if (settleMs > 0)
            QThread::msleep(settleMs);
    }

private:
    QString m_id;
};

} // namespace AppBench
