#include "detail/PrivateTempFolder.h"

#include "detail/DetailLogging.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Held open with an exclusive lock by the process that owns the folder; the
// system drops the lock when that process ends, however it ends.
constexpr char lockFileName[] = ".owner";

bool isSafeDirectory(const QByteArray &path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

} // namespace

PrivateTempFolder &PrivateTempFolder::instance()
{
    static PrivateTempFolder folder(QDir::tempPath() + QStringLiteral("/tavolin-") + QString::number(::getuid()));
    return folder;
}

PrivateTempFolder::PrivateTempFolder(QString root)
    : m_root(std::move(root))
{
}

PrivateTempFolder::~PrivateTempFolder()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool PrivateTempFolder::claim()
{
    if (m_lockFd >= 0)
        return true;
    if (!ensure())
        return false;
    const QByteArray path = QFile::encodeName(m_root + QLatin1Char('/') + QLatin1String(lockFileName));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcDetailUi, "Cannot open the lock of the private folder %s", path.constData());
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Another Tavolin (another session of this user) owns the folder.
        qCInfo(lcDetailUi, "The private folder is in use by another instance; leaving it as it is");
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    sweep();
    return true;
}

bool PrivateTempFolder::ensure() const
{
    const QByteArray path = QFile::encodeName(m_root);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcDetailUi, "Cannot create the private folder %s", path.constData());
        return false;
    }
    if (!isSafeDirectory(path)) {
        qCCritical(lcDetailUi, "Refusing the private folder %s: not a directory of this user", path.constData());
        return false;
    }
    return ::chmod(path.constData(), 0700) == 0;
}

void PrivateTempFolder::sweep() const
{
    if (!isSafeDirectory(QFile::encodeName(m_root)))
        return;
    QDir dir(m_root);
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == QLatin1String(lockFileName))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

QString PrivateTempFolder::sanitizedName(const QString &filename)
{
    QString name = QFileInfo(filename).fileName();
    for (QChar &c : name) {
        const bool allowed = (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.')
            || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(' ');
        if (!allowed)
            c = QLatin1Char('_');
    }
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name = name.trimmed();
    if (name.size() > 120)
        name = name.right(120);
    return name.isEmpty() ? QStringLiteral("attachment") : name;
}

QString PrivateTempFolder::videoExtension(const QString &filename)
{
    const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : filename.mid(dot + 1);
    if (extension.isEmpty() || extension.size() > 16)
        return QStringLiteral("mov");
    for (const QChar c : extension) {
        if (!(c.unicode() < 128 && c.isLetterOrNumber()))
            return QStringLiteral("mov");
    }
    return extension;
}

bool PrivateTempFolder::writeNew(const QString &path, const QByteArray &data)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            ::unlink(native.constData());
            return false;
        }
        written += n;
    }
    ::close(fd);
    return true;
}

std::optional<QString> PrivateTempFolder::writeFile(const QString &filename, const QByteArray &data) const
{
    if (!ensure())
        return std::nullopt;
    const QString folder = m_root + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        return std::nullopt;
    const QString path = folder + QLatin1Char('/') + sanitizedName(filename);
    if (!writeNew(path, data))
        return std::nullopt;
    return path;
}

std::optional<QString> PrivateTempFolder::writeVideo(const QString &filename, const QByteArray &data) const
{
    if (!ensure())
        return std::nullopt;
    const QString path = m_root + QStringLiteral("/tavolin-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') + videoExtension(filename);
    if (!writeNew(path, data))
        return std::nullopt;
    return path;
}
