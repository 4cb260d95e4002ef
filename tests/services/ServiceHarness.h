#pragma once

#include "support/TaskRunner.h"

// A sandbox site on 127.0.0.1 and one API client signed in to it, for the
// service tests. Retry pauses are recorded instead of slept.

#include "SandboxServer.h"
#include "support/FakeTokenProvider.h"
#include "api/JiraAPIClient.h"
#include "api/ServerConfiguration.h"
#include "model/UserFacingError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <exception>
#include <optional>
#include <stdexcept>

#include <chrono>
#include <memory>

class ServiceHarness
{
public:
    SandboxServer sandbox;
    FakeTokenProvider tokens;
    std::unique_ptr<JiraAPIClient> client;
    QList<std::chrono::milliseconds> pauses;

    bool start()
    {
        if (!sandbox.start())
            return false;
        ServerConfiguration configuration;
        configuration.gatewayBaseUrl = sandbox.baseUrl();
        configuration.authBaseUrl = sandbox.baseUrl();
        client = std::make_unique<JiraAPIClient>(configuration);
        tokens.token = sandbox.issueAccessToken();
        client->configure(sandbox.cloudId(), &tokens);
        client->setPauseFunction([this](std::chrono::milliseconds pause) -> QCoro::Task<void> {
            pauses.append(pause);
            co_return;
        });
        return true;
    }

    // "/ex/jira/<cloud id>/rest/" + rest, e.g. rest = "api/3/project".
    QString path(const QString &rest) const
    {
        return QStringLiteral("/ex/jira/") + sandbox.cloudId() + QStringLiteral("/rest/") + rest;
    }

    void script(const QByteArray &method, const QString &rest, ScriptedReply reply)
    {
        sandbox.scriptReply(method, path(rest), std::move(reply));
    }

    // The requests that reached one route (method and path below /rest/).
    QList<RecordedRequest> requests(const QByteArray &method, const QString &rest) const
    {
        QList<RecordedRequest> out;
        const QString full = path(rest);
        for (const RecordedRequest &r : sandbox.requestLog()) {
            if (r.method == method && r.path == full)
                out.append(r);
        }
        return out;
    }

    // Every request below /rest/ whose path starts with the given prefix.
    QList<RecordedRequest> requestsUnder(const QString &restPrefix) const
    {
        QList<RecordedRequest> out;
        const QString full = path(restPrefix);
        for (const RecordedRequest &r : sandbox.requestLog()) {
            if (r.path.startsWith(full))
                out.append(r);
        }
        return out;
    }

    static ScriptedReply json(const QByteArray &text, int status = 200)
    {
        ScriptedReply reply;
        reply.status = status;
        reply.addHeader("Content-Type", "application/json");
        reply.body = text;
        return reply;
    }

    // A small issue as the REST API sends it.
    static QJsonObject issue(int number, const QString &statusId = QStringLiteral("10000"),
                             const QString &project = QStringLiteral("K"))
    {
        QJsonObject fields{{"summary", QStringLiteral("Issue %1").arg(number)}};
        if (!statusId.isEmpty()) {
            fields.insert("status", QJsonObject{{"id", statusId},
                                                {"name", QStringLiteral("Status ") + statusId},
                                                {"statusCategory", QJsonObject{{"id", 2}, {"key", "new"},
                                                                               {"name", "To Do"}}}});
        }
        return QJsonObject{{"id", QString::number(10000 + number)},
                           {"key", project + u'-' + QString::number(number)},
                           {"fields", fields}};
    }

    static QJsonArray issues(int first, int count, const QString &project = QStringLiteral("K"))
    {
        QJsonArray out;
        for (int i = first; i < first + count; ++i)
            out.append(issue(i, QStringLiteral("10000"), project));
        return out;
    }

    static ScriptedReply jsonReply(const QJsonObject &object, int status = 200)
    {
        return ScriptedReply::json(object, status);
    }

    static QJsonValue bodyJson(const RecordedRequest &request)
    {
        const QJsonDocument doc = QJsonDocument::fromJson(request.body);
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
};

