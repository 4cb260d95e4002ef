#pragma once

#include "model/JsonCodec.h"
#include "model/UserFacingError.h"

#include <QMutex>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SecretKeyring;

// Keeps the signed-in user's tokens, the chosen site and the hash of the
// requested scopes: one compact JSON record. Given a keyring, the record
// lives there (the desktop's Secret Service); without one, or where no
// Secret Service answers, it lives in "auth.dat" in the app's data folder
// (GenericDataLocation/io.tavolin.Tavolin, created 0700; the file is written
// atomically with mode 0600). A file left by an earlier start moves into the
// keyring at the first start that has one, and the file goes.
//
// A sign-out forgets the record wherever it was kept. Where the keyring may
// still hold one it could not remove (it did not answer at this start, or
// refused the removal), the file keeps an empty record instead: a mark that
// the keyring's record is void. A start that finds the mark is signed out,
// and the first one whose keyring answers removes the keyring's record, then
// the mark.
//
// The record is read at most once per process; from then on the in-memory
// record is the authority. One lock guards that record and is never held
// during input or output, so `load` may be called from any thread. Every
// writer runs on the main thread, and the first read does too (a keyring is
// read in a local event loop).
class TokenStore
{
public:
    // The stored record; an absent member means nothing is stored for it.
    struct AuthData
    {
        std::optional<QString> accessToken;
        std::optional<QString> refreshToken;
        std::optional<double> expiresAt; // seconds since 1970-01-01 00:00:00 UTC
        std::optional<QString> cloudId;
        std::optional<QString> siteUrl;
        std::optional<QString> scopeHash;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("accessToken", &AuthData::accessToken),
                jsonField("refreshToken", &AuthData::refreshToken),
                jsonField("expiresAt", &AuthData::expiresAt),
                jsonField("cloudId", &AuthData::cloudId),
                jsonField("siteUrl", &AuthData::siteUrl),
                jsonField("scopeHash", &AuthData::scopeHash),
            };
        }
        friend bool operator==(const AuthData &, const AuthData &) = default;
    };

    // Thrown by saveTokens and saveSite when the file cannot be written.
    class WriteError : public UserFacingError
    {
    public:
        using UserFacingError::UserFacingError;
    };

    enum class Storage { File, Keyring };

    // With an empty folder the store uses defaultDirectory(). Creates the
    // folder (errors ignored) but reads nothing. With a keyring the record
    // is kept there, as long as it answers.
    explicit TokenStore(const QString &directory = QString());
    TokenStore(const QString &directory, std::unique_ptr<SecretKeyring> keyring);
    // Waits a little for keyring writes still running; one that does not end
    // in time leaves the record in the file instead, so the session survives.
    ~TokenStore();

    static QString defaultDirectory();
    QString storagePath() const { return m_storagePath; }
    // Where the record is kept (read first when nothing was read yet).
    Storage storage();
    // One sentence for the user when the stored sign-in could not be read
    // (a damaged file is set aside beside it); "" otherwise.
    QString readProblem();
    // Told of a failure to keep the record that shows only after the call
    // that asked for it returned (the keyring's writes run in the background).
    void setProblemHandler(std::function<void(const QString &)> handler) { m_problemHandler = std::move(handler); }
    // How long the first read waits for the keyring, and how long the end
    // waits for its writes.
    void setKeyringLimits(std::chrono::milliseconds read, std::chrono::milliseconds finish);

    AuthData load();
    void saveTokens(const QString &accessToken, const QString &refreshToken, qint64 expiresIn);
    void saveSite(const QString &cloudId, const QString &siteUrl);
    void saveScopeHash(const QString &scopes);
    // True when no expiry is stored or now + margin reaches the stored expiry.
    bool isTokenExpired(double marginSeconds);
    void clearAll();
    // Clears everything when an access token is stored under another (or no)
    // scope hash. Returns whether it cleared.
    bool clearIfScopesChanged(const QString &scopes);

    // First 8 bytes of SHA-256 over the UTF-8 text, as 16 lower-case hex digits.
    static QString scopeHash(const QString &scopes);

    // The clock, in seconds since 1970 (tests replace it).
    void setClock(std::function<double()> now) { m_now = std::move(now); }

    // Decoding and encoding of the file's JSON; decode gives nothing when the
    // bytes are not a record (bad JSON, a member of the wrong type).
    static std::optional<AuthData> decode(const QByteArray &json);
    static QByteArray encode(const AuthData &data);

private:
    // Reads the stored record once (keyring, file, moving the one into the
    // other); does nothing once the record is known.
    void ensureLoaded();
    AuthData readStored();
    std::optional<AuthData> readFile();
    // Moves a damaged file aside (auth.dat.damaged, -2 ...) and notes it.
    void setAside(const QString &reason);
    AuthData obtainLocked();
    void write(const AuthData &data);
    void writeFile(const AuthData &data);
    void keyringFailed(const QString &problem, bool wasRemoval);
    // Writes the empty record that voids the keyring's (see above).
    void markKeyringRecordVoid();
    void useFileFromNowOn();

    QString m_storagePath;
    QMutex m_lock;
    std::optional<AuthData> m_cached;
    bool m_didLoad = false;
    std::function<double()> m_now;
    std::unique_ptr<SecretKeyring> m_keyring;
    Storage m_storage = Storage::File;
    bool m_keyringAnswered = false; // the first read found the keyring
    QString m_readProblem;
    std::function<void(const QString &)> m_problemHandler;
    std::chrono::milliseconds m_keyringReadLimit;
    std::chrono::milliseconds m_keyringFinishLimit;
};
