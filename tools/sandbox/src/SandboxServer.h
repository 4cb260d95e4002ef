#pragma once

// SandboxServer: a local stand-in for Jira Cloud that speaks real HTTP on 127.0.0.1.
//
// One server plays both hosts the client talks to: the OAuth authorization server
// (/authorize, /oauth/token) and the API gateway (/oauth/token/accessible-resources,
// /ex/jira/{cloudId}/rest/api/3/..., /ex/jira/{cloudId}/rest/agile/1.0/...). Each site
// is a small stateful Jira seeded from the JSON files in tools/sandbox/data/; writes
// (transitions, ranks, edits, comments, uploads, creates, deletes, archives) change
// that state, so a later read sees them. Gateway routes need "Authorization: Bearer
// <token>"; an unknown or expired token gets 401.
//
// Attachment bytes come from a second listening port, the media host (see
// SandboxMediaHost): GET attachment/content/{id} and attachment/thumbnail/{id}
// answer 303 with a short-lived ticketed address there, and the media host
// refuses a request that carries an Authorization header. mediaHost()->requestLog()
// shows what a client sent after following the redirect; "?redirect=false"
// makes the gateway answer the bytes itself.
//
// Using it in a test:
//
//     SandboxServer sandbox;
//     QVERIFY(sandbox.start());                        // port 0: the system picks one
//     const QString token = sandbox.issueAccessToken(); // skip the OAuth dance
//     QUrl url = sandbox.baseUrl();                    // http://127.0.0.1:PORT
//     url.setPath("/ex/jira/" + sandbox.cloudId() + "/rest/api/3/myself");
//     // ... send the request with QNetworkAccessManager, assert on the reply ...
//     const auto log = sandbox.requestLog();           // what the client really sent
//
// Big bodies: a request body over 1 MB goes to a file as it arrives, and an
// uploaded file from such a body is kept on disk (site->attachmentBytes(id)
// reads it back). setMaxUploadBytes() refuses bodies over a size with 413;
// setUploadRate() reads bodies slowly, as over a slow link.
//
// Faults: queue replies per route (method plus the percent-decoded path, without the
// query); they are consumed in order before the normal handler (and before the bearer
// check), one per request, and every request is logged either way:
//
//     const QString path = "/ex/jira/" + sandbox.cloudId() + "/rest/api/3/myself";
//     sandbox.scriptReply("GET", path, {429, {{"Retry-After", "2"}}});
//     ScriptedReply drop = ScriptedReply::json(QJsonObject{{"x", "yyyyyyyy"}});
//     drop.dropMidBody = true;                        // full Content-Length, half the body, close
//                                                     // (an empty body announces 1024 bytes)
//     sandbox.scriptReply("GET", path, drop);
//     ScriptedReply hang; hang.neverAnswer = true;    // keeps the connection silent (client times out)
//     ScriptedReply slow; slow.delayMs = 500;         // answers after half a second
//     ScriptedReply gone; gone.closeWithoutAnswer = true; // closes without a byte
// A fault that acts first (sandbox.addFault(*SandboxFault::parse("POST /ex/jira/*/rest/api/3/issue=act-then-drop*1",
// nullptr))) lets the request change the site, then spoils only the answer.
//
// Routes: addRoute() adds behaviour for one test; a route added this way wins over
// the built-in one with the same pattern. Patterns match whole "/"-separated
// segments, and "{name}" matches any one segment (SandboxRequest::param("name")):
//
//     sandbox.addRoute("GET", "/ex/jira/{cloudId}/rest/api/3/issue/{key}/votes",
//                      [](const SandboxRequest &r) {
//                          return ScriptedReply::json(QJsonObject{{"issue", r.param("key")}});
//                      });
//
// Built-in routes: the OAuth ones are registered in SandboxServer::registerBuiltInRoutes;
// the Jira ones are the table in JiraSite::routes() (method, path below
// /ex/jira/{cloudId}/rest/, member handler). A new seeded route is one row there plus a
// handler that reads or changes the site's state; seed data comes from
// tools/sandbox/data/*.json, written by tools/sandbox/seed/generate_seed.py.
//
// The site's state can be inspected directly: sandbox.site(sandbox.cloudId())->issueJson("HBR-5").
// Seed at a glance: projects HBR (Kanban board 1, every status reachable from every other)
// and ORB (Scrum board 2 with sprints, a guarded workflow where some moves have no
// transition); issues HBR-1..45 and ORB-1..34; story points in customfield_10016.
// OAuth client: "sandbox-client" / "sandbox-secret" unless setClientCredentials() says otherwise.

#include "JiraSite.h"
#include "LoopbackListener.h"
#include "RecordedRequest.h"
#include "SandboxAuthServer.h"
#include "SandboxFault.h"
#include "SandboxMediaHost.h"
#include "ScriptedReply.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QQueue>
#include <QTemporaryDir>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>


class SandboxServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<ScriptedReply(const SandboxRequest &)>;

    explicit SandboxServer(QObject *parent = nullptr);
    ~SandboxServer() override;

    // Listens on 127.0.0.1 for the gateway and, on a second port, for the
    // media host; port 0 lets the system choose.
    bool start(quint16 port = 0, quint16 mediaPort = 0);
    quint16 port() const;
    QUrl baseUrl() const;

    // The first site's cloud id, and all of them in the order accessible-resources lists them.
    QString cloudId() const;
    QStringList cloudIds() const;
    JiraSite *site(const QString &cloudId) const;

    SandboxMediaHost *mediaHost() { return &m_media; }

    // A valid bearer token for tests that skip OAuth; a negative lifetime gives an expired one.
    QString issueAccessToken(int expiresInSeconds = 3600);
    // Forgets every access token, refresh token and pending code.
    void revokeAllTokens();
    // Lifetime of the tokens the token endpoint hands out (expires_in), in seconds.
    void setAccessTokenLifetime(int seconds);
    // How long a used refresh token is still taken (0, the default: refused at once).
    void setRefreshReuseLeeway(int seconds);
    // The OAuth client the authorization server accepts.
    void setClientCredentials(const QString &clientId, const QString &clientSecret);
    QString clientId() const;
    QString clientSecret() const;

    void scriptReply(const QByteArray &method, const QString &path, ScriptedReply reply);
    QList<RecordedRequest> requestLog() const;
    void clearRequestLog();

    void addRoute(const QByteArray &method, const QString &pathPattern, Handler handler);

    // Faults set from outside (command line or control route): checked after
    // the scripted replies, before the bearer check. See SandboxFault.
    // The control route, POST/GET/DELETE /sandbox/faults, answers only
    // requests that carry "X-Sandbox-Control: 1" (a web page cannot send it
    // without the sandbox's consent) and never needs a token.
    void addFault(SandboxFault fault);
    // Also answers the requests that a "hold" fault keeps waiting.
    void clearFaults();
    // Answers the requests that a "hold" fault keeps waiting; a request held
    // after this waits for the next call.
    void releaseHeldReplies();
    QList<SandboxFault> faults() const { return m_faults; }

    // Stress text on every site (see JiraSite::applyTextStress); call before
    // the client reads anything.
    void applyTextStress(JiraSite::TextStress stress);

    // Makes the first site's board 1 show at least `issueCount` issues (see
    // JiraSite::fillFirstBoard); call before setStateDir and before the
    // client reads anything. A state saved with another count is set aside.
    // Returns how many issues the board shows.
    int fillFirstBoard(int issueCount);

    // Refuses every request whose body is larger than `bytes` with 413 and a
    // Jira error body, as a site refuses a file over its attachment limit
    // (the answer comes once the request's head is in).
    void setMaxUploadBytes(qint64 bytes);
    // Reads request bodies at most `bytesPerSecond` fast (0: no limit), as
    // over a slow link: an upload then takes its time, and its sender sees
    // it go out bit by bit.
    void setUploadRate(qint64 bytesPerSecond);

    // Keeps the issued tokens in this file across restarts (read now,
    // written after every token-endpoint answer). Without it a restarted
    // sandbox knows none of the tokens it handed out before.
    bool setTokenFile(const QString &path, QString *error);
    // Keeps the tokens and every site's state (edits, transitions, ranks,
    // comments, uploads, creates, deletes) in this folder across restarts:
    // read now, written after every request that changes them. A state saved
    // from another seed is set aside, and the sites start from the seed.
    bool setStateDir(const QString &path, QString *error);

private:
    struct Route
    {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };

    void registerBuiltInRoutes();
    void addRouteTo(std::vector<Route> &table, const QByteArray &method, const QString &pathPattern, Handler handler);
    ScriptedReply dispatch(const RecordedRequest &request);
    // The answer without scripted replies and faults: bearer check, route, saved state.
    ScriptedReply answer(const RecordedRequest &request);
    ScriptedReply route(const RecordedRequest &request);
    static bool match(const Route &route, const QStringList &segments, QHash<QString, QString> *params);
    bool requiresBearer(const QString &path) const;
    ScriptedReply controlFaults(const RecordedRequest &request);
    // POST /sandbox/token (with X-Sandbox-Control: 1): an access token of
    // another user, to change a site behind the app's back over its API.
    ScriptedReply controlToken(const RecordedRequest &request);
    // The token endpoint's real answer (tokens issued, a refresh token
    // rotated), then cut midway.
    ScriptedReply tokenAnswerCut(const RecordedRequest &request);
    void saveTokens() const;
    void saveSites() const;
    // What the saved state was made from: the seed, and a filled board.
    QString stateFingerprint() const;

    LoopbackListener m_listener{[this](const RecordedRequest &request) { return dispatch(request); }};
    SandboxAuthServer m_auth;
    SandboxMediaHost m_media;
    std::vector<std::unique_ptr<JiraSite>> m_sites;
    std::vector<Route> m_testRoutes;
    std::vector<Route> m_builtInRoutes;
    QHash<QString, QQueue<ScriptedReply>> m_scripted; // "METHOD path"
    QList<RecordedRequest> m_log;
    QList<SandboxFault> m_faults;
    // Finished by releaseHeldReplies: the held replies go out.
    std::unique_ptr<QPromise<void>> m_release;
    // Where uploaded files too big for memory are kept: a folder of its own,
    // or the state folder's "attachment-files".
    QTemporaryDir m_files;
    QString m_tokenFile;
    QString m_sitesFile;
    int m_filledBoardIssues = 0;
};
