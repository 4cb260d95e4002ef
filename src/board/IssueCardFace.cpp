#include "board/IssueCardFace.h"

#include "board/BoardPresentation.h"
#include "board/CardFaceBatch.h"
#include "board/CardPictureCache.h"
#include "board/CardPixelPool.h"
#include "core/PictureSymbols.h"
#include "core/SvgIcon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QSet>

#include <cmath>
#include <memory>

namespace {

constexpr qreal cornerRadius = 8;

// The pixels a network picture is decoded to: twice its box, sharp on
// screens of up to twice the density.
QSize picturePixels(const QRectF &box)
{
    return QSize(int(std::ceil(box.width() * 2)), int(std::ceil(box.height() * 2)));
}

// The room the card's shadow takes around it in its picture (it falls 1
// point down and blurs 2 points out).
constexpr QMarginsF shadowMargins(2, 1, 2, 3);

// The card's shadow, black at 5 % blurred by 2 points and 1 point down: a
// few rings of falling strength around the card's shape. Drawn in the
// card's picture rather than by an effect item, so it costs a card nothing
// once painted.
void paintShadow(QPainter *painter, const QRectF &card, qreal radius)
{
    painter->setPen(Qt::NoPen);
    const QRectF shadow = card.translated(0, 1);
    constexpr int steps = 3;
    for (int i = steps; i >= 1; --i) {
        const qreal spread = 2.0 * i / steps;
        QPainterPath path;
        path.addRoundedRect(shadow.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
        painter->fillPath(path, QColor::fromRgbF(0, 0, 0, 0.05 / steps * 1.5));
    }
}

// The card's picture on screen; it keeps the texture it shows and lets the
// one before go.
class CardNode : public QSGSimpleTextureNode
{
public:
    void setCardTexture(QSGTexture *texture)
    {
        setTexture(texture);
        m_texture.reset(texture);
    }

private:
    std::unique_ptr<QSGTexture> m_texture;
};

} // namespace

IssueCardFace::IssueCardFace(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    connect(CardPictureCache::instance(), &CardPictureCache::loaded, this, [this](const QString &url) {
        for (const IssueCardLayout::Piece &piece : m_layout.pieces()) {
            if (piece.kind == IssueCardLayout::Kind::Picture && piece.url == url) {
                repaint();
                return;
            }
        }
    });
}

void IssueCardFace::setCard(const BoardCard &card)
{
    if (m_card == card)
        return;
    m_card = card;
    relayout();
    emit cardChanged();
}

void IssueCardFace::setDisplay(const BoardCardDisplay &display)
{
    if (m_display == display)
        return;
    m_display = display;
    relayout();
    emit displayChanged();
}

void IssueCardFace::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    repaint();
    emit isSelectedChanged();
}

void IssueCardFace::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    repaint();
    emit themeChanged();
}

void IssueCardFace::setThemeColor(QColor &member, const QColor &color)
{
    if (member == color)
        return;
    member = color;
    repaint();
    emit themeChanged();
}

void IssueCardFace::setSurfaceColor(const QColor &color) { setThemeColor(m_surface, color); }
void IssueCardFace::setAccentColor(const QColor &color) { setThemeColor(m_accent, color); }
void IssueCardFace::setTextColor(const QColor &color) { setThemeColor(m_text, color); }
void IssueCardFace::setSecondaryTextColor(const QColor &color) { setThemeColor(m_secondaryText, color); }

void IssueCardFace::componentComplete()
{
    QQuickItem::componentComplete();
    m_complete = true;
    relayout();
}

void IssueCardFace::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        relayout();
    else if (newGeometry.size() != oldGeometry.size())
        repaint();
}

void IssueCardFace::repaint()
{
    m_dirty = true;
    m_prepainted = QImage();
    // What is on its way shows an older look; it is let go of.
    m_ahead = QFuture<QImage>();
    if (!m_settling)
        paintAhead();
    update();
}

void IssueCardFace::paintAhead()
{
    // Painted now, on a worker thread, while the frame that shows it is
    // still being laid out (the cards made after this one, on this
    // thread): the frame then finds it painted, where it used to wait for
    // all of its new cards to be painted at once.
    if (m_complete && m_batch && needsPicture())
        m_ahead = m_batch->paintAhead(look());
}

IssueCardFace::~IssueCardFace()
{
    if (m_batch)
        m_batch->remove(this);
}

void IssueCardFace::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        if (m_batch)
            m_batch->remove(this);
        m_batch = CardFaceBatch::of(value.window);
        if (m_batch)
            m_batch->add(this);
    }
    QQuickItem::itemChange(change, value);
}

bool IssueCardFace::needsPicture() const
{
    return m_dirty && isVisible() && width() > 0 && height() > 0 && window();
}

void IssueCardFace::prepaint()
{
    m_prepainted = paintPicture(look());
}

IssueCardFace::Look IssueCardFace::look() const
{
    Look look;
    look.size = size();
    look.ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    look.layout = m_layout;
    look.surface = m_surface;
    look.accent = m_accent;
    look.text = m_text;
    look.secondaryText = m_secondaryText;
    look.dark = m_dark;
    look.selected = m_selected;
    return look;
}

QSize IssueCardFace::picturePixelSize(QSizeF size, qreal ratio)
{
    const QRectF drawn = QRectF(QPointF(0, 0), size).marginsAdded(shadowMargins);
    return QSize(int(std::ceil(drawn.width() * ratio)), int(std::ceil(drawn.height() * ratio)));
}

QImage IssueCardFace::paintPicture(const Look &look)
{
    if (look.size.width() <= 0 || look.size.height() <= 0)
        return {};
    QImage image = CardPixelPool::image(picturePixelSize(look.size, look.ratio));
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(look.ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(shadowMargins.left(), shadowMargins.top());
    paintShadow(&painter, QRectF(QPointF(0, 0), look.size), cornerRadius);
    paint(&painter, look);
    painter.end();
    return image;
}

QSGNode *IssueCardFace::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<CardNode *>(oldNode);
    QQuickWindow *win = window();
    if (!win || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new CardNode();
        node->setFiltering(QSGTexture::Linear);
        m_dirty = true;
    }
    if (m_dirty) {
        // The picture painted ahead for this frame, if it has this size
        // (waiting for it if a worker is still painting it).
        QImage image = std::exchange(m_prepainted, QImage());
        if (image.isNull() && m_ahead.isValid())
            image = m_ahead.result();
        m_ahead = QFuture<QImage>();
        const qreal ratio = win->effectiveDevicePixelRatio();
        if (image.isNull() || image.devicePixelRatio() != ratio || image.size() != picturePixelSize(size(), ratio))
            image = paintPicture(look());
        if (image.isNull()) {
            delete node;
            return nullptr;
        }
        QSGTexture *texture = win->createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel);
        if (!texture) {
            delete node;
            return nullptr;
        }
        node->setCardTexture(texture);
        m_dirty = false;
    }
    node->setRect(QRectF(0, 0, width(), height()).marginsAdded(shadowMargins));
    return node;
}

void IssueCardFace::relayout()
{
    // Properties arrive one by one while the item is made: it is laid out
    // once, when complete.
    if (!m_complete)
        return;
    IssueCardLayout::Input input;
    input.card = m_card;
    input.display = m_display;
    input.width = width();
    input.baseFont = QGuiApplication::font();
    input.today = QDate::currentDate();
    m_layout = IssueCardLayout::lay(input);
    QQmlEngine *engine = qmlEngine(this);
    QNetworkAccessManager *manager = engine ? engine->networkAccessManager() : nullptr;
    for (const IssueCardLayout::Piece &piece : m_layout.pieces()) {
        if (piece.kind == IssueCardLayout::Kind::Picture)
            CardPictureCache::instance()->request(piece.url, picturePixels(piece.rect), piece.round, manager);
    }
    // The height follows the card's new height: the picture is painted
    // once, at the size it ends up with.
    const bool settling = std::exchange(m_settling, true);
    setImplicitHeight(m_layout.height());
    m_settling = settling;
    repaint();
}

QRectF IssueCardFace::partRect(const QString &part) const
{
    const auto named = IssueCardLayout::partNamed(part);
    return named ? m_layout.rectOf(*named) : QRectF();
}

bool IssueCardFace::partShown(const QString &part) const
{
    const auto named = IssueCardLayout::partNamed(part);
    return named && m_layout.shows(*named);
}

QString IssueCardFace::partText(const QString &part) const
{
    const auto named = IssueCardLayout::partNamed(part);
    return named ? m_layout.textOf(*named) : QString();
}

QColor IssueCardFace::colorOf(const Look &look, const IssueCardLayout::Color &color)
{
    QColor c;
    switch (color.tone) {
    case IssueCardLayout::Tone::Text:
        c = look.text;
        break;
    case IssueCardLayout::Tone::Secondary:
        c = look.secondaryText;
        break;
    case IssueCardLayout::Tone::Board:
        c = BoardPresentation::namedColor(color.name, look.dark);
        break;
    case IssueCardLayout::Tone::Symbol:
        c = PictureSymbols::namedColor(color.name, look.dark);
        break;
    case IssueCardLayout::Tone::Gray:
        c = QColor::fromRgbF(0.5, 0.5, 0.5);
        break;
    }
    if (color.alpha < 1.0)
        c.setAlphaF(float(c.alphaF() * color.alpha));
    return c;
}

void IssueCardFace::paint(QPainter *painter) const
{
    paint(painter, look());
}

void IssueCardFace::paint(QPainter *painter, const Look &look)
{
    const qreal w = look.size.width();
    const qreal h = look.size.height();
    if (w <= 0 || h <= 0)
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    // The background inside the border, then the border as a ring, so a
    // see-through border shows what is behind the card, as a rectangle's does.
    QColor fill = look.surface;
    if (look.selected) {
        const qreal a = 0.1;
        const QColor &surface = look.surface;
        const QColor &accent = look.accent;
        fill = QColor::fromRgbF(surface.redF() * (1 - a) + accent.redF() * a, surface.greenF() * (1 - a) + accent.greenF() * a,
                                surface.blueF() * (1 - a) + accent.blueF() * a, surface.alphaF());
    }
    const qreal border = look.selected ? 2 : 1;
    const QColor borderColor = look.selected ? look.accent : QColor::fromRgbF(0.5, 0.5, 0.5, 0.2);
    const QRectF outer(0, 0, w, h);
    const QRectF inner = outer.adjusted(border, border, -border, -border);
    painter->setPen(Qt::NoPen);
    {
        QPainterPath path;
        path.addRoundedRect(inner, cornerRadius - border, cornerRadius - border);
        painter->fillPath(path, fill);
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(outer, cornerRadius, cornerRadius);
        ring.addRoundedRect(inner, cornerRadius - border, cornerRadius - border);
        painter->fillPath(ring, borderColor);
    }

    // The network pictures that are ready; their stand-ins are not drawn.
    QSet<QString> loaded;
    QList<QImage> pictures;
    for (const IssueCardLayout::Piece &piece : look.layout.pieces()) {
        QImage image;
        if (piece.kind == IssueCardLayout::Kind::Picture) {
            image = CardPictureCache::instance()->picture(piece.url, picturePixels(piece.rect), piece.round);
            if (!image.isNull())
                loaded.insert(piece.url);
        }
        pictures.append(image);
    }

    const qreal ratio = look.ratio;
    const auto &pieces = look.layout.pieces();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const IssueCardLayout::Piece &piece = pieces.at(i);
        if (piece.kind != IssueCardLayout::Kind::Picture && !piece.url.isEmpty() && loaded.contains(piece.url))
            continue;
        switch (piece.kind) {
        case IssueCardLayout::Kind::Text:
            painter->setFont(look.layout.font(piece.font));
            painter->setPen(colorOf(look, piece.color));
            painter->drawText(QPointF(piece.rect.x(), piece.rect.y() + piece.baseline), piece.text);
            break;
        case IssueCardLayout::Kind::Fill:
            painter->setPen(Qt::NoPen);
            painter->setBrush(colorOf(look, piece.color));
            painter->drawRoundedRect(piece.rect, piece.radius, piece.radius);
            break;
        case IssueCardLayout::Kind::Symbol: {
            const QImage image = SvgIcon::picture(piece.text, (piece.rect.size() * ratio).toSize(), colorOf(look, piece.color));
            if (!image.isNull())
                painter->drawImage(piece.rect, image);
            break;
        }
        case IssueCardLayout::Kind::Picture: {
            const QImage &image = pictures.at(i);
            if (image.isNull())
                break;
            const QSizeF drawn = QSizeF(image.size()).scaled(piece.rect.size(), piece.round ? Qt::KeepAspectRatioByExpanding
                                                                                             : Qt::KeepAspectRatio);
            const QRectF target(piece.rect.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
            if (piece.round) {
                painter->save();
                QPainterPath circle;
                circle.addEllipse(piece.rect);
                painter->setClipPath(circle);
                painter->drawImage(target, image);
                painter->restore();
            } else {
                painter->drawImage(target, image);
            }
            break;
        }
        }
    }
}
