#include "SandboxServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavolin-sandbox"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local Jira Cloud stand-in for Tavolin."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (default 8787)."),
                                        QStringLiteral("N"), QStringLiteral("8787"));
    const QCommandLineOption mediaPortOption(
        QStringLiteral("media-port"),
        QStringLiteral("TCP port on 127.0.0.1 of the media host that attachment downloads are redirected to "
                       "(default 0: the system picks one)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption clientIdOption(QStringLiteral("client-id"), QStringLiteral("OAuth client id to accept."),
                                            QStringLiteral("ID"));
    const QCommandLineOption clientSecretOption(QStringLiteral("client-secret"),
                                                QStringLiteral("OAuth client secret to accept."), QStringLiteral("SECRET"));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral("Answer matching requests with a fault: 'METHOD PATH[?NAME=VALUE&...]=STATUS|hang|drop-mid-body|retry-after=S|rotate-then-cut"
                       "|act-then-drop|act-then-cut|slow=MS|hold[*TIMES]' "
                       "(\"*\" in PATH matches one segment; query items must be in the request with those values, "
                       "e.g. 'GET /ex/jira/*/rest/agile/1.0/board/1/issue?startAt=50=500' faults one page; "
                       "the act-then faults, slow and hold carry the request out first, then close the connection without "
                       "an answer, cut the answer's body off halfway, answer MS milliseconds late, or answer once "
                       "the faults are cleared; "
                       "without *TIMES every request). Repeatable. At run time: "
                       "curl -H 'X-Sandbox-Control: 1' --data 'FAULT' http://127.0.0.1:PORT/sandbox/faults "
                       "(DELETE to clear, GET to list). "
                       "To change a site behind the app's back as another user would (add a comment, delete an "
                       "issue), take a token with curl -H 'X-Sandbox-Control: 1' -X POST "
                       "http://127.0.0.1:PORT/sandbox/token and send the site's API requests with it. "
                       "'POST /oauth/token=rotate-then-cut' issues tokens, then cuts the reply midway."),
        QStringLiteral("FAULT"));
    const QCommandLineOption keepTokensOption(
        QStringLiteral("keep-tokens"),
        QStringLiteral("Keep the issued tokens in FILE across restarts (by default a restart forgets them, "
                       "so a signed-in app sees its session expire)."),
        QStringLiteral("FILE"));
    const QCommandLineOption stateDirOption(
        QStringLiteral("state-dir"),
        QStringLiteral("Keep the issued tokens and the sites' state (edits, transitions, comments, uploads, new issues) "
                       "in DIR across restarts, so a signed-in app stays signed in and sees its changes. Remove DIR "
                       "to start again from the seed."),
        QStringLiteral("DIR"));
    const QCommandLineOption hostileNamesOption(
        QStringLiteral("hostile-names"),
        QStringLiteral("Append markup to every name and summary the site serves (project, board, version, status, "
                       "priority, issue type, user, field and option names): ")
            + JiraSite::hostileMarkup());
    const QCommandLineOption longTextOption(
        QStringLiteral("long-text"),
        QStringLiteral("Serve every name with at least 48 characters (an unbroken tail) and every summary and "
                       "\"Customer reference\" value with 10,000 characters."));
    const QCommandLineOption unreadableDocumentsOption(
        QStringLiteral("unreadable-documents"),
        QStringLiteral("Serve rich text a strict reader refuses: HBR-2's description nested 500 levels deep, and "
                       "HBR-3's description and first comment each with one malformed node (a heading whose level "
                       "is text)."));
    const QCommandLineOption hostileLinksOption(
        QStringLiteral("hostile-links"),
        QStringLiteral("Give HBR-8's description links that must not open as they are: a mail link that asks to "
                       "attach a file, a web address disguised by a user part, and javascript:, file: and data: links."));
    const QCommandLineOption bigTablesOption(
        QStringLiteral("big-tables"),
        QStringLiteral("Give HBR-9 a long design document as its description: 200 paragraphs and 5 tables of 41 rows "
                       "x 10 columns."));
    const QCommandLineOption localPicturesOption(
        QStringLiteral("local-pictures"),
        QStringLiteral("Serve every picture address (avatars, the site's, projects', issue types' and priorities' "
                       "icons) as a file: address of a copy on this machine."));
    const QCommandLineOption tokenLifetimeOption(
        QStringLiteral("token-lifetime"),
        QStringLiteral("Issue access tokens that expire after S seconds (default 3600), to watch a signed-in app "
                       "refresh its session."),
        QStringLiteral("S"));
    const QCommandLineOption boardIssuesOption(
        QStringLiteral("board-issues"),
        QStringLiteral("Make board 1 (project HBR) show N issues: copies of its seeded issues with their fields, "
                       "descriptions and comments, each with a key of its own (HBR-46 onwards)."),
        QStringLiteral("N"));
    const QCommandLineOption maxUploadOption(
        QStringLiteral("max-upload-bytes"),
        QStringLiteral("Refuse every request body larger than N bytes with 413 and a Jira error body, as a site refuses "
                       "a file over its attachment limit (default: 4 GiB). Bodies over 1 MB go to a temporary file as "
                       "they arrive, and files uploaded in them are kept on disk (in the state folder's "
                       "attachment-files with --state-dir)."),
        QStringLiteral("N"));
    const QCommandLineOption uploadRateOption(
        QStringLiteral("upload-rate"),
        QStringLiteral("Read request bodies at most N bytes a second, as over a slow link, so an upload takes its "
                       "time (default: as fast as they come)."),
        QStringLiteral("N"));
    parser.addOptions({boardIssuesOption, portOption, mediaPortOption, clientIdOption, clientSecretOption, faultOption,
                       keepTokensOption, stateDirOption, hostileNamesOption, longTextOption, unreadableDocumentsOption,
                       hostileLinksOption, bigTablesOption, localPicturesOption, tokenLifetimeOption, maxUploadOption, uploadRateOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    QTextStream err(stderr);
    if (!ok || port > 65535) {
        err << "Invalid port: " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    const uint mediaPort = parser.value(mediaPortOption).toUInt(&ok);
    if (!ok || mediaPort > 65535 || (mediaPort != 0 && mediaPort == port)) {
        err << "Invalid media port: " << parser.value(mediaPortOption) << Qt::endl;
        return 2;
    }

    int tokenLifetime = 3600;
    if (parser.isSet(tokenLifetimeOption)) {
        tokenLifetime = parser.value(tokenLifetimeOption).toInt(&ok);
        if (!ok || tokenLifetime <= 0) {
            err << "Invalid token lifetime: " << parser.value(tokenLifetimeOption) << Qt::endl;
            return 2;
        }
    }

    SandboxServer server;
    server.setAccessTokenLifetime(tokenLifetime);
    if (parser.isSet(maxUploadOption)) {
        const qlonglong bytes = parser.value(maxUploadOption).toLongLong(&ok);
        if (!ok || bytes < 0) {
            err << "Invalid upload limit: " << parser.value(maxUploadOption) << Qt::endl;
            return 2;
        }
        server.setMaxUploadBytes(bytes);
    }
    if (parser.isSet(uploadRateOption)) {
        const qlonglong rate = parser.value(uploadRateOption).toLongLong(&ok);
        if (!ok || rate <= 0) {
            err << "Invalid upload rate: " << parser.value(uploadRateOption) << Qt::endl;
            return 2;
        }
        server.setUploadRate(rate);
    }
    if (parser.isSet(clientIdOption) || parser.isSet(clientSecretOption))
        server.setClientCredentials(parser.isSet(clientIdOption) ? parser.value(clientIdOption) : server.clientId(),
                                    parser.isSet(clientSecretOption) ? parser.value(clientSecretOption)
                                                                     : server.clientSecret());
    for (const QString &text : parser.values(faultOption)) {
        QString error;
        const std::optional<SandboxFault> fault = SandboxFault::parse(text, &error);
        if (!fault) {
            err << error << Qt::endl;
            return 2;
        }
        server.addFault(*fault);
    }
    if (parser.isSet(hostileNamesOption))
        server.applyTextStress(JiraSite::TextStress::HostileMarkup);
    if (parser.isSet(longTextOption))
        server.applyTextStress(JiraSite::TextStress::LongText);
    if (parser.isSet(unreadableDocumentsOption))
        server.applyTextStress(JiraSite::TextStress::UnreadableDocuments);
    if (parser.isSet(hostileLinksOption))
        server.applyTextStress(JiraSite::TextStress::HostileLinks);
    if (parser.isSet(localPicturesOption))
        server.applyTextStress(JiraSite::TextStress::LocalPictures);
    if (parser.isSet(bigTablesOption))
        server.applyTextStress(JiraSite::TextStress::BigTables);
    if (parser.isSet(boardIssuesOption)) {
        const int issues = parser.value(boardIssuesOption).toInt(&ok);
        if (!ok || issues < 1 || issues > 100000) {
            err << "Invalid number of board issues: " << parser.value(boardIssuesOption) << Qt::endl;
            return 2;
        }
        server.fillFirstBoard(issues);
    }
    if (parser.isSet(keepTokensOption)) {
        QString error;
        if (!server.setTokenFile(parser.value(keepTokensOption), &error)) {
            err << "Cannot read the token file " << parser.value(keepTokensOption) << ": " << error << Qt::endl;
            return 2;
        }
    }
    if (parser.isSet(stateDirOption)) {
        QString error;
        if (!server.setStateDir(parser.value(stateDirOption), &error)) {
            err << "Cannot use the state folder " << parser.value(stateDirOption) << ": " << error
                << " (remove it to start again from the seed)" << Qt::endl;
            return 2;
        }
    }
    if (!server.start(static_cast<quint16>(port), static_cast<quint16>(mediaPort))) {
        err << "Cannot listen on 127.0.0.1:" << port << " (media host: " << mediaPort
            << "): the port is taken (is another sandbox running?)" << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    out << server.baseUrl().toString() << Qt::endl;
    out << "cloud id: " << server.cloudId() << Qt::endl;
    for (const SandboxFault &fault : server.faults())
        out << "fault: " << fault.describe() << Qt::endl;
    out << "media host: " << server.mediaHost()->baseUrl().toString() << Qt::endl;
    return app.exec();
}
