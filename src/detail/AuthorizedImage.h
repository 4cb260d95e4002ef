#pragma once

#include <QtQml/qqmlregistration.h>

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>

class JiraAPIClient;
Q_MOC_INCLUDE("api/JiraAPIClient.h")

// An image that needs the user's token: downloaded through the API client
// (which sends it to the gateway only), decoded, and drawn at its own size
// (shrunk to fit where it is larger) or cropped to fill. Each new source downloads again.
class AuthorizedImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(JiraAPIClient *apiClient READ apiClient WRITE setApiClient NOTIFY apiClientChanged)
    Q_PROPERTY(bool fill READ fill WRITE setFill NOTIFY fillChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum class Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)
    using Downloader = std::function<QCoro::Task<QByteArray>(QUrl)>;

    explicit AuthorizedImage(QQuickItem *parent = nullptr);

    const QString &source() const { return m_source; }
    void setSource(const QString &source);
    JiraAPIClient *apiClient() const;
    void setApiClient(JiraAPIClient *client);
    bool fill() const { return m_fill; }
    void setFill(bool fill);
    Status status() const { return m_status; }
    const QImage &image() const { return m_image; }

    void paint(QPainter *painter) override;

    // Tests replace the network with this.
    static void setDownloaderForTesting(Downloader downloader);

signals:
    void sourceChanged();
    void apiClientChanged();
    void fillChanged();
    void statusChanged();

private:
    void reload();
    void setStatus(Status status);
    QCoro::Task<void> fetch(QUrl url, quint64 generation);

    QString m_source;
    QPointer<JiraAPIClient> m_apiClient;
    bool m_fill = false;
    Status m_status = Status::Null;
    QImage m_image;
    quint64 m_generation = 0;
};
