/*
 * Sends one HTTP request and turns its reply into a plain value that tests can compare after the
 * reply object is gone. SandboxTestClient::send builds the request, runs the event loop until the
 * reply has finished, and copies error, status, body and headers into a SandboxResult, which
 * parses the body when asked. The network manager is borrowed and must outlive the calls.
 */
#pragma once

// Synchronous HTTP helper for the sandbox's own tests: sends one request with a real
// QNetworkAccessManager and waits for the reply.

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QUrl>

#include <memory>

struct SandboxResult
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0; // 0: no HTTP status arrived
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // lower-case names

    // A body that isn't a JSON object gives an empty one, so check the status before reading
    // anything into a missing member.
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
};

class SandboxTestClient
{
public:
    explicit SandboxTestClient(QNetworkAccessManager *network) : m_network(network) {}

    SandboxResult send(const QByteArray &verb, const QUrl &target, const QByteArray &token = {},
                       const QByteArray &body = {}, int timeoutMs = 0,
                       const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        QNetworkRequest request(target);
        // Redirects come back as they are, so a test can check the status and the location header
        // itself.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token);
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        // When this time runs out Qt aborts the transfer; the reply still finishes, with an error,
        // and with status 0 if no head had come.
        if (timeoutMs > 0)
            request.setTransferTimeout(timeoutMs);
        std::unique_ptr<QNetworkReply> reply(m_network->sendCustomRequest(request, verb, body));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // The spy misses signals emitted before it was made, so a reply that has already finished
        // must be caught by isFinished(), or the wait would run for its full 20 seconds.
        if (!reply->isFinished() && !finished.wait(20000))
            qFatal("request did not finish");
        SandboxResult result;
        result.error = reply->error();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        result.status = status.isValid() ? status.toInt() : 0;
        result.body = reply->isOpen() ? reply->readAll() : QByteArray();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            result.headers.insert(name.toLower(), value);
        return result;
    }

private:
    QNetworkAccessManager *m_network;
};
