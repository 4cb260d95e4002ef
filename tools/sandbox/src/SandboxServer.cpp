#include "SandboxServer.h"

SandboxServer::SandboxServer(QObject *parent) : QObject(parent) {}
