#include "detail/AuthorizedImage.h"

#include "api/JiraAPIClient.h"
#include "core/ChangeRule.h"
#include "services/ServiceSupport.h"

#include <QPainter>

namespace {

AuthorizedImage::Downloader &testDownloader()
{
    static AuthorizedImage::Downloader downloader;
    return downloader;
}

} // namespace

AuthorizedImage::AuthorizedImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void AuthorizedImage::setDownloaderForTesting(Downloader downloader)
{
    testDownloader() = std::move(downloader);
}

void AuthorizedImage::setSource(const QString &source)
{
    if (!assignChanged(this, m_source, source, &AuthorizedImage::sourceChanged))
        return;
    reload();
}

JiraAPIClient *AuthorizedImage::apiClient() const
{
    return m_apiClient.data();
}

void AuthorizedImage::setApiClient(JiraAPIClient *client)
{
    if (!assignChanged(this, m_apiClient, client, &AuthorizedImage::apiClientChanged))
        return;
    reload();
}

void AuthorizedImage::setFill(bool fill)
{
    if (!assignChanged(this, m_fill, fill, &AuthorizedImage::fillChanged))
        return;
    update();
}

void AuthorizedImage::setStatus(Status status)
{
    assignChanged(this, m_status, status, &AuthorizedImage::statusChanged);
}

void AuthorizedImage::reload()
{
    const quint64 generation = ++m_generation;
    m_image = QImage();
    update();
    const QUrl url(m_source);
    if (m_source.isEmpty() || !url.isValid() || url.isRelative()) {
        setStatus(m_source.isEmpty() ? Status::Null : Status::Error);
        return;
    }
    if (!testDownloader() && !m_apiClient) {
        setStatus(Status::Loading);
        return;
    }
    setStatus(Status::Loading);
    fetch(url, generation);
}

QCoro::Task<void> AuthorizedImage::fetch(QUrl url, quint64 generation)
{
    QPointer<AuthorizedImage> self(this);
    QByteArray data;
    bool failed = false;
    try {
        if (testDownloader()) {
            auto task = testDownloader()(url);
            data = co_await task;
        } else {
            QPointer<JiraAPIClient> client = m_apiClient;
            if (!client)
                throw ServiceSupport::cancelled();
            auto task = client->downloadData(url);
            data = co_await task;
        }
    } catch (...) {
        failed = true;
    }
    if (!self || generation != self->m_generation)
        co_return;
    QImage image;
    if (!failed)
        image = QImage::fromData(data);
    if (image.isNull()) {
        setStatus(Status::Error);
        co_return;
    }
    m_image = image;
    update();
    setStatus(Status::Ready);
}

void AuthorizedImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QSizeF area = size();
    QSizeF scaled = m_image.size();
    // Fitted, a picture keeps its own size and is only shrunk to fit.
    if (m_fill || scaled.width() > area.width() || scaled.height() > area.height())
        scaled.scale(area, m_fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target((area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2,
                        scaled.width(), scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipRect(QRectF(QPointF(0, 0), area));
    painter->drawImage(target, m_image);
}
