/*
 * Fetches network pictures by address and keeps one decoded image per size and fit. request() is
 * content with a picture already in m_pictures, else decodes the bytes kept in m_sources, else
 * starts a download that ends in finish(), which decodes the sizes gathered meanwhile and emits
 * loaded(). A failure puts the address on hold for retryMs before a new request may fetch it.
 * m_sources has no lock, so request() and finish() must stay on the object's thread, while
 * picture() takes the mutex and may run on another.
 */
#include "board/CardPictureCache.h"

#include "board/BoardLogging.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// A failed picture is asked for again by cards built this long after.
constexpr int retryMs = 60 * 1000;
// Pictures come in a few sizes of a few dozen addresses; a bound keeps an
// odd case (many people's avatars at many scales) from growing for ever.
constexpr int maxPictures = 4096;
constexpr int maxSources = 1024;

} // namespace

CardPictureCache *CardPictureCache::instance()
{
    static CardPictureCache *cache = new CardPictureCache();
    return cache;
}

QString CardPictureCache::keyOf(const QString &url, QSize pixels, bool crop)
{
    // A size of 24 by 24 gives "24x24c|" plus the address when cropped and "24x24f|" when fitted,
    // so both can be held at once.
    return QString::number(pixels.width()) + u'x' + QString::number(pixels.height()) + (crop ? u'c' : u'f') + u'|' + url;
}

void CardPictureCache::request(const QString &url, QSize pixels, bool crop, QNetworkAccessManager *manager)
{
    if (url.isEmpty() || pixels.isEmpty())
        return;
    {
        // The lock ends with this block because decode() takes the same non-recursive mutex
        // further down.
        QMutexLocker lock(&m_mutex);
        if (m_pictures.contains(keyOf(url, pixels, crop)))
            return;
    }
    auto it = m_sources.find(url);
    if (it != m_sources.end()) {
        switch (it->state) {
        case Source::State::Ready:
            // Decoded before request() returns and without loaded(), so the caller can read
            // picture() straight away.
            if (!decode(url, it->bytes, pixels, crop)) {
                it->state = Source::State::Failed;
                it->retryAfter = QDeadlineTimer(retryMs);
            }
            return;
        case Source::State::Loading:
            if (!it->wanted.contains(std::pair(pixels, crop)))
                it->wanted.append({pixels, crop});
            return;
        case Source::State::Failed:
            if (!it->retryAfter.hasExpired())
                return;
            // The wait is over: the insert below replaces the failed entry with a fresh one that
            // is loading.
            break;
        }
    }
    if (!manager)
        return;
    if (m_sources.size() >= maxSources)
        m_sources.clear(); // pending replies find their entry gone and are dropped
    Source source;
    source.wanted.append({pixels, crop});
    m_sources.insert(url, source);
    QNetworkReply *reply = manager->get(QNetworkRequest(QUrl(url)));
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        const bool ok = reply->error() == QNetworkReply::NoError;
        if (!ok)
            qCDebug(lcBoard, "Card picture not loaded: %s", qUtf8Printable(reply->errorString()));
        finish(url, ok ? reply->readAll() : QByteArray(), ok);
    });
    // A reply that goes with its access manager (a closed window's engine)
    // never finishes: the address may be asked for again.
    connect(reply, &QObject::destroyed, this, [this, url] {
        const auto found = m_sources.constFind(url);
        // After a normal finish the entry is Ready or Failed and stays; only one still loading is
        // removed.
        if (found != m_sources.constEnd() && found->state == Source::State::Loading)
            m_sources.erase(found);
    });
}

void CardPictureCache::finish(const QString &url, const QByteArray &bytes, bool ok)
{
    auto it = m_sources.find(url);
    if (it == m_sources.end() || it->state != Source::State::Loading)
        return;
    const auto wanted = std::exchange(it->wanted, {});
    if (!ok || bytes.isEmpty()) {
        it->state = Source::State::Failed;
        it->retryAfter = QDeadlineTimer(retryMs);
        return;
    }
    it->state = Source::State::Ready;
    it->bytes = bytes;
    bool decoded = false;
    // decode() stands before || so that a first success does not skip the remaining sizes; one
    // success is enough to keep the source Ready.
    for (const auto &[pixels, crop] : wanted)
        decoded = decode(url, bytes, pixels, crop) || decoded;
    if (!decoded) {
        it->state = Source::State::Failed;
        it->retryAfter = QDeadlineTimer(retryMs);
        return;
    }
    emit loaded(url);
}

bool CardPictureCache::decode(const QString &url, const QByteArray &bytes, QSize pixels, bool crop)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    const Qt::AspectRatioMode mode = crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    // Drawings (SVG) are drawn at the size asked for; photos only shrink.
    const bool drawing = reader.format() == "svg" || reader.format() == "svgz";
    // A 200x100 photo asked for at 50x50 is read as 100x50 to cover or 50x25 to fit; a 20x20 one
    // keeps its size.
    if (natural.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)
        && (drawing || natural.width() > pixels.width() || natural.height() > pixels.height()))
        reader.setScaledSize(natural.scaled(pixels, mode));
    QImage image = reader.read();
    if (image.isNull()) {
        qCDebug(lcBoard, "Card picture not decoded: %s", qUtf8Printable(reader.errorString()));
        return false;
    }
    // For readers that could not scale: the 100x50 above is not taller than 50 and passes
    // unchanged.
    if (image.width() > pixels.width() && image.height() > pixels.height())
        image = image.scaled(pixels, mode, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Locked only now, so that painting threads do not wait for the decoding.
    QMutexLocker lock(&m_mutex);
    if (m_pictures.size() >= maxPictures)
        m_pictures.clear();
    m_pictures.insert(keyOf(url, pixels, crop), image);
    return true;
}

QImage CardPictureCache::picture(const QString &url, QSize pixels, bool crop) const
{
    QMutexLocker lock(&m_mutex);
    return m_pictures.value(keyOf(url, pixels, crop));
}
