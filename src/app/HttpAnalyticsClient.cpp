#include "app/HttpAnalyticsClient.h"

#include "app/AppConfiguration.h"
#include "app/AppLogging.h"
#include "app/PreferencesStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

namespace {

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

HttpAnalyticsClient::HttpAnalyticsClient(Configuration configuration, QObject *parent)
    : QObject(parent), m_configuration(std::move(configuration))
{
    m_enabled = !m_configuration.projectKey.isEmpty()
                && AppConfiguration::isAllowedServiceUrl(m_configuration.ingestionEndpoint);
    if (!m_enabled && (!m_configuration.projectKey.isEmpty() || !m_configuration.ingestionEndpoint.isEmpty()))
        qCWarning(lcAppState, "Usage analytics off: the ingestion endpoint must be an https address and a project key must be set");
    if (m_configuration.anonymousId.isEmpty())
        m_configuration.anonymousId = QUuid::createUuid().toString(QUuid::WithoutBraces);

    m_flushTimer.setInterval(std::max(1000, m_configuration.flushIntervalMs));
    connect(&m_flushTimer, &QTimer::timeout, this, &HttpAnalyticsClient::flush);
    m_sender = [this](const QUrl &endpoint, const QByteArray &body) { post(endpoint, body); };

    if (m_configuration.captureApplicationLifecycleEvents)
        enqueue(QStringLiteral("application_opened"), {});
}

HttpAnalyticsClient::~HttpAnalyticsClient()
{
    const QList<QPointer<QNetworkReply>> running = std::exchange(m_running, {});
    for (const QPointer<QNetworkReply> &reply : running) {
        if (reply) {
            reply->disconnect(this);
            reply->abort();
        }
    }
}

bool HttpAnalyticsClient::isAnalyticsEnabled(const PreferencesStore &store)
{
    return store.boolValue(QString::fromLatin1(consentKey)).value_or(true);
}

QString HttpAnalyticsClient::anonymousId(PreferencesStore &store)
{
    const QString key = QStringLiteral("analytics.anonymousId");
    const std::optional<QString> stored = store.stringValue(key);
    if (stored && !QUuid::fromString(*stored).isNull())
        return *stored;
    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces);
    store.setValue(key, created);
    return created;
}

void HttpAnalyticsClient::capture(AnalyticsEvent event, const QVariantMap &properties)
{
    enqueue(analyticsEventName(event), properties);
}

void HttpAnalyticsClient::enqueue(const QString &eventName, const QVariantMap &properties)
{
    if (!m_enabled || m_configuration.optOut)
        return;
    QJsonObject entry;
    entry.insert(QStringLiteral("event"), eventName);
    entry.insert(QStringLiteral("distinct_id"), m_configuration.anonymousId);
    entry.insert(QStringLiteral("timestamp"), nowText());
    entry.insert(QStringLiteral("properties"), QJsonObject::fromVariantMap(properties));
    if (m_queue.size() >= std::max(1, m_configuration.maxQueueSize))
        m_queue.removeFirst();
    m_queue.append(entry);
    if (m_queue.size() >= std::max(1, m_configuration.flushAt))
        flush();
    else if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void HttpAnalyticsClient::setOptOut(bool optedOut)
{
    m_configuration.optOut = optedOut;
    if (!optedOut)
        return;
    m_queue = QJsonArray();
    m_flushTimer.stop();
    const QList<QPointer<QNetworkReply>> running = std::exchange(m_running, {});
    for (const QPointer<QNetworkReply> &reply : running) {
        if (reply)
            reply->abort();
    }
}

void HttpAnalyticsClient::flush()
{
    m_flushTimer.stop();
    if (m_queue.isEmpty() || !m_enabled || m_configuration.optOut)
        return;
    QJsonObject body;
    body.insert(QStringLiteral("api_key"), m_configuration.projectKey);
    body.insert(QStringLiteral("sent_at"), nowText());
    body.insert(QStringLiteral("batch"), std::exchange(m_queue, QJsonArray()));
    m_sender(m_configuration.ingestionEndpoint, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void HttpAnalyticsClient::post(const QUrl &endpoint, const QByteArray &body)
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArrayLiteral("Tavolin/") + QByteArrayLiteral(TAVOLIN_VERSION));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network->post(request, body);
    m_running.append(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        m_running.removeAll(reply);
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool ok = status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
        if (!ok && reply->error() != QNetworkReply::OperationCanceledError)
            qCDebug(lcAppState, "Usage analytics batch not accepted (status %d)", status.toInt());
        emit batchFinished(ok);
    });
}
