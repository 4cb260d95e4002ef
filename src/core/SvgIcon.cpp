#include "core/SvgIcon.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QSvgRenderer>

#include <memory>

namespace {

// One parsed renderer per icon for the life of the process: cards share them.
QSvgRenderer *rendererFor(const QString &path)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, std::make_shared<QSvgRenderer>(path));
    return it->get();
}

// Icons are painted where the scene graph renders (a render thread per window
// under the threaded loop): the caches below are shared by all of them.
QMutex &cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

// One tinted picture per icon, size in pixels and colour: a board paints the
// same few symbols on every card, and a card scrolled into view paints them
// again.
QImage tintedImage(const QString &path, QSize pixels, const QColor &color)
{
    const QString key = path + u'|' + QString::number(pixels.width()) + u'x' + QString::number(pixels.height())
        + u'|' + QString::number(color.rgba64());
    QMutexLocker lock(&cacheMutex());
    static QHash<QString, QImage> cache;
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return it.value();
    QSvgRenderer *renderer = rendererFor(path);
    if (!renderer->isValid())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter imagePainter(&image);
        const QSizeF drawn = QSizeF(renderer->defaultSize()).scaled(QSizeF(pixels), Qt::KeepAspectRatio);
        const QRectF target(QPointF((pixels.width() - drawn.width()) / 2, (pixels.height() - drawn.height()) / 2), drawn);
        renderer->render(&imagePainter, target);
        imagePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        imagePainter.fillRect(image.rect(), color);
    }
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
    emit nameChanged();
    update();
}

void SvgIcon::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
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
