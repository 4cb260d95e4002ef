#include "detail/SystemFileOpener.h"

#include "detail/DetailLogging.h"

#include <QCoro/QCoroFuture>
#include <QDesktopServices>
#include <QFuture>
#include <QProcess>
#include <QPromise>
#include <QStandardPaths>

#include <memory>

namespace {

// The desktop's opener; empty where there is none (QDesktopServices is asked then).
QString openerProgram()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        return opener;
#endif
    return {};
}

} // namespace

QCoro::Task<bool> SystemFileOpener::open(QUrl file)
{
    const QString name = openerProgram();
    if (name.isEmpty())
        co_return QDesktopServices::openUrl(file);

    // The opener may wait for the application it starts, so nobody ends it
    // early: it has no parent and deletes itself once it has finished.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> result = promise->future();
    auto *process = new QProcess;
    // A file goes as its path, an address as its encoded text.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString(QUrl::FullyEncoded);
    auto settle = [promise, process](bool opened) {
        if (promise->future().isFinished())
            return;
        promise->addResult(opened);
        promise->finish();
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process,
                     [settle, name, path](int exitCode, QProcess::ExitStatus status) {
                         const bool opened = status == QProcess::NormalExit && exitCode == 0;
                         if (!opened)
                             qCWarning(lcDetailUi, "%s could not open %s (exit code %d)", qUtf8Printable(name),
                                       qUtf8Printable(path), exitCode);
                         settle(opened);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [settle, process, name](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qCWarning(lcDetailUi, "Could not start %s: %s", qUtf8Printable(name), qUtf8Printable(process->errorString()));
        settle(false);
    });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(name, {path});
    const bool opened = co_await result;
    co_return opened;
}
