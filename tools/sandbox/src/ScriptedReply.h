#pragma once

#include <QByteArray>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>

#include <optional>

// One reply of the sandbox: either queued by a test for a route, or produced by a
// route handler. Besides ordinary replies it can model transport faults.
struct ScriptedReply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;           // wait this long before answering
    bool dropMidBody = false;  // announce the full length, send half the body, then close
    bool neverAnswer = false;  // read the request and keep the connection silent
    bool closeWithoutAnswer = false; // read the request and close the connection without a byte
    std::optional<QFuture<void>> heldUntil; // answer once this has finished

    void addHeader(const QByteArray &name, const QByteArray &value) { headers.append(qMakePair(name, value)); }

    static ScriptedReply json(const QJsonObject &object, int status = 200)
    {
        return withJson(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
    }
    static ScriptedReply json(const QJsonArray &array, int status = 200)
    {
        return withJson(QJsonDocument(array).toJson(QJsonDocument::Compact), status);
    }
    static ScriptedReply empty(int status = 204)
    {
        ScriptedReply reply;
        reply.status = status;
        return reply;
    }

private:
    static ScriptedReply withJson(QByteArray bytes, int status)
    {
        ScriptedReply reply;
        reply.status = status;
        reply.addHeader("Content-Type", "application/json;charset=UTF-8");
        reply.body = std::move(bytes);
        return reply;
    }
};
