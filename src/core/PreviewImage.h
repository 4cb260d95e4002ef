#pragma once

#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>

// A picture held in memory (a file not uploaded yet), drawn to fill the item
// while keeping its aspect ratio; what overflows is cut off. Nothing goes
// through an address or the network.
class PreviewImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // A QImage; anything else (null, undefined) is no picture.
    Q_PROPERTY(QVariant image READ imageValue WRITE setImage NOTIFY imageChanged)
    // False while there is no picture (nothing is drawn).
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)

public:
    explicit PreviewImage(QQuickItem *parent = nullptr);

    const QImage &image() const { return m_image; }
    QVariant imageValue() const { return m_image; }
    void setImage(const QVariant &image);
    bool hasImage() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

signals:
    void imageChanged();

private:
    QImage m_image;
};
