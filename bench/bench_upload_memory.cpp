// Memory of the app while it uploads a big file, against the app at rest.
//
// The sandbox runs in a process of its own (it spools a big body to disk
// and keeps the uploaded file there); the app runs in this process as the
// real app does (its tuning, its window, signed in to the sandbox through
// tokens stored in private XDG folders, project HBR chosen). The bench
// opens HBR-7 in the panel with a click on its card, lets the app settle,
// reads the RSS (the app at rest), writes a file of 200 MB (the first
// argument gives another size in MB) to a temporary folder, adds it as the
// picker adds a chosen file, and uploads it as "Upload" does. A thread reads
// the process's resident memory every 5 ms while the upload runs, and the
// kernel's high-water mark (VmHWM, reset just before the upload) gives the
// peak it may have missed.
//
// It prints the RSS at rest, the peak while uploading and the difference
// (the goal: a few MB, whatever the file's size), how long the upload took,
// and whether the site holds the whole file.
//
// How to run it (an optimised build without sanitizers; from the repository root):
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVOLIN_BUILD_BENCH=ON -DTAVOLIN_BUILD_TESTS=OFF && cmake --build build-release --target bench_upload_memory && QT_QPA_PLATFORM=offscreen build-release/bench/bench_upload_memory
// An X server works as well (DISPLAY); the window then shows. BENCH_UPLOAD_RATE
// (bytes a second) makes the sandbox read the body that fast, as over a
// slow link.

#include "AppBenchSupport.h"

#include "app/AppState.h"
#include "app/PerformanceTuning.h"
#include "app/TavolinApp.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"
#include "board/BoardViewModel.h"
#include "richtext/WebEngineSetup.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QLoggingCategory>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextStream>
#include <QtEndian>

#include <QCoro/QCoroTask>

#include <atomic>
#include <thread>

Q_IMPORT_QML_PLUGIN(TavolinPlugin)

using namespace AppBench;

namespace {

// Resident memory of this process, in MB, as /proc/self/statm gives it.
double ownRssMegabytes()
{
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    long pages = 0;
    long resident = 0;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The kernel's high-water mark of this process's resident memory, in MB.
double ownPeakMegabytes()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Starts the high-water mark again from the present RSS.
bool resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

// Runs the event loop as the app's own does, checking `done` now and then.
// (QTest::qWaitFor sleeps 10 ms between rounds of events, and the body of an
// upload goes out 16 KB a round: it would time the wait, not the upload.)
void waitUntil(const std::function<bool()> &done, int timeoutMs, const char *what)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, [&] { loop.exit(1); });
    check.start(20);
    if (!done() && loop.exec() != 0)
        throw std::runtime_error(std::string("timed out waiting for ") + what);
}

// The first shown item of that name in the visual tree below root (list
// delegates are there only).
QQuickItem *shownItem(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name && root->width() > 0)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = shownItem(child, name))
            return found;
    }
    return nullptr;
}

QString writeFile(const QString &folder, qint64 size)
{
    const QString path = folder + QStringLiteral("/screen-recording.mp4");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("could not write the file to upload");
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < size;) {
        for (qsizetype i = 0; i < block.size(); i += 8)
            qToLittleEndian<quint64>(quint64(written + i) * 0x9E3779B97F4A7C15ULL, block.data() + i);
        const qint64 take = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), take) != take)
            throw std::runtime_error("could not write the file to upload");
        written += take;
    }
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    PerformanceTuning::applyBeforeApplication();
    // The app's folders, as AppHome makes them for an app in a process of
    // its own, set before anything reads them.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    for (const char *name : {"config", "data", "cache", "run"})
        QDir().mkpath(home.filePath(QString::fromLatin1(name)));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("run")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    WebEngineSetup::prepare();
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const qint64 megabytes = arguments.isEmpty() ? 200 : std::max(1, arguments.first().toInt());
    QTextStream out(stdout);
    try {
        QStringList sandboxOptions;
        if (qEnvironmentVariableIsSet("BENCH_UPLOAD_RATE"))
            sandboxOptions << QStringLiteral("--upload-rate") << qEnvironmentVariable("BENCH_UPLOAD_RATE");
        SandboxProcess sandbox(45, sandboxOptions);
        qputenv("TAVOLIN_GATEWAY_URL", sandbox.baseUrl.toString().toUtf8());
        qputenv("TAVOLIN_AUTH_URL", sandbox.baseUrl.toString().toUtf8());
        qputenv("TAVOLIN_OAUTH_CLIENT_ID", "sandbox-client");
        qputenv("TAVOLIN_OAUTH_CLIENT_SECRET", "sandbox-secret");
        if (!qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
        {
            TokenStore tokens(home.filePath(QStringLiteral("data/io.tavolin.Tavolin")));
            tokens.saveScopeHash(OAuthManager::scopeString());
            tokens.saveTokens(accessToken, QStringLiteral("bench-refresh-token"), 24 * 3600);
            tokens.saveSite(sandbox.cloudId, sandbox.baseUrl.toString());
            PreferencesStore preferences(home.filePath(QStringLiteral("config/preferences.json")));
            preferences.setValue(QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR"));
            preferences.setValue(QString::fromLatin1(AppPreferenceSchema::autoRefreshEnabled.key), false);
        }

        PerformanceTuning::applyAsTheOneInstance();
        TavolinApp app(TavolinApp::Options{home.filePath(QStringLiteral("config/preferences.json")), 500});
        if (!app.start() || !app.mainWindow())
            throw std::runtime_error("the app did not start");
        QQuickWindow *window = app.mainWindow();
        // Wide enough that HBR-7's column shows whatever the screen's size.
        window->resize(1600, 1000);
        MainViewModel *hub = app.appState()->mainViewModel();
        waitUntil([&] { return hub && hub->board()->totalIssueCount() > 0; }, waitMs, "the board");

        // HBR-7 opened with a click on its card.
        QQuickItem *card = nullptr;
        waitUntil([&] { return (card = shownItem(window->contentItem(), QStringLiteral("card-HBR-7"))) != nullptr; },
                  waitMs, "the card of HBR-7");
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
        IssueDetailViewModel *detail = hub->detail();
        waitUntil([&] { return detail->issueKey() == QLatin1String("HBR-7") && detail->hasIssue(); }, waitMs,
                  "the panel of HBR-7");
        const qsizetype before = detail->attachments().size();

        // At rest: the board and the panel drawn, what the loads held given back.
        QTest::qWait(4000);
        std::vector<double> rest;
        for (int i = 0; i < 5; ++i) {
            rest.push_back(ownRssMegabytes());
            // The spacing of the readings whose median is taken.
            QTest::qWait(200);
        }
        std::sort(rest.begin(), rest.end());
        const double atRest = rest[rest.size() / 2];

        QTemporaryDir files;
        const qint64 size = megabytes * 1000 * 1000;
        const QString path = writeFile(files.path(), size);
        detail->pendingAttachmentsModel()->addFileUrls({QUrl::fromLocalFile(path)});
        waitUntil([&] { return detail->pendingAttachmentCount() == 1; }, waitMs, "the file to be added");
        // The added file's row is drawn (its preview and icon read) on the
        // next frames: the reading before the upload holds them, so the
        // difference is the upload's alone.
        QTest::qWait(500);
        const double beforeUpload = ownRssMegabytes();

        std::atomic<bool> sampling{true};
        std::atomic<double> sampledPeak{0};
        const bool peakReset = resetPeak();
        std::thread sampler([&] {
            while (sampling) {
                const double now = ownRssMegabytes();
                if (now > sampledPeak)
                    sampledPeak = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const double started = nowMs();
        [[maybe_unused]] QCoro::Task<void> upload = detail->uploadPendingAttachments();
        waitUntil([&] { return !detail->isUploadingAttachments() && detail->attachments().size() == before + 1; },
                  30 * 60 * 1000, "the upload");
        const double took = nowMs() - started;
        sampling = false;
        sampler.join();
        const double hwm = ownPeakMegabytes();

        const JiraAttachment added = detail->attachments().last();
        const bool whole = added.size && *added.size == size && detail->fieldEdits()->saveErrorText().isEmpty();
        const double peak = std::max(sampledPeak.load(), peakReset ? hwm : 0.0);
        out << "upload of " << megabytes << " MB (load " << loadText() << ")\n";
        out << "RSS at rest: " << QString::number(atRest, 'f', 1) << " MB; with the file chosen: "
            << QString::number(beforeUpload, 'f', 1) << " MB\n";
        out << "peak RSS while uploading: " << QString::number(peak, 'f', 1) << " MB (sampled every 5 ms: "
            << QString::number(sampledPeak.load(), 'f', 1) << " MB; high-water mark: "
            << (peakReset ? QString::number(hwm, 'f', 1) + QStringLiteral(" MB") : QStringLiteral("not available"))
            << ")\n";
        out << "peak - at rest: " << QString::number(peak - atRest, 'f', 1) << " MB ("
            << QString::number(100.0 * (peak - atRest) / double(megabytes), 'f', 1) << "% of the file)\n";
        out << "the upload took " << QString::number(took / 1000.0, 'f', 1) << " s ("
            << QString::number(double(megabytes) / (took / 1000.0), 'f', 1) << " MB/s); the site holds "
            << (whole ? "the whole file" : "NOT the whole file") << "\n";
        out.flush();
        return whole ? 0 : 1;
    } catch (const std::exception &error) {
        QTextStream(stderr) << "bench_upload_memory: " << error.what() << '\n';
        return 1;
    }
}
