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
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool heapReplaced = true;
#else
constexpr bool heapReplaced = false;
#endif

// Run as "<runner> tuning-probe" in a process of its own (the heap's
// settings and loaded plugins can't be undone): applies the tuning as
// main() does and prints one line "<piece> <0|1>" per piece, as found.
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
                      "QtObject { readonly property bool gives: PerformanceTuning.givesMemoryBack }\n",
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
    say("frameDelay", qgetenv("QT_QPA_UPDATE_IDLE_TIME") == "0");
    say("qmlPlugins", plugins);
    say("boardFetchedAhead", PerformanceTuning::fetchesStoredBoardAhead());
    say("firstFrameWaits", PerformanceTuning::waitsForStartingBoard());
    say("memoryGivenBack", reader->property("gives").toBool());
    return 0;
}

[[maybe_unused]] const bool probeRegistered = TestRegistry::add("tuning-probe", &probeTuning);

} // namespace

// Every piece of the start and memory tuning is on by default, and the one
// switch (TAVOLIN_TUNING=off) leaves out every one of them. Each piece is
// looked at where it shows: the heap's behaviour, the environment Qt reads,
// the plugins mapped, what the app and the main view are told.
class PerformanceTuningTest : public QObject
{
    Q_OBJECT

private slots:
    void theSwitchTurnsEveryPieceOnOrOff_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("not set") << QString() << true;
        QTest::newRow("off") << QStringLiteral("off") << false;
        QTest::newRow("OFF") << QStringLiteral("OFF") << false;
        QTest::newRow("on") << QStringLiteral("on") << true;
    }

    void theSwitchTurnsEveryPieceOnOrOff()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT", "QT_QPA_UPDATE_IDLE_TIME", "MALLOC_MMAP_THRESHOLD_",
                                 "GLIBC_TUNABLES", PerformanceTuning::switchVariable})
            environment.remove(QString::fromLatin1(name));
        if (!value.isNull())
            environment.insert(QString::fromLatin1(PerformanceTuning::switchVariable), value);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("tuning-probe")});
        QVERIFY(probe.waitForFinished(60000));
        const QByteArray errors = probe.readAllStandardError();
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0, errors.constData());

        QStringList pieces;
        for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() != 2)
                continue;
            pieces += QString::fromLatin1(fields[0]);
            QVERIFY2(fields[1] == (on ? "1" : "0"), line.constData());
        }
        QStringList expected{"heap", "atlas", "frameDelay", "qmlPlugins", "boardFetchedAhead",
                             "firstFrameWaits", "memoryGivenBack"};
        if (heapReplaced)
            expected.removeFirst();
        QCOMPARE(pieces, expected);
    }

    // A size or a delay the user set is theirs, with the tuning on.
    void valuesTheUserSetAreKept()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QString::fromLatin1(PerformanceTuning::switchVariable));
        environment.insert(QStringLiteral("QSG_ATLAS_WIDTH"), QStringLiteral("1024"));
        environment.insert(QStringLiteral("QSG_ATLAS_HEIGHT"), QStringLiteral("1024"));
        environment.insert(QStringLiteral("QT_QPA_UPDATE_IDLE_TIME"), QStringLiteral("5"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("tuning-probe")});
        QVERIFY(probe.waitForFinished(60000));
        const QByteArray out = probe.readAllStandardOutput();
        QVERIFY2(out.contains("atlas 0\n") && out.contains("frameDelay 0\n")
                     && (heapReplaced || out.contains("heap 1\n")),
                 out.constData());
    }
};

QTEST_MAIN(PerformanceTuningTest)
#include "tst_PerformanceTuning.moc"
