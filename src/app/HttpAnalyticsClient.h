#pragma once

#include "core/AnalyticsClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

class PreferencesStore;
class QNetworkAccessManager;

// The app's own usage-analytics client. Events wait in memory and leave in
// batches: one JSON POST to the configured ingestion endpoint
//
//   {"api_key": <project key>, "sent_at": <UTC ISO time>,
//    "batch": [{"event": <name>, "distinct_id": <anonymous id>,
//               "timestamp": <UTC ISO time>, "properties": {...}}, ...]}
//
// when the queue holds `flushAt` events, and every `flushIntervalMs`.
// The anonymous id is a random UUID made for this installation; no user
// or account data is ever added. Nothing is sent, and events are dropped,
// while opted out or while no project key or usable (https) endpoint is
// configured. Opting out drops the queue and aborts a running upload.
// A failed upload is dropped, not retried. The project key never appears
// in a log message.
class HttpAnalyticsClient : public QObject, public AnalyticsClient
{
    Q_OBJECT

public:
    struct Configuration
    {
        QString projectKey;
        QUrl ingestionEndpoint;
        QString anonymousId;
        bool optOut = false;
        bool captureApplicationLifecycleEvents = true;
        bool captureScreenViews = false; // the app sends no screen views
        int flushAt = 20;
        int flushIntervalMs = 30000;
        int maxQueueSize = 1000;
    };

    // Sends one batch body to the endpoint; the default POSTs it over the
    // client's network access manager. Tests may replace it.
    using Sender = std::function<void(const QUrl &endpoint, const QByteArray &body)>;

    explicit HttpAnalyticsClient(Configuration configuration, QObject *parent = nullptr);
    ~HttpAnalyticsClient() override;

    // The usage-data consent, preference "analytics.enabled": a stored
    // Boolean, anything else (or nothing) counts as consent.
    static constexpr char consentKey[] = "analytics.enabled";
    static bool isAnalyticsEnabled(const PreferencesStore &store);
    // The installation's anonymous id, preference "analytics.anonymousId",
    // created on first use.
    static QString anonymousId(PreferencesStore &store);

    void capture(AnalyticsEvent event, const QVariantMap &properties = {}) override;
    void setOptOut(bool optedOut) override;

    bool isOptedOut() const { return m_configuration.optOut; }
    // False while no key or usable endpoint is configured.
    bool isEnabled() const { return m_enabled; }
    int queuedEventCount() const { return int(m_queue.size()); }

    void setSender(Sender sender) { m_sender = std::move(sender); }
    // Sends what is queued now.
    void flush();

signals:
    // A batch upload finished (successfully or not); for tests and logs.
    void batchFinished(bool ok);

private:
    void enqueue(const QString &eventName, const QVariantMap &properties);
    void post(const QUrl &endpoint, const QByteArray &body);

    Configuration m_configuration;
    bool m_enabled = false;
    QJsonArray m_queue;
    QTimer m_flushTimer;
    Sender m_sender;
    QNetworkAccessManager *m_network = nullptr;
    QList<QPointer<QNetworkReply>> m_running;
};
