#include "app/PerformanceTuning.h"
#include "app/QmlModuleCheck.h"
#include "app/QmlPluginsAhead.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool heapReplaced = true;
#else
constexpr bool heapReplaced = false;
#endif

// Run as "<runner> tuning-probe" in a process of its own (the heap's
// settings and loaded plugins can't be undone): applies the tuning as
// main() does and prints one line "<piece> <0|1>" per piece, as found, by the
// name the switch knows it by.
int probeTuning(int argc, char *argv[])
{
    PerformanceTuning::applyBeforeApplication();
    // The heap grows by 16 MB at a time when it is tuned, by little more
    // than the request when not: small blocks (always from the heap) are
    // asked for until the heap grows, and the step is looked at.
    const size_t arenaBefore = mallinfo2().arena;
    std::vector<void *> blocks;
    while (mallinfo2().arena == arenaBefore && blocks.size() < 4096)
        blocks.push_back(std::malloc(64 << 10));
    const bool heap = mallinfo2().arena - arenaBefore >= size_t(16 << 20);
    for (void *block : blocks)
        std::free(block);

    QGuiApplication app(argc, argv);
    PerformanceTuning::applyAsTheOneInstance();
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray mapped = maps.readAll();
    bool plugins = false;
    for (const QString &module : QmlPluginsAhead::firstWindowModules()) {
        for (const QString &file : QmlModuleCheck::pluginFiles(module))
            plugins = plugins || mapped.contains(QFileInfo(file).canonicalFilePath().toUtf8());
    }

    // What the main view is given, as the main screen reads it.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Tavolin\n"
                      "QtObject {\n"
                      "    readonly property bool gives: PerformanceTuning.givesMemoryBack\n"
                      "    readonly property bool readsAhead: PerformanceTuning.readsPanelsAhead\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/tuning-probe.qml")));
    const std::unique_ptr<QObject> reader(component.create());
    if (!reader) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }

    const auto say = [](const char *piece, bool on) { std::printf("%s %d\n", piece, on ? 1 : 0); };
    // AddressSanitizer brings a heap of its own, which the tuning can't
    // reach: the heap is looked at in the builds without it.
    if (!heapReplaced)
        say("heap", heap);
    say("atlas", qgetenv("QSG_ATLAS_WIDTH") == "512" && qgetenv("QSG_ATLAS_HEIGHT") == "512");
    say("plugins", plugins);
    say("prefetch", PerformanceTuning::fetchesStoredBoardAhead());
    say("memoryback", reader->property("gives").toBool());
    say("boardtrim", PerformanceTuning::boardGivesMemoryBack());
    say("glthread", PerformanceTuning::makesGlContextOnAThread());
    say("panelsahead", reader->property("readsAhead").toBool());
    say("regroup", PerformanceTuning::regroupsReleasesLater());
    return 0;
}

[[maybe_unused]] const bool probeRegistered = TestRegistry::add("tuning-probe", &probeTuning);

const QStringList tuningPieces{"heap",       "atlas",     "plugins",  "prefetch",   "memoryback",
                               "boardtrim", "glthread", "panelsahead", "regroup"};

struct ProbeRun
{
    QByteArray output;
    QByteArray errors;
};

// Runs the probe with the switch at `value` (unset when null), with the
// heap's own settings as glibc has them and every warning logged, and of
// what the tuning sets in the environment, only `set`.
ProbeRun runTuningProbe(const QString &value, const QList<std::pair<QString, QString>> &set = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT", "MALLOC_MMAP_THRESHOLD_", "GLIBC_TUNABLES",
                             "QT_LOGGING_RULES", PerformanceTuning::switchVariable})
        environment.remove(QString::fromLatin1(name));
    if (!value.isNull())
        environment.insert(QString::fromLatin1(PerformanceTuning::switchVariable), value);
    for (const auto &[name, setValue] : set)
        environment.insert(name, setValue);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("tuning-probe")});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {QByteArray(), "the probe failed: " + probe.readAllStandardError()};
    return {probe.readAllStandardOutput(), probe.readAllStandardError()};
}

} // namespace

// Every piece of the start and memory tuning is on by default; the one
// switch (TAVOLIN_TUNING) leaves out every one of them, or the ones it
// names. Each piece is looked at where it shows: the heap's behaviour, the
// environment Qt reads, the plugins mapped, what the app and the main view
// are told.
class PerformanceTuningTest : public QObject
{
    Q_OBJECT

private slots:
    void theSwitchLeavesOutThePiecesItSays_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("off");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("not set") << QString() << QStringList() << QStringList();
        QTest::newRow("on") << QStringLiteral("on") << QStringList() << QStringList();
        QTest::newRow("off") << QStringLiteral("off") << tuningPieces << QStringList();
        QTest::newRow("OFF") << QStringLiteral("OFF") << tuningPieces << QStringList();
        for (const QString &piece : tuningPieces) {
            const QString value = u'-' + piece;
            QTest::newRow(qPrintable(value)) << value << QStringList{piece} << QStringList();
        }
        QTest::newRow("two, with spaces and capitals")
            << QStringLiteral(" -Atlas , -MEMORYBACK,") << QStringList{"atlas", "memoryback"} << QStringList();
        QTest::newRow("unknown names") << QStringLiteral("-heap,-texture,plugins") << QStringList{"heap"}
                                       << QStringList{"-texture", "plugins"};
    }

    void theSwitchLeavesOutThePiecesItSays()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, off);
        QFETCH(QStringList, logged);
        const ProbeRun run = runTuningProbe(value);
        QVERIFY2(!run.output.isEmpty(), run.errors.constData());

        QStringList pieces;
        QStringList found;
        for (const QByteArray &line : run.output.split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() != 2)
                continue;
            pieces += QString::fromLatin1(fields[0]);
            if (fields[1] == "0")
                found += QString::fromLatin1(fields[0]);
        }
        QStringList expected = tuningPieces;
        if (heapReplaced) {
            expected.removeFirst();
            off.removeAll(QStringLiteral("heap"));
        }
        QCOMPARE(pieces, expected);
        QCOMPARE(found, off);
        QCOMPARE(run.errors.count("is not a tuning piece"), logged.size());
        for (const QString &name : logged)
            QVERIFY2(run.errors.contains('"' + name.toUtf8() + "\" is not a tuning piece"), run.errors.constData());
    }

    // An atlas size the user set is theirs, with the tuning on.
    void valuesTheUserSetAreKept()
    {
        const ProbeRun run = runTuningProbe(QString(), {{QStringLiteral("QSG_ATLAS_WIDTH"), QStringLiteral("1024")},
                                                        {QStringLiteral("QSG_ATLAS_HEIGHT"), QStringLiteral("1024")}});
        QVERIFY2(run.output.contains("atlas 0\n") && (heapReplaced || run.output.contains("heap 1\n")),
                 (run.output + run.errors).constData());
    }
};

QTEST_MAIN(PerformanceTuningTest)
#include "tst_PerformanceTuning.moc"
