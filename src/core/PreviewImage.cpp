#include "core/PreviewImage.h"

#include "core/ChangeRule.h"

#include <QPainter>

PreviewImage::PreviewImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PreviewImage::setImage(const QVariant &value)
{
    const QImage image = value.metaType() == QMetaType::fromType<QImage>() ? value.value<QImage>() : QImage();
    if (assignChanged(this, m_image, image, &PreviewImage::imageChanged))
        update();
}

void PreviewImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    // The part of the picture with the item's aspect ratio, centred.
    const QSizeF box(width(), height());
    const QSizeF picture = m_image.size();
    const QSizeF shown = box.scaled(picture, Qt::KeepAspectRatio);
    const QRectF source(QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2),
                        shown);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(QPointF(0, 0), box), m_image, source);
}
