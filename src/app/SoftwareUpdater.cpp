#include "app/SoftwareUpdater.h"

#include "app/AppConfiguration.h"
#include "core/AppIdentity.h"
#include "app/AppLogging.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr qint64 maxFeedSize = 64 * 1024;

} // namespace

SoftwareUpdater::SoftwareUpdater(QUrl feedUrl, QObject *parent)
    : QObject(parent),
      m_feedUrl(std::move(feedUrl)),
      m_feedUsable(AppConfiguration::isAllowedServiceUrl(m_feedUrl)),
      m_currentVersion(QVersionNumber::fromString(QStringLiteral(TAVOLIN_VERSION)))
{
    if (!m_feedUrl.isEmpty() && !m_feedUsable)
        qCWarning(lcAppState, "Update checks off: the update feed must be an https address");
}

void SoftwareUpdater::checkForUpdates()
{
    if (!canCheckForUpdates())
        return;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(m_feedUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArrayLiteral("Tavolin/") + QByteArrayLiteral(TAVOLIN_VERSION));
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > maxFeedSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    emit checkingChanged();
    emit canCheckForUpdatesChanged();
}

void SoftwareUpdater::finish(QNetworkReply *reply)
{
    reply->deleteLater();
    const QString appName = QString::fromLatin1(AppIdentity::displayName);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray body = reply->read(maxFeedSize + 1);

    m_updateAvailable = false;
    m_downloadUrl = QUrl();
    m_resultMessage = tr("Could not check for updates. Please try again later.");

    const QJsonObject feed = QJsonDocument::fromJson(body).object();
    const QJsonValue versionValue = feed.value(QStringLiteral("version"));
    const QVersionNumber latest = versionValue.isString()
                                      ? QVersionNumber::fromString(versionValue.toString())
                                      : QVersionNumber();
    if (status.toInt() != 200 || body.size() > maxFeedSize || latest.isNull()) {
        qCWarning(lcAppState, "Update check failed (status %d)", status.toInt());
    } else if (QVersionNumber::compare(latest, m_currentVersion) > 0) {
        m_updateAvailable = true;
        const QUrl url(feed.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            && !url.host().isEmpty())
            m_downloadUrl = url;
        m_resultMessage = tr("%1 %2 is available. You have version %3.")
                              .arg(appName, latest.toString(), m_currentVersion.toString());
    } else {
        m_resultMessage = tr("%1 %2 is the newest version.").arg(appName, m_currentVersion.toString());
    }

    m_reply = nullptr;
    emit checkingChanged();
    emit canCheckForUpdatesChanged();
    emit checkFinished();
}
