#pragma once

#include "support/RecordingAnalytics.h"
#include "api/ServerConfiguration.h"
#include "core/AnalyticsClient.h"
#include "auth/CloudSiteManager.h"
#include "auth/OAuthManager.h"
#include "auth/TokenStore.h"
#include "auth/WebAuthSession.h"

#include <QList>
#include <QTest>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <memory>

// A web-auth session the test drives: it records the authorize URL and
// completes only when told to.
class ScriptedWebAuthSession : public WebAuthSession
{
public:
    using WebAuthSession::WebAuthSession;

    void start(const QUrl &authorizeUrl, const QString &callbackScheme) override
    {
        url = authorizeUrl;
        scheme = callbackScheme;
    }
    void cancel() override { emit completed(Outcome::Cancelled, QUrl(), QString()); }

    QString state() const { return QUrlQuery(url).queryItemValue(QStringLiteral("state")); }

    QUrl url;
    QString scheme;
};

// One OAuthManager over a token store in a temporary folder.
struct AuthFixture
{
    explicit AuthFixture(const QUrl &serverUrl = QUrl(QStringLiteral("http://127.0.0.1:9")),
                         const QString &clientId = QStringLiteral("sandbox-client"),
                         const QString &clientSecret = QStringLiteral("sandbox-secret"))
    {
        configuration.authBaseUrl = serverUrl;
        configuration.gatewayBaseUrl = serverUrl;
        configuration.clientId = clientId;
        configuration.clientSecret = clientSecret;
    }

    OAuthManager &make()
    {
        manager = std::make_unique<OAuthManager>(
            configuration, std::make_unique<TokenStore>(folder.path()),
            std::make_unique<CloudSiteManager>(&network, configuration.gatewayBaseUrl), &network, &analytics);
        return *manager;
    }

    // Makes the manager's sessions scripted ones; returns the latest.
    void useScriptedSessions()
    {
        manager->setSessionFactory([this](QObject *parent) {
            lastSession = new ScriptedWebAuthSession(parent);
            return lastSession;
        });
    }

    QString storagePath() const { return folder.filePath(QStringLiteral("auth.dat")); }

    QTemporaryDir folder;
    ServerConfiguration configuration;
    QNetworkAccessManager network;
    RecordingAnalytics analytics;
    std::unique_ptr<OAuthManager> manager;
    ScriptedWebAuthSession *lastSession = nullptr;
};

// Runs a task to its end on this thread's event loop; gives the message of
// what it threw ("" when it succeeded, "<timeout>" when it did not end).
template<class T>
QString runForError(QCoro::Task<T> task, int timeoutMs = 20000)
{
    auto message = std::make_shared<QString>();
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<T> inner, std::shared_ptr<QString> out, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (const UserFacingError &e) {
            *out = e.message();
        } catch (const std::exception &e) {
            *out = QString::fromUtf8(e.what());
        }
        *finished = true;
    }(std::move(task), message, done);
    if (!QTest::qWaitFor([&] { return *done; }, timeoutMs))
        return QStringLiteral("<timeout>");
    return *message;
}
