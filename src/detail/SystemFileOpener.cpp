#include "detail/SystemFileOpener.h"

#include "detail/DetailLogging.h"

#include <QCoroProcess>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

QStringList SystemFileOpener::command()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        return {opener};
#endif
    return {};
}

QCoro::Task<bool> SystemFileOpener::open(QUrl file)
{
    const QStringList program = command();
    if (program.isEmpty())
        co_return QDesktopServices::openUrl(file);
    // The opener may wait for the application it starts, so it is not ended
    // when the caller goes away; it is deleted once it has finished.
    auto process = std::make_unique<QProcess>();
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program.first(), program.mid(1) << file.toLocalFile());
    auto started = qCoro(*process).waitForStarted(-1);
    if (!co_await started) {
        qCWarning(lcDetailUi, "Could not start %s: %s", qUtf8Printable(program.first()),
                  qUtf8Printable(process->errorString()));
        co_return false;
    }
    auto finished = qCoro(*process).waitForFinished(-1);
    co_await finished;
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!opened)
        qCWarning(lcDetailUi, "%s could not open %s (exit code %d)", qUtf8Printable(program.first()),
                  qUtf8Printable(file.toLocalFile()), process->exitCode());
    co_return opened;
}
