#include "richtext/ADFMediaTile.h"

#include "api/JiraAPIClient.h"
#include "core/ChangeRule.h"
#include "core/FileSizeText.h"
#include "richtext/ADFLinks.h"
#include "richtext/RenderLogging.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

namespace {

std::optional<double> numberOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Decodes at most the size the tile can show (twice, for dense screens).
QImage decodeThumbnail(const QByteArray &bytes, QSizeF box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    const QSize limit(qMax(1, qRound(box.width() * 2)), qMax(1, qRound(box.height() * 2)));
    if (natural.isValid() && (natural.width() > limit.width() || natural.height() > limit.height()))
        reader.setScaledSize(natural.scaled(limit, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

ADFMediaTile::ADFMediaTile(QObject *parent) : QObject(parent) {}

ADFMediaTile::~ADFMediaTile() = default;

void ADFMediaTile::classBegin()
{
    m_complete = false;
}

void ADFMediaTile::componentComplete()
{
    m_complete = true;
    resolve();
}

void ADFMediaTile::setMediaId(const QString &id)
{
    if (!assignChanged(this, m_mediaId, id, &ADFMediaTile::inputChanged))
        return;
    resolve();
}

void ADFMediaTile::setNodeWidth(const QVariant &width)
{
    if (!assignChanged(this, m_nodeWidth, width, &ADFMediaTile::inputChanged))
        return;
    emit attachmentChanged();
}

void ADFMediaTile::setNodeHeight(const QVariant &height)
{
    if (!assignChanged(this, m_nodeHeight, height, &ADFMediaTile::inputChanged))
        return;
    emit attachmentChanged();
}

void ADFMediaTile::setContext(ADFMediaContext *context)
{
    if (m_context == context)
        return;
    if (m_context)
        disconnect(m_context, nullptr, this, nullptr);
    m_context = context;
    if (m_context) {
        connect(m_context, &ADFMediaContext::contentChanged, this, &ADFMediaTile::resolve);
        connect(m_context, &ADFMediaContext::compactMediaChanged, this, &ADFMediaTile::attachmentChanged);
    }
    emit inputChanged();
    resolve();
}

ADFMediaTile::Kind ADFMediaTile::kindForMimeType(const std::optional<QString> &mimeType)
{
    if (!mimeType)
        return File;
    if (mimeType->startsWith(QLatin1String("image/")))
        return Image;
    if (mimeType->startsWith(QLatin1String("video/")))
        return Video;
    return File;
}

ADFMediaTile::ImageBox ADFMediaTile::imageBox(std::optional<double> width, std::optional<double> height,
                                              bool compact)
{
    const qreal maxWidth = compact ? 200.0 : 400.0;
    ImageBox box;
    box.width = width ? std::min(maxWidth, *width) : maxWidth;
    box.height = (width && height && *width > 0) ? *height * box.width / *width : 240.0;
    box.maxHeight = 1.5 * box.height;
    return box;
}

ADFMediaTile::ImageBox ADFMediaTile::box() const
{
    return imageBox(numberOf(m_nodeWidth), numberOf(m_nodeHeight), m_context && m_context->compactMedia());
}

QString ADFMediaTile::sizeText() const
{
    return m_attachment ? FileSizeText::of(m_attachment->size) : QString();
}

QSizeF ADFMediaTile::thumbnailSize() const
{
    if (m_thumbnail.isNull())
        return {};
    const ImageBox b = box();
    const QSizeF natural = m_thumbnail.size();
    if (b.width <= 0 || b.maxHeight <= 0)
        return {};
    return natural.scaled(QSizeF(b.width, b.maxHeight), Qt::KeepAspectRatio);
}

void ADFMediaTile::resolve()
{
    if (!m_complete)
        return;
    std::optional<JiraAttachment> found;
    if (m_context)
        found = m_context->resolveAttachment(m_mediaId);
    const bool idChanged = (found ? found->id : QString()) != attachmentId();
    const Kind kind = found ? kindForMimeType(found->mimeType) : None;
    if (found == m_attachment && kind == m_kind)
        return;
    m_attachment = std::move(found);
    m_kind = kind;
    emit attachmentChanged();
    if (idChanged && m_kind == Image) {
        QCoro::Task<void> loading = loadThumbnail();
        Q_UNUSED(loading); // runs on; it keeps its own state through a QPointer
    }
}

QCoro::Task<void> ADFMediaTile::loadThumbnail()
{
    if (!m_thumbnail.isNull() || m_loading || !m_attachment)
        co_return;
    QPointer<ADFMediaTile> self(this);
    const QString address = m_attachment->thumbnail ? *m_attachment->thumbnail
                                                     : m_attachment->content.value_or(QString());
    const QUrl url(address, QUrl::StrictMode);
    JiraAPIClient *client = m_context ? m_context->apiClient() : nullptr;
    if (address.isEmpty() || !url.isValid() || !client) {
        m_failed = true;
        emit thumbnailChanged();
        co_return;
    }

    m_loading = true;
    emit thumbnailChanged();
    QImage image;
    try {
        QCoro::Task<QByteArray> downloading = client->downloadData(url, this);
        const QByteArray bytes = co_await downloading;
        if (!self)
            co_return;
        const ImageBox b = box();
        image = decodeThumbnail(bytes, QSizeF(b.width, b.maxHeight));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        qCDebug(lcRenderer, "Thumbnail download failed: %s", error.what());
    } catch (...) {
        if (!self)
            co_return;
    }
    m_loading = false;
    if (image.isNull())
        m_failed = true;
    else
        m_thumbnail = image;
    emit thumbnailChanged();
}

void ADFMediaTile::activate()
{
    if (!m_attachment || !m_context)
        return;
    if (m_kind == Image && !m_failed)
        m_context->openImage(m_attachment->id);
    else if (m_kind == Video)
        m_context->openVideo(m_attachment->id);
    else
        openInDefaultApp();
}

bool ADFMediaTile::openInDefaultApp()
{
    if (!m_attachment || !m_attachment->content)
        return false;
    return ADFLinks::open(*m_attachment->content).isEmpty();
}
