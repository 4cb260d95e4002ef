#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QSize>
#include <QString>

// A bundled symbol drawn from src/resources/icons/<name>.svg, tinted with one
// colour. Symbols are never taken from font glyphs, whose coverage differs
// from machine to machine. The tinted picture comes from a cache shared by
// every icon, and is drawn from the window's texture atlas: a window full of
// icons makes no texture of its own for each, and draws them together.
class SvgIcon : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // False when no bundled icon has that name (nothing is drawn).
    Q_PROPERTY(bool valid READ isValid NOTIFY nameChanged)

public:
    explicit SvgIcon(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool isValid() const;

    // What this icon shows, drawn at its size times `ratio` (the window's
    // device pixel ratio); null when it shows nothing.
    QImage shownPicture(qreal ratio) const;

    // The resource path of a bundled icon, or "" when there is none.
    static QString resourcePath(const QString &name);
    // A bundled icon drawn at this many pixels in one colour, from a cache
    // shared by every item that draws symbols; null when there is no such icon.
    static QImage picture(const QString &name, QSize pixels, const QColor &color);

signals:
    void nameChanged();
    void colorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // Has the icon at `path` parsed on a worker thread, once.
    static void readAhead(const QString &path);

    QString m_name;
    QColor m_color = Qt::black;
    // What the node's texture was made from (read and written while the
    // scene graph synchronises, the main thread waiting).
    struct Shown
    {
        QString name;
        QSize pixels;
        QColor color;
        bool operator==(const Shown &) const = default;
    };
    Shown m_shown;
};
