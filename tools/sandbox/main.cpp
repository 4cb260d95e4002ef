#include "SandboxServer.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SandboxServer server;
    return app.exec();
}
