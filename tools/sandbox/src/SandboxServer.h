#pragma once

#include <QObject>

// Placeholder until the sandbox lands.
class SandboxServer : public QObject
{
    Q_OBJECT
public:
    explicit SandboxServer(QObject *parent = nullptr);
};
