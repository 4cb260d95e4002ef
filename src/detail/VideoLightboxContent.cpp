#include "detail/VideoLightboxContent.h"

#include "detail/DetailLogging.h"
#include "detail/PrivateTempFolder.h"

#include <QFile>

VideoLightboxContent::VideoLightboxContent(JiraAttachment attachment, Downloader downloader,
                                           const PrivateTempFolder *folder, QObject *parent)
    : QObject(parent), m_attachment(std::move(attachment)), m_downloader(std::move(downloader)), m_folder(folder)
{
}

VideoLightboxContent::~VideoLightboxContent()
{
    close();
}

QUrl VideoLightboxContent::fileUrl() const
{
    return m_filePath.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_filePath);
}

void VideoLightboxContent::finish(bool failed)
{
    m_isLoading = false;
    m_loadFailed = failed;
    emit stateChanged();
}

QCoro::Task<void> VideoLightboxContent::load()
{
    const QUrl url(m_attachment.content.value_or(QString()));
    if (!url.isValid() || url.isRelative() || !m_downloader) {
        finish(true);
        co_return;
    }
    QPointer<VideoLightboxContent> self(this);
    QByteArray data;
    bool failed = false;
    try {
        auto task = m_downloader(url);
        data = co_await task;
    } catch (...) {
        failed = true;
    }
    // A lightbox closed during the download writes nothing.
    if (!self || m_closed)
        co_return;
    if (failed) {
        finish(true);
        co_return;
    }
    const std::optional<QString> path = m_folder ? m_folder->writeVideo(m_attachment.filename, data) : std::nullopt;
    if (!path) {
        qCWarning(lcDetailUi, "Could not write the video copy of attachment %s", qUtf8Printable(m_attachment.id));
        finish(true);
        co_return;
    }
    m_filePath = *path;
    finish(false);
}

void VideoLightboxContent::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (!m_filePath.isEmpty())
        QFile::remove(m_filePath);
}
