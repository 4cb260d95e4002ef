/*
 * Runs the sandbox's gateway: it passes requests to the authorization server or a Jira site, and
 * spoils answers where told to. dispatch() logs a request, then tries scripted replies, control
 * routes and faults, in that order. What is left goes to answer(), which checks the bearer token
 * and saves state, and on to route(), which picks the handler. Test set-up and control routes
 * change the same queues and fault list that dispatch() reads. When both are used,
 * fillFirstBoard() must come before setStateDir(), because the saved state is checked against the
 * filled count.
 */
#include "SandboxServer.h"

#include "HttpConnection.h"

#include <algorithm>
#include <utility>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QJsonObject>

namespace {

struct SiteSeed
{
    const char *cloudId;
    const char *name;
};

// Two sites, so that a sign-in has to offer a choice. Both hold the same seed.
constexpr SiteSeed kSites[] = {
    {"8d2e7c1a-4b5f-4e9a-9c31-5a7d0f6b2e10", "tavolin-sandbox"},
    {"f3a91b6c-2d84-47e5-b0c9-7e1f5d3a8c42", "tavolin-sandbox-labs"},
};

// The method's case is evened out, but the path must match as text: a scripted reply knows no "*"
// and no query.
QString scriptKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
}

// Dropping empty parts makes "/a//b/" and "/a/b" the same path, for patterns and requests alike.
QStringList splitPath(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

ScriptedReply jiraError(int status, const QString &message)
{
    return ScriptedReply::json(QJsonObject{{QStringLiteral("errorMessages"), QJsonArray{message}},
                                           {QStringLiteral("errors"), QJsonObject{}}},
                               status);
}

// Names the seed a saved state grew from: a state from another seed may
// point at users, statuses or projects that no longer exist.
QString seedFingerprint()
{
    // Worked out once per process. Both files go into one hash, so a change to either gives a
    // different fingerprint.
    static const QString fingerprint = [] {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const char *name : {":/sandbox/data/site.json", ":/sandbox/data/issues.json"}) {
            QFile file(QString::fromLatin1(name));
            if (file.open(QIODevice::ReadOnly))
                hash.addData(file.readAll());
        }
        return QString::fromLatin1(hash.result().toHex());
    }();
    return fingerprint;
}

} // namespace

SandboxServer::SandboxServer(QObject *parent) : QObject(parent)
{
    // A promise has to exist before the first request, since dispatch() takes a future from it for
    // each held reply.
    m_release = std::make_unique<QPromise<void>>();
    m_release->start();
    for (const SiteSeed &seed : kSites) {
        const QString id = QString::fromLatin1(seed.cloudId);
        // The addresses are passed as functions because the port may not be known until start(),
        // long after the sites are built.
        m_sites.push_back(std::make_unique<JiraSite>(id, QString::fromLatin1(seed.name),
                                                     [this, id] { return baseUrl().toString() + QStringLiteral("/ex/jira/") + id; },
                                                     [this] { return baseUrl().toString(); }));
        m_sites.back()->setMediaPublisher(
            [this, id](const SandboxMediaFile &file) { return m_media.publish(file, QStringLiteral("jira-") + id); });
        // This is the folder for uploads until setStateDir() gives the sites another one.
        if (m_files.isValid())
            m_sites.back()->setFileStore(m_files.path());
    }
    registerBuiltInRoutes();
}

SandboxServer::~SandboxServer() = default;

void SandboxServer::applyTextStress(JiraSite::TextStress stress)
{
    for (const auto &site : m_sites)
        site->applyTextStress(stress);
}

// The count is remembered for stateFingerprint(), so that a saved state is taken back only by a
// run that filled the board with the same number.
int SandboxServer::fillFirstBoard(int issueCount)
{
    m_filledBoardIssues = issueCount;
    return m_sites.front()->fillFirstBoard(issueCount);
}

QString SandboxServer::stateFingerprint() const
{
    // With 500 filled issues this is the seed's hash followed by ";board-issues=500"; without a
    // filled board it is the hash alone.
    return m_filledBoardIssues > 0 ? seedFingerprint() + QStringLiteral(";board-issues=%1").arg(m_filledBoardIssues)
                                   : seedFingerprint();
}

void SandboxServer::setMaxUploadBytes(qint64 bytes)
{
    // The rules are read, changed and set as a whole, so the size limit and the upload rate do not
    // overwrite each other.
    RequestBodyRules rules = m_listener.bodyRules();
    rules.maxBytes = bytes;
    m_listener.setBodyRules(rules);
}

void SandboxServer::setUploadRate(qint64 bytesPerSecond)
{
    RequestBodyRules rules = m_listener.bodyRules();
    // A negative rate is taken as 0.
    rules.bytesPerSecond = std::max<qint64>(0, bytesPerSecond);
    m_listener.setBodyRules(rules);
}

bool SandboxServer::start(quint16 port, quint16 mediaPort)
{
    // The media host comes first; if its port can't be had, the gateway does not start listening
    // at all.
    return m_media.start(mediaPort) && m_listener.listen(port);
}

quint16 SandboxServer::port() const
{
    return m_listener.port();
}

QUrl SandboxServer::baseUrl() const
{
    return m_listener.baseUrl();
}

QString SandboxServer::cloudId() const
{
    return m_sites.front()->cloudId();
}

QStringList SandboxServer::cloudIds() const
{
    QStringList ids;
    for (const auto &site : m_sites)
        ids.append(site->cloudId());
    return ids;
}

// The site stays owned by m_sites. An unknown id gives nullptr, which callers must check.
JiraSite *SandboxServer::site(const QString &cloudId) const
{
    for (const auto &site : m_sites) {
        if (site->cloudId() == cloudId)
            return site.get();
    }
    return nullptr;
}

QString SandboxServer::issueAccessToken(int expiresInSeconds)
{
    return m_auth.issueAccessToken(expiresInSeconds);
}

void SandboxServer::revokeAllTokens()
{
    m_auth.revokeAllTokens();
}

void SandboxServer::setRefreshReuseLeeway(int seconds)
{
    m_auth.refreshReuseLeewaySeconds = seconds;
}

void SandboxServer::setAccessTokenLifetime(int seconds)
{
    m_auth.accessTokenLifetimeSeconds = seconds;
}

void SandboxServer::setClientCredentials(const QString &clientId, const QString &clientSecret)
{
    m_auth.clientId = clientId;
    m_auth.clientSecret = clientSecret;
}

QString SandboxServer::clientId() const
{
    return m_auth.clientId;
}

QString SandboxServer::clientSecret() const
{
    return m_auth.clientSecret;
}

// Replies for the same method and path wait in a queue and are given out one per request, oldest
// first. Once the queue is empty, requests are answered as usual again.
void SandboxServer::scriptReply(const QByteArray &method, const QString &path, ScriptedReply reply)
{
    m_scripted[scriptKey(method, path)].enqueue(std::move(reply));
}

QList<RecordedRequest> SandboxServer::requestLog() const
{
    return m_log;
}

void SandboxServer::clearRequestLog()
{
    m_log.clear();
}

// A test route replaces a built-in one with the same path and method, but not the checks before
// it: under /ex/ the request still needs a valid token.
void SandboxServer::addRoute(const QByteArray &method, const QString &pathPattern, Handler handler)
{
    addRouteTo(m_testRoutes, method, pathPattern, std::move(handler));
}

void SandboxServer::addRouteTo(std::vector<Route> &table, const QByteArray &method, const QString &pathPattern,
                               Handler handler)
{
    table.push_back(Route{method.toUpper(), splitPath(pathPattern), std::move(handler)});
}

void SandboxServer::registerBuiltInRoutes()
{
    addRouteTo(m_builtInRoutes, "GET", QStringLiteral("/authorize"),
               [this](const SandboxRequest &request) { return m_auth.authorize(request); });
    addRouteTo(m_builtInRoutes, "POST", QStringLiteral("/oauth/token"),
               [this](const SandboxRequest &request) { return m_auth.token(request); });
    addRouteTo(m_builtInRoutes, "GET", QStringLiteral("/oauth/token/accessible-resources"), [this](const SandboxRequest &) {
        // The list is built for each request, since the sites' addresses depend on the port in
        // use.
        QList<SandboxAuthServer::Site> sites;
        for (const auto &site : m_sites)
            sites.append({site->cloudId(), site->siteUrl(), site->name(), site->avatarUrl()});
        return m_auth.accessibleResources(sites);
    });

    for (const JiraSite::RouteSpec &spec : JiraSite::routes()) {
        // The handler outlives this loop, so it keeps its own copy of the call instead of a
        // reference to `spec`.
        const auto call = spec.call;
        addRouteTo(m_builtInRoutes, spec.method, QStringLiteral("/ex/jira/{cloudId}/rest/") + spec.pattern,
                   [this, call](const SandboxRequest &request) {
                       // All sites share one set of routes, and the path's cloud id picks the
                       // site. answer() has checked the token by now, so an unknown site is a 404
                       // only for a caller with a valid token; others get 401.
                       JiraSite *target = site(request.param(QStringLiteral("cloudId")));
                       if (!target)
                           return ScriptedReply::json(QJsonObject{{QStringLiteral("code"), 404},
                                                                  {QStringLiteral("message"), QStringLiteral("Site not found")}},
                                                      404);
                       return call(*target, request);
                   });
    }
    // Public files (avatars and icons) and the stand-in for an issue's browse page need no token.
    addRouteTo(m_builtInRoutes, "GET", QStringLiteral("/public/{file}"), [](const SandboxRequest &request) {
        QByteArray mimeType;
        const QByteArray bytes = JiraSite::publicFile(request.param(QStringLiteral("file")), &mimeType);
        // No bytes means no such file.
        if (bytes.isEmpty())
            return jiraError(404, QStringLiteral("No such file"));
        ScriptedReply reply;
        reply.addHeader("Content-Type", mimeType);
        reply.addHeader("Cache-Control", "max-age=3600");
        reply.body = bytes;
        return reply;
    });
    addRouteTo(m_builtInRoutes, "GET", QStringLiteral("/site/{name}/browse/{key}"), [this](const SandboxRequest &request) {
        for (const auto &candidate : m_sites) {
            if (candidate->name() == request.param(QStringLiteral("name")))
                return candidate->browsePage(request.param(QStringLiteral("key")));
        }
        return jiraError(404, QStringLiteral("No such site"));
    });
}

void SandboxServer::addFault(SandboxFault fault)
{
    m_faults.append(std::move(fault));
}

// Held replies are let go as well; otherwise clients would go on waiting for a fault that is no
// longer in the list.
void SandboxServer::clearFaults()
{
    m_faults.clear();
    releaseHeldReplies();
}

void SandboxServer::releaseHeldReplies()
{
    // The new promise is in place before the old one finishes, so a request held from now on waits
    // for the next release. Finishing the old one frees every reply held since the last release,
    // because they all share it.
    std::unique_ptr<QPromise<void>> released = std::exchange(m_release, std::make_unique<QPromise<void>>());
    m_release->start();
    released->finish();
}

// Gives out a token without the sign-in steps, together with the first site's id, so a test can
// act on that site directly.
ScriptedReply SandboxServer::controlToken(const RecordedRequest &request)
{
    if (request.header("x-sandbox-control") != "1")
        return jiraError(403, QStringLiteral("The control route needs the header X-Sandbox-Control: 1"));
    if (request.method != "POST")
        return jiraError(405, QStringLiteral("Method not allowed"));
    // Another user of the sites: whatever it changes, the app learns only
    // by reading the site again.
    return ScriptedReply::json(QJsonObject{{QStringLiteral("access_token"), issueAccessToken()},
                                           {QStringLiteral("cloud_id"), cloudId()}});
}

ScriptedReply SandboxServer::controlFaults(const RecordedRequest &request)
{
    if (request.header("x-sandbox-control") != "1")
        return jiraError(403, QStringLiteral("The control route needs the header X-Sandbox-Control: 1"));
    // GET, DELETE and a successful POST all end with this list, so the caller sees the faults as
    // they stand afterwards, with the counts still left.
    auto list = [this] {
        QJsonArray faults;
        for (const SandboxFault &fault : m_faults)
            faults.append(fault.describe());
        return ScriptedReply::json(QJsonObject{{QStringLiteral("faults"), faults}});
    };
    if (request.method == "GET")
        return list();
    if (request.method == "DELETE") {
        clearFaults();
        return list();
    }
    if (request.method != "POST")
        return jiraError(405, QStringLiteral("Method not allowed"));
    // All lines are parsed before one is added: a single bad line gives 400 and leaves the fault
    // list as it was. Good lines are added to the faults already set, not put in their place.
    QList<SandboxFault> parsed;
    for (const QString &line : QString::fromUtf8(request.body).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.trimmed().isEmpty())
            continue;
        QString error;
        const std::optional<SandboxFault> fault = SandboxFault::parse(line, &error);
        if (!fault)
            return jiraError(400, error);
        parsed.append(*fault);
    }
    for (const SandboxFault &fault : parsed)
        addFault(fault);
    return list();
}

bool SandboxServer::setTokenFile(const QString &path, QString *error)
{
    // A path set here is also the switch that makes answer() and tokenAnswerCut() save tokens. It
    // is kept even when the file does not exist yet, as on a first run, so the first save creates
    // it.
    m_tokenFile = path;
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("not a token file");
        return false;
    }
    m_auth.restoreTokens(document.object());
    return true;
}

bool SandboxServer::setStateDir(const QString &path, QString *error)
{
    if (!QDir().mkpath(path)) {
        if (error)
            *error = QStringLiteral("the folder can't be created");
        return false;
    }
    // The folder will hold tokens, so only its owner gets access.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDir dir(path);
    const QString files = dir.filePath(QStringLiteral("attachment-files"));
    if (!QDir().mkpath(files)) {
        if (error)
            *error = QStringLiteral("the folder for uploaded files can't be created");
        return false;
    }
    // All sites put their uploads in this one folder.
    for (const auto &site : m_sites)
        site->setFileStore(files);
    if (!setTokenFile(dir.filePath(QStringLiteral("tokens.json")), error))
        return false;
    // From here on answer() saves the sites after each write. The path is set before the checks
    // below, so a first run without a file saves too.
    m_sitesFile = dir.filePath(QStringLiteral("sites.json"));
    QFile file(m_sitesFile);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("%1 is not a sandbox state file").arg(m_sitesFile);
        return false;
    }
    const QJsonObject saved = document.object();
    // Another seed is not an error: the sites stay as they were built and the next write replaces
    // the old file. Tokens were restored above and are kept either way.
    if (saved.value(QStringLiteral("seed")).toString() != stateFingerprint()) {
        qWarning("The sandbox state in %s was saved from another seed: the sites start from the seed.",
                 qPrintable(m_sitesFile));
        return true;
    }
    const QJsonObject sites = saved.value(QStringLiteral("sites")).toObject();
    for (const auto &site : m_sites) {
        // A site missing from the file keeps its seed; only a state that is there and does not fit
        // is an error.
        if (sites.contains(site->cloudId()) && !site->restoreState(sites.value(site->cloudId()).toObject())) {
            if (error)
                *error = QStringLiteral("the saved state of site %1 does not fit the seed").arg(site->name());
            return false;
        }
    }
    return true;
}

void SandboxServer::saveSites() const
{
    QJsonObject sites;
    for (const auto &site : m_sites)
        sites.insert(site->cloudId(), site->saveState());
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a save that breaks
    // off leaves the previous state readable.
    QSaveFile file(m_sitesFile);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Could not save the sandbox state to %s: %s", qPrintable(m_sitesFile), qPrintable(file.errorString()));
        return;
    }
    // Set before the content is written, so the data is at no time in a file with wider
    // permissions.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("seed"), stateFingerprint()}, {QStringLiteral("sites"), sites}})
                   .toJson(QJsonDocument::Compact));
    if (!file.commit())
        qWarning("Could not save the sandbox state to %s: %s", qPrintable(m_sitesFile), qPrintable(file.errorString()));
}

// Like saveSites(), this replaces the file as a whole at commit(); if it can't be written, the
// previous one stays.
void SandboxServer::saveTokens() const
{
    QSaveFile file(m_tokenFile);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QJsonDocument(m_auth.savedTokens()).toJson(QJsonDocument::Compact));
    file.commit();
}

// Goes straight to route(), past answer(), and therefore has to save the tokens itself. The
// rotation must be on record even though the client gets only part of the reply: that is the
// situation this fault is meant to produce.
ScriptedReply SandboxServer::tokenAnswerCut(const RecordedRequest &request)
{
    ScriptedReply reply = route(request);
    if (!m_tokenFile.isEmpty())
        saveTokens();
    reply.dropMidBody = true;
    return reply;
}

// Sign-in, the token endpoint, public files and browse pages are outside this rule.
bool SandboxServer::requiresBearer(const QString &path) const
{
    return path.startsWith(QLatin1String("/ex/")) || path == QLatin1String("/oauth/token/accessible-resources");
}

ScriptedReply SandboxServer::dispatch(const RecordedRequest &request)
{
    // The log keeps what was sent, not a big body's file.
    RecordedRequest logged = request;
    // Only the log's copy lets go of the file; the handlers still get the request with its body.
    logged.bodyFile.reset();
    m_log.append(logged);

    // A scripted reply ends the matter here: no token is checked, no handler runs and no fault's
    // count goes down.
    const auto scripted = m_scripted.find(scriptKey(request.method, request.path));
    if (scripted != m_scripted.end() && !scripted->isEmpty()) {
        ScriptedReply reply = scripted->dequeue();
        if (scripted->isEmpty())
            m_scripted.erase(scripted);
        return reply;
    }

    if (request.path == QLatin1String("/sandbox/faults"))
        return controlFaults(request);
    if (request.path == QLatin1String("/sandbox/token"))
        return controlToken(request);
    // One fault at most applies to a request: the first match in the order they were added.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!it->matches(request.method, request.path, request.query))
            continue;
        // A copy, because erasing the entry below would leave `it` pointing at nothing.
        const SandboxFault fault = *it;
        // With *2 the count goes to 1, then to 0, and the second request removes the fault. A
        // count of -1 is never touched, so that fault stays until it is cleared.
        if (it->remaining > 0 && --it->remaining == 0)
            m_faults.erase(it);
        // This has to come before the actsFirst() test, which is false for rotate-then-cut and
        // would send it on to reply() as if it were a status.
        if (fault.rotatesThenCuts())
            return tokenAnswerCut(request);
        // The request goes no further: nothing is changed, and not even its token is looked at.
        if (!fault.actsFirst())
            return fault.reply();
        // The request takes effect as usual; only its answer goes wrong.
        ScriptedReply acted = fault.afterActing(answer(request));
        // The work is already done at this point; only the answer waits, until
        // releaseHeldReplies() finishes the promise.
        if (fault.holds())
            acted.heldUntil = m_release->future();
        return acted;
    }
    return answer(request);
}

ScriptedReply SandboxServer::answer(const RecordedRequest &request)
{
    // Saved after each call, before the answer goes out, because a refresh uses up one token and
    // issues another: after a restart the client's new tokens must be known.
    if (!m_tokenFile.isEmpty() && request.path == QLatin1String("/oauth/token")) {
        const ScriptedReply reply = route(request);
        saveTokens();
        return reply;
    }

    // Checked before routing, so without a valid token an unknown path under /ex/ gives 401 and
    // not 404.
    if (requiresBearer(request.path) && !m_auth.isAccessTokenValid(request.header("authorization"))) {
        ScriptedReply reply = ScriptedReply::json(
            QJsonObject{{QStringLiteral("code"), 401}, {QStringLiteral("message"), QStringLiteral("Unauthorized")}}, 401);
        reply.addHeader("WWW-Authenticate", "Bearer realm=\"sandbox\", error=\"invalid_token\"");
        return reply;
    }
    // Every write to a site goes through a method other than GET.
    const bool writes = request.method != "GET" && request.method != "HEAD"
                        && request.path.startsWith(QLatin1String("/ex/jira/"));
    // Each site is told, not just the one addressed, and before the handler runs, so a write that
    // is then refused counts as well.
    if (writes) {
        for (const auto &site : m_sites)
            site->noteWrite();
    }
    // The save follows the handler so that it includes the change, and comes before the answer is
    // returned.
    if (!m_sitesFile.isEmpty() && writes) {
        const ScriptedReply reply = route(request);
        saveSites();
        return reply;
    }
    return route(request);
}

// Compares segment by segment; "/site/{name}/browse/{key}" on "/site/lab/browse/AB-1" gives name
// "lab" and key "AB-1". `params` is filled only when the whole path fits.
bool SandboxServer::match(const Route &route, const QStringList &segments, QHash<QString, QString> *params)
{
    if (route.segments.size() != segments.size())
        return false;
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &pattern = route.segments.at(i);
        // The size test leaves "{}" as plain text, since it would name no parameter.
        if (pattern.size() > 2 && pattern.startsWith(QLatin1Char('{')) && pattern.endsWith(QLatin1Char('}')))
            found.insert(pattern.mid(1, pattern.size() - 2), segments.at(i));
        else if (pattern != segments.at(i))
            return false;
    }
    *params = std::move(found);
    return true;
}

ScriptedReply SandboxServer::route(const RecordedRequest &request)
{
    const QStringList segments = splitPath(request.path);
    bool pathKnown = false;
    auto tryRoute = [&](const Route &candidate, ScriptedReply *reply) {
        QHash<QString, QString> params;
        if (!match(candidate, segments, &params))
            return false;
        // The search goes on after a wrong method, since a later route may have the same path with
        // the right one. The path is remembered to tell 405 from 404.
        if (candidate.method != request.method) {
            pathKnown = true;
            return false;
        }
        SandboxRequest sandboxRequest;
        // Fills the part inherited from RecordedRequest; the path's parameters are added
        // separately.
        static_cast<RecordedRequest &>(sandboxRequest) = request;
        sandboxRequest.params = std::move(params);
        *reply = candidate.handler(sandboxRequest);
        return true;
    };
    ScriptedReply reply;
    // Later test routes win over earlier ones, so a test can override its own setup;
    // built-in routes are tried in the order they were registered.
    for (auto it = m_testRoutes.rbegin(); it != m_testRoutes.rend(); ++it) {
        if (tryRoute(*it, &reply))
            return reply;
    }
    for (const Route &candidate : m_builtInRoutes) {
        if (tryRoute(candidate, &reply))
            return reply;
    }
    // Reached only when no handler ran: 405 if some route has this path under another method, 404
    // if none has.
    if (pathKnown)
        return jiraError(405, QStringLiteral("Method not allowed"));
    return jiraError(404, QStringLiteral("No route for ") + QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
}
