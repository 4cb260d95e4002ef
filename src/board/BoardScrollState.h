#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>

// The board's horizontal scroll position and widths, mirrored from the
// board's list (offset = contentX − contentStart, contentWidth with the
// paddings, viewportWidth = width), and
// the arithmetic of the board's own drawn scroll bar: when it shows, the
// thumb's width and position, paging by a click on the track and dragging
// the thumb. Scrolling writes the list's contentX; the list's own change
// brings the new offset back.
class BoardScrollState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(double contentWidth READ contentWidth WRITE setContentWidth NOTIFY contentWidthChanged)
    Q_PROPERTY(double viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY viewportWidthChanged)
    // The list whose contentX scrolling writes; none: scrolling does nothing.
    Q_PROPERTY(QObject *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    // The list's contentX at offset 0: a list with a left margin starts
    // showing that margin at contentX = originX − leftMargin.
    Q_PROPERTY(double contentStart READ contentStart WRITE setContentStart NOTIFY contentStartChanged)
    Q_PROPERTY(bool barVisible READ barVisible NOTIFY geometryChanged)

public:
    using QObject::QObject;

    double offset() const { return m_offset; }
    void setOffset(double value);
    double contentWidth() const { return m_contentWidth; }
    void setContentWidth(double value);
    double viewportWidth() const { return m_viewportWidth; }
    void setViewportWidth(double value);
    QObject *flickable() const { return m_flickable; }
    void setFlickable(QObject *flickable);
    double contentStart() const { return m_contentStart; }
    void setContentStart(double value);

    double maxOffset() const { return maxOffset(m_contentWidth, m_viewportWidth); }
    bool barVisible() const { return barVisible(m_contentWidth, m_viewportWidth); }

    // The arithmetic, W being the track's width.
    static double maxOffset(double contentWidth, double viewportWidth);
    static bool barVisible(double contentWidth, double viewportWidth);
    static double thumbWidth(double trackWidth, double viewportWidth, double contentWidth);
    static double travel(double trackWidth, double thumbWidth);
    static double thumbX(double offset, double travel, double contentWidth, double viewportWidth);
    static double clamp(double x, double contentWidth, double viewportWidth);
    // Where a click at x on the track scrolls to (not yet clamped).
    static double pageTarget(double clickX, double thumbX, double offset, double viewportWidth);
    // Where a thumb drag by `translation` from `startOffset` scrolls to (not yet clamped).
    static double dragTarget(double startOffset, double translation, double travel, double contentWidth,
                             double viewportWidth);

    // QML face for a track of this width.
    Q_INVOKABLE double thumbWidthFor(double trackWidth) const;
    Q_INVOKABLE double thumbXFor(double trackWidth) const;
    Q_INVOKABLE void scrollTo(double x);
    Q_INVOKABLE void pageAt(double clickX, double trackWidth);
    Q_INVOKABLE void dragThumb(double startOffset, double translation, double trackWidth);
    // A wheel turn over the bar: a purely vertical delta scrolls sideways;
    // one with a horizontal part is taken as it is. Pixel deltas as Qt
    // reports them (positive = towards the start).
    Q_INVOKABLE void wheel(double deltaX, double deltaY);

signals:
    void offsetChanged();
    void contentWidthChanged();
    void viewportWidthChanged();
    void flickableChanged();
    void contentStartChanged();
    void geometryChanged();

private:
    double m_offset = 0;
    double m_contentWidth = 0;
    double m_viewportWidth = 0;
    double m_contentStart = 0;
    QPointer<QObject> m_flickable;
};
