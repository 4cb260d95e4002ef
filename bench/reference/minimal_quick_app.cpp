// The reference of the app-start benchmarks: a minimal Qt Quick Controls
// application (a window with a label and a button) that says, on standard
// error, when its window shows its first frame, as the app's frame marker
// does ("tavolin-frame first <ms>", CLOCK_MONOTONIC in milliseconds), and
// when its application object and its window are made ("tavolin-frame phase
// app <ms>", "... window <ms>"). bench_app_start runs it; it is not meant to
// be run alone.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>
#include <ctime>
#include <utility>

namespace {

double monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void say(const char *what)
{
    std::fprintf(stderr, "tavolin-frame %s %.3f\n", what, monotonicMilliseconds());
    std::fflush(stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    say("phase app");
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "import QtQuick.Controls\n"
                                      "ApplicationWindow {\n"
                                      "    width: 1200; height: 800; visible: true; title: \"Reference\"\n"
                                      "    Column {\n"
                                      "        anchors.centerIn: parent; spacing: 8\n"
                                      "        Label { text: \"A minimal Qt Quick Controls application\" }\n"
                                      "        Button { text: \"OK\" }\n"
                                      "    }\n"
                                      "}\n"));
    say("phase window");
    const QList<QObject *> roots = engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!window)
        return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        static bool said = false;
        if (!std::exchange(said, true))
            say("first");
    }, Qt::DirectConnection);
    return app.exec();
}
