#include "auth/TokenStore.h"

#include "core/AppIdentity.h"
#include "auth/AuthLogging.h"
#include "auth/SignInMessages.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr QFile::Permissions folderPermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions filePermissions = QFile::ReadOwner | QFile::WriteOwner;

double systemNow()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Creates the folder (and its parents) with the folder itself user-only.
void makeFolder(const QString &path)
{
    const QString absolute = QDir(path).absolutePath();
    if (!QFileInfo::exists(absolute)) {
        QDir().mkpath(QFileInfo(absolute).path());
        QDir().mkdir(absolute, folderPermissions);
    }
    // The folder is ours alone, also when something else made it wider.
    if (QFileInfo(absolute).isDir())
        QFile::setPermissions(absolute, folderPermissions);
}

} // namespace

TokenStore::TokenStore(const QString &directory) : m_now(systemNow)
{
    const QString folder = directory.isEmpty() ? defaultDirectory() : directory;
    makeFolder(folder);
    m_storagePath = QDir(folder).filePath(QStringLiteral("auth.dat"));
}

QString TokenStore::defaultDirectory()
{
    // Named after the fixed identifier, not the application name, so the
    // folder does not move when the display name changes.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QLatin1Char('/') + QLatin1String(AppIdentity::identifier);
}

std::optional<TokenStore::AuthData> TokenStore::decode(const QByteArray &json)
{
    try {
        return decodeJson<AuthData>(json);
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

QByteArray TokenStore::encode(const AuthData &data)
{
    return encodeJson(data);
}

TokenStore::AuthData TokenStore::obtainLocked()
{
    if (m_didLoad && m_cached)
        return *m_cached;
    m_didLoad = true;
    AuthData record;
    QFile file(m_storagePath);
    if (file.open(QIODevice::ReadOnly)) {
        if (const auto decoded = decode(file.readAll()))
            record = *decoded;
    }
    m_cached = record;
    return record;
}

TokenStore::AuthData TokenStore::load()
{
    QMutexLocker locker(&m_lock);
    return obtainLocked();
}

void TokenStore::write(const AuthData &data)
{
    const QByteArray bytes = encode(data);
    QSaveFile file(m_storagePath);
    const auto fail = [this, &file] {
        qCCritical(lcAuth, "Could not write the token file %s: %s", qPrintable(m_storagePath),
                   qPrintable(file.errorString()));
        return WriteError(SignInMessages::cannotSave(m_storagePath));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw fail();
    // The permissions go on the temporary file before it replaces the old one,
    // so the tokens are never readable by others, not even for a moment.
    if (!file.setPermissions(filePermissions) || file.write(bytes) != bytes.size() || !file.commit())
        throw fail();
}

void TokenStore::saveTokens(const QString &accessToken, const QString &refreshToken, qint64 expiresIn)
{
    const double expiresAt = m_now() + double(expiresIn);
    AuthData updated;
    {
        QMutexLocker locker(&m_lock);
        updated = obtainLocked();
        updated.accessToken = accessToken;
        updated.refreshToken = refreshToken;
        updated.expiresAt = expiresAt;
        m_cached = updated;
    }
    write(updated);
    qCDebug(lcAuth, "Tokens saved, expires at %s",
            qPrintable(QDateTime::fromMSecsSinceEpoch(qint64(expiresAt * 1000.0))
                           .toOffsetFromUtc(0)
                           .toString(Qt::ISODate)));
}

void TokenStore::saveSite(const QString &cloudId, const QString &siteUrl)
{
    AuthData updated;
    {
        QMutexLocker locker(&m_lock);
        updated = obtainLocked();
        updated.cloudId = cloudId;
        updated.siteUrl = siteUrl;
        m_cached = updated;
    }
    write(updated);
    qCDebug(lcAuth, "Site saved: %s", qPrintable(siteUrl));
}

void TokenStore::saveScopeHash(const QString &scopes)
{
    AuthData updated;
    {
        QMutexLocker locker(&m_lock);
        updated = obtainLocked();
        updated.scopeHash = scopeHash(scopes);
        m_cached = updated;
    }
    try {
        write(updated);
    } catch (const WriteError &) {
        // The hash only decides whether a later build drops the session;
        // the tokens themselves were written already.
    }
}

bool TokenStore::isTokenExpired(double marginSeconds)
{
    const AuthData data = load();
    if (!data.expiresAt)
        return true;
    return m_now() + marginSeconds >= *data.expiresAt;
}

void TokenStore::clearAll()
{
    {
        QMutexLocker locker(&m_lock);
        m_cached = AuthData{};
        m_didLoad = true;
    }
    QFile::remove(m_storagePath);
    qCDebug(lcAuth, "All tokens cleared");
}

bool TokenStore::clearIfScopesChanged(const QString &scopes)
{
    const QString hash = scopeHash(scopes);
    const AuthData data = load();
    if (!data.accessToken)
        return false;
    if (data.scopeHash && *data.scopeHash == hash)
        return false;
    qCInfo(lcAuth, "OAuth scopes changed \u2014 clearing stored tokens to force re-authentication");
    clearAll();
    return true;
}

QString TokenStore::scopeHash(const QString &scopes)
{
    const QByteArray digest = QCryptographicHash::hash(scopes.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.left(8).toHex());
}
