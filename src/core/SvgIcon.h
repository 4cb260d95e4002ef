#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

// A bundled symbol drawn from src/resources/icons/<name>.svg, tinted with one
// colour. Symbols are never taken from font glyphs, whose coverage differs
// from machine to machine.
class SvgIcon : public QQuickPaintedItem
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

    void paint(QPainter *painter) override;

    // The resource path of a bundled icon, or "" when there is none.
    static QString resourcePath(const QString &name);
    // A bundled icon drawn at this many pixels in one colour, from a cache
    // shared by every item that draws symbols; null when there is no such icon.
    static QImage picture(const QString &name, QSize pixels, const QColor &color);

signals:
    void nameChanged();
    void colorChanged();

private:
    QString m_name;
    QColor m_color = Qt::black;
};
