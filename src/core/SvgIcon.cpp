#include "core/SvgIcon.h"

#include "core/ChangeRule.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QSet>
#include <QSvgRenderer>
#include <QThreadPool>

#include <memory>

namespace {

// Icons are painted where the scene graph renders (a render thread per window
// under the threaded loop) and on the threads that paint the board's cards:
// the caches below are shared by all of them. Nothing is parsed or painted
// under their lock, so that one thread's new icon does not hold up the
// others.
QMutex &cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

// One parsed icon for the life of the process: cards share them. A renderer
// keeps state while it draws, so it draws for one thread at a time.
struct ParsedIcon
{
    explicit ParsedIcon(const QString &path) : renderer(path) {}
    QMutex drawing;
    QSvgRenderer renderer;
};

// Null until read.
std::shared_ptr<ParsedIcon> &parsedSlot(const QString &path)
{
    static QHash<QString, std::shared_ptr<ParsedIcon>> parsed;
    return parsed[path];
}

std::shared_ptr<ParsedIcon> parsedIcon(const QString &path)
{
    {
        QMutexLocker lock(&cacheMutex());
        if (const std::shared_ptr<ParsedIcon> &known = parsedSlot(path))
            return known;
    }
    auto parsed = std::make_shared<ParsedIcon>(path);
    QMutexLocker lock(&cacheMutex());
    std::shared_ptr<ParsedIcon> &slot = parsedSlot(path);
    if (!slot) // read by another thread meanwhile: that one is kept
        slot = std::move(parsed);
    return slot;
}

// One tinted picture per icon, size in pixels and colour: a board paints the
// same few symbols on every card, and a card scrolled into view paints them
// again.
QImage tintedImage(const QString &path, QSize pixels, const QColor &color)
{
    const QString key = path + u'|' + QString::number(pixels.width()) + u'x' + QString::number(pixels.height())
        + u'|' + QString::number(color.rgba64());
    static QHash<QString, QImage> cache;
    {
        QMutexLocker lock(&cacheMutex());
        if (const auto it = cache.constFind(key); it != cache.constEnd())
            return it.value();
    }
    const std::shared_ptr<ParsedIcon> icon = parsedIcon(path);
    if (!icon->renderer.isValid())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter imagePainter(&image);
        const QSizeF drawn = QSizeF(icon->renderer.defaultSize()).scaled(QSizeF(pixels), Qt::KeepAspectRatio);
        const QRectF target(QPointF((pixels.width() - drawn.width()) / 2, (pixels.height() - drawn.height()) / 2), drawn);
        {
            QMutexLocker drawing(&icon->drawing);
            icon->renderer.render(&imagePainter, target);
        }
        imagePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        imagePainter.fillRect(image.rect(), color);
    }
    QMutexLocker lock(&cacheMutex());
    // Sizes and colours come from a small set; a bound keeps an odd case
    // (a window resized through many scales) from growing it for ever.
    if (cache.size() >= 512)
        cache.clear();
    cache.insert(key, image);
    return image;
}

bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_'))
            return false;
    }
    return !name.startsWith(u'.');
}

} // namespace

SvgIcon::SvgIcon(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setImplicitSize(16, 16);
}

QString SvgIcon::resourcePath(const QString &name)
{
    if (!isPlainName(name))
        return {};
    // Looked up once per name: every card's icons ask on every paint.
    QMutexLocker lock(&cacheMutex());
    static QHash<QString, QString> paths;
    if (const auto it = paths.constFind(name); it != paths.constEnd())
        return it.value();
    const QString path = QStringLiteral(":/qt/qml/Tavolin/resources/icons/%1.svg").arg(name);
    const QString found = QFile::exists(path) ? path : QString();
    paths.insert(name, found);
    return found;
}

void SvgIcon::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    readAhead(resourcePath(name));
    emit nameChanged();
    update();
}

void SvgIcon::setColor(const QColor &color)
{
    if (!assignChanged(this, m_color, color, &SvgIcon::colorChanged))
        return;
    update();
}

void SvgIcon::readAhead(const QString &path)
{
    if (path.isEmpty())
        return;
    {
        QMutexLocker lock(&cacheMutex());
        static QSet<QString> asked;
        if (asked.contains(path))
            return;
        asked.insert(path);
    }
    // Read off this thread (a window's items are made on the main thread),
    // so that the frame that first draws the icon does not parse it while
    // the main thread waits for the frame's synchronisation.
    QThreadPool::globalInstance()->start([path] { parsedIcon(path); });
}

bool SvgIcon::isValid() const
{
    return !resourcePath(m_name).isEmpty();
}

QImage SvgIcon::picture(const QString &name, QSize pixels, const QColor &color)
{
    const QString path = resourcePath(name);
    pixels = pixels.boundedTo(QSize(1024, 1024));
    if (path.isEmpty() || pixels.isEmpty())
        return {};
    return tintedImage(path, pixels, color);
}

QImage SvgIcon::shownPicture(qreal ratio) const
{
    if (width() <= 0 || height() <= 0)
        return {};
    return picture(m_name, (QSizeF(width(), height()) * ratio).toSize(), m_color);
}

QSGNode *SvgIcon::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    QQuickWindow *win = window();
    const qreal ratio = win ? win->effectiveDevicePixelRatio() : 1.0;
    const Shown wanted{m_name, (QSizeF(width(), height()) * ratio).toSize(), m_color};
    if (!node || wanted != m_shown) {
        const QImage image = win ? picture(wanted.name, wanted.pixels, wanted.color) : QImage();
        // In the window's atlas with the other small pictures.
        const QQuickWindow::CreateTextureOptions options =
            QQuickWindow::CreateTextureOptions(QQuickWindow::TextureHasAlphaChannel) | QQuickWindow::TextureCanUseAtlas;
        QSGTexture *texture = image.isNull() ? nullptr : win->createTextureFromImage(image, options);
        if (!texture) {
            delete node;
            m_shown = {};
            return nullptr;
        }
        if (!node) {
            node = win->createImageNode();
            node->setOwnsTexture(true);
            node->setFiltering(QSGTexture::Linear);
        }
        // The node lets go of the texture it had.
        node->setTexture(texture);
        node->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
        m_shown = wanted;
    }
    node->setRect(QRectF(0, 0, width(), height()));
    return node;
}

void SvgIcon::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void SvgIcon::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        update();
}
