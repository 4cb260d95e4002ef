#pragma once

#include <QJsonValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the editor page sees of the host over the web channel: one call,
// postMessage(message). It holds nothing else the page could reach.
class TipTapMessageHandler : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor's coordinator")
public:
    explicit TipTapMessageHandler(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    std::function<void(const QJsonValue &)> onMessage;

    Q_INVOKABLE void postMessage(const QJsonValue &body)
    {
        if (onMessage)
            onMessage(body);
    }
};
