#pragma once

#include <QtQml/qqmlregistration.h>

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

class QNetworkAccessManager;

// "Check for Updates…" on a platform without an update framework: when an
// update feed is configured, a check the user asks for fetches the feed (an
// https JSON object {"version": "1.2.0", "url": "https://…"}), compares its
// version with the running one and reports the result with the address to
// open. It never downloads or runs anything itself.
//
// canCheckForUpdates is false while no usable feed is configured and while
// a check runs; it is known at construction.
class SoftwareUpdater : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool checking READ isChecking NOTIFY checkingChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY checkFinished)
    Q_PROPERTY(QString resultMessage READ resultMessage NOTIFY checkFinished)
    Q_PROPERTY(QUrl downloadUrl READ downloadUrl NOTIFY checkFinished)

public:
    explicit SoftwareUpdater(QUrl feedUrl, QObject *parent = nullptr);

    bool canCheckForUpdates() const { return m_feedUsable && !m_reply; }
    bool isChecking() const { return m_reply != nullptr; }
    bool updateAvailable() const { return m_updateAvailable; }
    QString resultMessage() const { return m_resultMessage; }
    // Only ever an http(s) address from the feed; empty otherwise.
    QUrl downloadUrl() const { return m_downloadUrl; }

    // The running version; the build's version unless a test sets another.
    void setCurrentVersion(const QVersionNumber &version) { m_currentVersion = version; }

    // The check the user asked for; does nothing while it cannot check.
    Q_INVOKABLE void checkForUpdates();

signals:
    void canCheckForUpdatesChanged();
    void checkingChanged();
    void checkFinished();

private:
    void finish(QNetworkReply *reply);

    QUrl m_feedUrl;
    bool m_feedUsable = false;
    QVersionNumber m_currentVersion;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    bool m_updateAvailable = false;
    QString m_resultMessage;
    QUrl m_downloadUrl;
};
