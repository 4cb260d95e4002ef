#include "auth/TokenStore.h"

#include "core/AppIdentity.h"
#include "core/SafeFileWrite.h"
#include "auth/AuthLogging.h"
#include "auth/SecretKeyring.h"
#include "auth/SignInMessages.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr QFile::Permissions folderPermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions filePermissions = QFile::ReadOwner | QFile::WriteOwner;

// A keyring may show an unlock prompt before it answers the first read.
constexpr std::chrono::milliseconds defaultKeyringReadLimit = std::chrono::seconds(30);
// Writes still running when the app ends get this long.
constexpr std::chrono::milliseconds defaultKeyringFinishLimit = std::chrono::seconds(5);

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

TokenStore::TokenStore(const QString &directory) : TokenStore(directory, nullptr) {}

TokenStore::TokenStore(const QString &directory, std::unique_ptr<SecretKeyring> keyring)
    : m_now(systemNow), m_keyring(std::move(keyring)), m_keyringReadLimit(defaultKeyringReadLimit),
      m_keyringFinishLimit(defaultKeyringFinishLimit)
{
    const QString folder = directory.isEmpty() ? defaultDirectory() : directory;
    makeFolder(folder);
    m_storagePath = QDir(folder).filePath(QStringLiteral("auth.dat"));
    if (m_keyring) {
        QObject::connect(m_keyring.get(), &SecretKeyring::changeFailed, m_keyring.get(),
                         [this](const QString &problem, bool wasRemoval) { keyringFailed(problem, wasRemoval); });
    }
}

TokenStore::~TokenStore()
{
    if (!m_keyring || !m_keyring->isBusy())
        return;
    if (m_keyring->waitUntilDone(m_keyringFinishLimit))
        return;
    // The keyring kept the last change waiting (a prompt nobody answered):
    // the file keeps the session until the next start moves it back.
    m_keyring->dropWaiting();
    qCWarning(lcAuth, "The keyring did not finish storing the sign-in in time: it is kept in %s until the next start",
              qPrintable(m_storagePath));
    // Empty after a sign-out whose removal did not finish: the mark that
    // voids the keyring's record.
    const AuthData record = load();
    try {
        writeFile(record);
    } catch (const WriteError &) {
        // Logged by writeFile; nobody is left to tell.
    }
}

void TokenStore::setKeyringLimits(std::chrono::milliseconds read, std::chrono::milliseconds finish)
{
    m_keyringReadLimit = read;
    m_keyringFinishLimit = finish;
}

TokenStore::Storage TokenStore::storage()
{
    ensureLoaded();
    return m_storage;
}

QString TokenStore::readProblem()
{
    ensureLoaded();
    return m_readProblem;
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

void TokenStore::ensureLoaded()
{
    {
        QMutexLocker locker(&m_lock);
        if (m_didLoad)
            return;
    }
    // Read without the lock: a keyring is waited for in an event loop.
    const AuthData record = readStored();
    QMutexLocker locker(&m_lock);
    if (!m_didLoad) {
        m_didLoad = true;
        m_cached = record;
    }
}

std::optional<TokenStore::AuthData> TokenStore::readFile()
{
    QFile file(m_storagePath);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        // Not ours to read (permissions): left as it is, and not damaged.
        qCWarning(lcAuth, "The sign-in file %s can't be read: %s", qPrintable(m_storagePath),
                  qPrintable(file.errorString()));
        m_readProblem = SignInMessages::savedSignInUnreadable(QString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (const auto decoded = decode(bytes))
        return decoded;
    setAside(bytes.isEmpty() ? QStringLiteral("empty") : QStringLiteral("not a sign-in record"));
    return std::nullopt;
}

void TokenStore::setAside(const QString &reason)
{
    const QFileInfo info(m_storagePath);
    QString aside;
    for (int attempt = 1; attempt <= 100 && aside.isEmpty(); ++attempt) {
        const QString candidate = info.absoluteFilePath() + QStringLiteral(".damaged")
                                  + (attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt));
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        // rename() never replaces an existing file; the copy keeps its mode.
        if (QFile::rename(m_storagePath, candidate))
            aside = candidate;
        else
            break;
    }
    if (aside.isEmpty()) {
        qCWarning(lcAuth, "The sign-in file %s is damaged (%s) and could not be set aside", qPrintable(m_storagePath),
                  qPrintable(reason));
        m_readProblem = SignInMessages::savedSignInUnreadable(m_storagePath);
        return;
    }
    qCWarning(lcAuth, "The sign-in file is damaged (%s): kept it as %s", qPrintable(reason), qPrintable(aside));
    m_readProblem = SignInMessages::savedSignInUnreadable(aside);
}

TokenStore::AuthData TokenStore::readStored()
{
    const std::optional<AuthData> fromFile = readFile();
    if (!m_keyring)
        return fromFile.value_or(AuthData{});

    const SecretKeyring::Reading reading = m_keyring->read(m_keyringReadLimit);
    if (reading.outcome == SecretKeyring::Reading::Outcome::Unavailable) {
        qCInfo(lcAuth, "No keyring (Secret Service) answered (%s): the sign-in is kept in %s, readable by you alone",
               qPrintable(reading.problem), qPrintable(m_storagePath));
        m_storage = Storage::File;
        return fromFile.value_or(AuthData{});
    }
    m_storage = Storage::Keyring;
    m_keyringAnswered = true;
    if (fromFile && *fromFile == AuthData{}) {
        // A sign-out the keyring did not hear of: its record is void. The
        // mark goes once the record has.
        qCInfo(lcAuth, "Removing the sign-in from the keyring: it was signed out of at a start without one");
        m_keyring->remove([this] {
            if (m_storage == Storage::Keyring && load() == AuthData{} && QFile::remove(m_storagePath))
                qCInfo(lcAuth, "The keyring's sign-in is removed; %s was removed", qPrintable(m_storagePath));
        });
        return AuthData{};
    }
    if (fromFile) {
        // A file from a start without a keyring is the newer record: it
        // moves into the keyring, and the file goes once the keyring has it.
        qCInfo(lcAuth, "Moving the sign-in from %s into the keyring", qPrintable(m_storagePath));
        m_keyring->write(encode(*fromFile), [this] {
            if (m_storage == Storage::Keyring && QFile::remove(m_storagePath))
                qCInfo(lcAuth, "The sign-in is in the keyring now; %s was removed", qPrintable(m_storagePath));
        });
        return *fromFile;
    }
    if (reading.outcome == SecretKeyring::Reading::Outcome::Missing)
        return AuthData{};
    if (const auto decoded = decode(reading.data)) {
        // Signed in all the same: a damaged file beside it is only logged.
        m_readProblem.clear();
        return *decoded;
    }
    // Replaced by the next sign-in; nothing to set aside in a file.
    qCWarning(lcAuth, "The sign-in in the keyring is damaged (not a sign-in record)");
    if (m_readProblem.isEmpty())
        m_readProblem = SignInMessages::savedSignInUnreadable(QString());
    return AuthData{};
}

TokenStore::AuthData TokenStore::obtainLocked()
{
    // ensureLoaded() ran before the lock was taken.
    return m_cached.value_or(AuthData{});
}

TokenStore::AuthData TokenStore::load()
{
    ensureLoaded();
    QMutexLocker locker(&m_lock);
    return obtainLocked();
}

void TokenStore::write(const AuthData &data)
{
    if (m_keyring && m_storage == Storage::Keyring) {
        m_keyring->write(encode(data), [this] {
            // Left behind by a start without a keyring, or by a keyring
            // that refused once: the keyring holds the record now.
            if (m_storage == Storage::Keyring && QFile::exists(m_storagePath))
                QFile::remove(m_storagePath);
        });
        return;
    }
    writeFile(data);
}

void TokenStore::keyringFailed(const QString &problem, bool wasRemoval)
{
    if (wasRemoval) {
        // A sign-out the keyring did not carry out: the mark keeps the next
        // start from finding the session again (unless the user signed in
        // again meanwhile).
        if (load() == AuthData{})
            markKeyringRecordVoid();
        return;
    }
    if (m_storage != Storage::Keyring)
        return;
    qCWarning(lcAuth, "The keyring refused the sign-in (%s): it is kept in %s from now on, readable by you alone",
              qPrintable(problem), qPrintable(m_storagePath));
    useFileFromNowOn();
}

void TokenStore::markKeyringRecordVoid()
{
    try {
        writeFile(AuthData{});
    } catch (const WriteError &) {
        // Neither the keyring nor the file forgets the session.
        if (m_problemHandler)
            m_problemHandler(SignInMessages::keyringKeptSignIn());
    }
}

void TokenStore::useFileFromNowOn()
{
    m_storage = Storage::File;
    m_keyring->dropWaiting();
    const AuthData record = load();
    if (record == AuthData{})
        return;
    try {
        writeFile(record);
    } catch (const WriteError &error) {
        if (m_problemHandler)
            m_problemHandler(error.message());
    }
}

void TokenStore::writeFile(const AuthData &data)
{
    const QByteArray bytes = encode(data);
    // The tokens are never readable by others, not even for a moment.
    QString error;
    if (!SafeFileWrite::replace(m_storagePath, bytes, &error, filePermissions)) {
        qCCritical(lcAuth, "Could not write the token file %s: %s", qPrintable(m_storagePath), qPrintable(error));
        throw WriteError(SignInMessages::cannotSave(m_storagePath));
    }
}

void TokenStore::saveTokens(const QString &accessToken, const QString &refreshToken, qint64 expiresIn)
{
    const double expiresAt = m_now() + double(expiresIn);
    ensureLoaded();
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
    ensureLoaded();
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
    ensureLoaded();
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
    if (!m_keyring) {
        QFile::remove(m_storagePath);
    } else if (m_keyringAnswered) {
        QFile::remove(m_storagePath);
        // Also after the keyring refused a write: it may hold an older record.
        m_keyring->remove();
    } else {
        // The keyring did not answer at this start, yet may hold the record
        // of an earlier one.
        markKeyringRecordVoid();
    }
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
