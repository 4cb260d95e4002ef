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
    const QCommandLineOption clientIdOption(QStringLiteral("client-id"), QStringLiteral("OAuth client id to accept."),
                                            QStringLiteral("ID"));
    const QCommandLineOption clientSecretOption(QStringLiteral("client-secret"),
                                                QStringLiteral("OAuth client secret to accept."), QStringLiteral("SECRET"));
    parser.addOptions({portOption, clientIdOption, clientSecretOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    QTextStream err(stderr);
    if (!ok || port > 65535) {
        err << "Invalid port: " << parser.value(portOption) << Qt::endl;
        return 2;
    }

    SandboxServer server;
    if (parser.isSet(clientIdOption) || parser.isSet(clientSecretOption))
        server.setClientCredentials(parser.isSet(clientIdOption) ? parser.value(clientIdOption) : server.clientId(),
                                    parser.isSet(clientSecretOption) ? parser.value(clientSecretOption)
                                                                     : server.clientSecret());
    if (!server.start(static_cast<quint16>(port))) {
        err << "Cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    out << server.baseUrl().toString() << Qt::endl;
    out << "cloud id: " << server.cloudId() << Qt::endl;
    return app.exec();
}
