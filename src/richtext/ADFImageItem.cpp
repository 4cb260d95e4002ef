#include "richtext/ADFImageItem.h"

#include <QPainter>

ADFImageItem::ADFImageItem(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void ADFImageItem::setImage(const QImage &image)
{
    if (m_image.cacheKey() == image.cacheKey())
        return;
    m_image = image;
    emit imageChanged();
    update();
}

void ADFImageItem::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(boundingRect(), m_image);
}
