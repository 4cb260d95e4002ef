#pragma once

#include "model/JsonCodec.h"
#include "model/UserFacingError.h"

#include <QMutex>
#include <QString>
#include <functional>
#include <optional>

// Keeps the signed-in user's tokens, the chosen site and the hash of the
// requested scopes in "auth.dat": one compact JSON object in the app's data
// folder (GenericDataLocation/io.tavolin.Tavolin, created 0700; the file is
// written atomically with mode 0600).
//
// The file is read at most once per process; from then on the in-memory
// record is the authority. One lock guards that record and is never held
// during file input or output, so `load` may be called from any thread.
// Every writer runs on the main thread.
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

    // With an empty folder the store uses defaultDirectory(). Creates the
    // folder (errors ignored) but reads nothing.
    explicit TokenStore(const QString &directory = QString());

    static QString defaultDirectory();
    QString storagePath() const { return m_storagePath; }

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
    AuthData obtainLocked();
    void write(const AuthData &data);

    QString m_storagePath;
    QMutex m_lock;
    std::optional<AuthData> m_cached;
    bool m_didLoad = false;
    std::function<double()> m_now;
};
