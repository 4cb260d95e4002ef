#pragma once

#include "board/BoardCard.h"
#include "board/BoardCardDisplay.h"
#include "board/IssueCardLayout.h"

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>

// An issue card drawn by one item: the background with its border and
// selection tint, and every row IssueCardLayout places. A board builds a
// card for every row in view, so a card is this one item rather than a tree
// of texts and rectangles. The card is painted into a picture of its own
// that the scene graph draws as it stands (no second copy per card, as a
// painted item's node makes when it paints again). Its implicit height is
// known once it is complete (a list fills its view by the heights its cards
// have when made). The theme's colours come from QML; server text is drawn
// as plain text.
class CardFaceBatch;

class IssueCardFace : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(BoardCard card READ card WRITE setCard NOTIFY cardChanged)
    Q_PROPERTY(BoardCardDisplay display READ display WRITE setDisplay NOTIFY displayChanged)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setSelected NOTIFY isSelectedChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY themeChanged)
    Q_PROPERTY(QColor surfaceColor READ surfaceColor WRITE setSurfaceColor NOTIFY themeChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY themeChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY themeChanged)
    Q_PROPERTY(QColor secondaryTextColor READ secondaryTextColor WRITE setSecondaryTextColor NOTIFY themeChanged)

public:
    explicit IssueCardFace(QQuickItem *parent = nullptr);
    ~IssueCardFace() override;

    BoardCard card() const { return m_card; }
    void setCard(const BoardCard &card);
    BoardCardDisplay display() const { return m_display; }
    void setDisplay(const BoardCardDisplay &display);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    QColor surfaceColor() const { return m_surface; }
    void setSurfaceColor(const QColor &color);
    QColor accentColor() const { return m_accent; }
    void setAccentColor(const QColor &color);
    QColor textColor() const { return m_text; }
    void setTextColor(const QColor &color);
    QColor secondaryTextColor() const { return m_secondaryText; }
    void setSecondaryTextColor(const QColor &color);

    const IssueCardLayout &layout() const { return m_layout; }

    // All a card's picture shows, taken on the main thread so that a worker
    // thread can paint it while the card changes on.
    struct Look
    {
        QSizeF size;
        qreal ratio = 1;
        IssueCardLayout layout;
        QColor surface;
        QColor accent;
        QColor text;
        QColor secondaryText;
        bool dark = false;
        bool selected = false;
    };
    Look look() const;
    // The card with its shadow; null when it can't be made.
    static QImage paintPicture(const Look &look);

    // For the window's CardFaceBatch, while the frame is about to
    // synchronise: whether the picture on screen is out of date and still
    // to be painted (not already on its way from a worker thread), and its
    // new picture painted ahead (on a worker thread).
    bool needsPicture() const;
    bool isPaintingAhead() const { return m_ahead.isValid(); }
    void prepaint();

    // Where a part of the card is drawn ("cardSummary", "cardPriority", ...),
    // in the item's coordinates; empty when it is not shown.
    Q_INVOKABLE QRectF partRect(const QString &part) const;
    Q_INVOKABLE bool partShown(const QString &part) const;
    // The text a part draws (its pieces' texts joined).
    Q_INVOKABLE QString partText(const QString &part) const;

    // Draws the card at the item's size.
    void paint(QPainter *painter) const;
    static void paint(QPainter *painter, const Look &look);

signals:
    void cardChanged();
    void displayChanged();
    void isSelectedChanged();
    void themeChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void relayout();
    void repaint();
    void paintAhead();
    void setThemeColor(QColor &member, const QColor &color);
    static QColor colorOf(const Look &look, const IssueCardLayout::Color &color);
    static QSize picturePixelSize(QSizeF size, qreal ratio);

    BoardCard m_card;
    BoardCardDisplay m_display;
    bool m_selected = false;
    bool m_dark = false;
    QColor m_surface = Qt::white;
    QColor m_accent = Qt::blue;
    QColor m_text = Qt::black;
    QColor m_secondaryText = Qt::gray;
    bool m_complete = false;
    bool m_dirty = true; // the picture on screen is out of date
    IssueCardLayout m_layout;
    QImage m_prepainted; // painted ahead for the next frame, or null
    // The picture of the current look, on its way from a worker thread
    // (started as the look changes, while the frame is still being laid
    // out), or invalid.
    QFuture<QImage> m_ahead;
    bool m_settling = false; // laying out: the look changes more before it is painted
    QPointer<CardFaceBatch> m_batch;
};
