#include "board/BoardScrollState.h"

#include "core/ChangeRule.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

// A value that is not a number always counts as changed.
bool changed(double stored, double value)
{
    return std::isnan(value) || std::isnan(stored) || stored != value;
}

} // namespace

void BoardScrollState::setOffset(double value)
{
    if (!changed(m_offset, value))
        return;
    m_offset = value;
    emit offsetChanged();
}

void BoardScrollState::setContentWidth(double value)
{
    if (!changed(m_contentWidth, value))
        return;
    m_contentWidth = value;
    emit contentWidthChanged();
    emit geometryChanged();
}

void BoardScrollState::setViewportWidth(double value)
{
    if (!changed(m_viewportWidth, value))
        return;
    m_viewportWidth = value;
    emit viewportWidthChanged();
    emit geometryChanged();
}

void BoardScrollState::setFlickable(QObject *flickable)
{
    assignChanged(this, m_flickable, flickable, &BoardScrollState::flickableChanged);
}

void BoardScrollState::setContentStart(double value)
{
    if (!changed(m_contentStart, value))
        return;
    m_contentStart = value;
    emit contentStartChanged();
}

double BoardScrollState::maxOffset(double contentWidth, double viewportWidth)
{
    return std::max(0.0, contentWidth - viewportWidth);
}

bool BoardScrollState::barVisible(double contentWidth, double viewportWidth)
{
    return contentWidth - viewportWidth > 0.5;
}

double BoardScrollState::thumbWidth(double trackWidth, double viewportWidth, double contentWidth)
{
    if (contentWidth <= 0)
        return trackWidth;
    return std::min(trackWidth, std::max(40.0, viewportWidth * trackWidth / contentWidth));
}

double BoardScrollState::travel(double trackWidth, double thumbWidth)
{
    return std::max(1.0, trackWidth - thumbWidth);
}

double BoardScrollState::thumbX(double offset, double travel, double contentWidth, double viewportWidth)
{
    const double range = maxOffset(contentWidth, viewportWidth);
    return range > 0 ? offset * travel / range : 0;
}

double BoardScrollState::clamp(double x, double contentWidth, double viewportWidth)
{
    return std::min(maxOffset(contentWidth, viewportWidth), std::max(0.0, x));
}

double BoardScrollState::pageTarget(double clickX, double thumbX, double offset, double viewportWidth)
{
    return clickX < thumbX ? offset - 0.9 * viewportWidth : offset + 0.9 * viewportWidth;
}

double BoardScrollState::dragTarget(double startOffset, double translation, double travel, double contentWidth,
                                    double viewportWidth)
{
    return startOffset + maxOffset(contentWidth, viewportWidth) * translation / travel;
}

double BoardScrollState::thumbWidthFor(double trackWidth) const
{
    return thumbWidth(trackWidth, m_viewportWidth, m_contentWidth);
}

double BoardScrollState::thumbXFor(double trackWidth) const
{
    const double r = travel(trackWidth, thumbWidthFor(trackWidth));
    return thumbX(m_offset, r, m_contentWidth, m_viewportWidth);
}

void BoardScrollState::scrollTo(double x)
{
    if (!m_flickable || std::isnan(x))
        return;
    m_flickable->setProperty("contentX", m_contentStart + clamp(x, m_contentWidth, m_viewportWidth));
}

void BoardScrollState::pageAt(double clickX, double trackWidth)
{
    scrollTo(pageTarget(clickX, thumbXFor(trackWidth), m_offset, m_viewportWidth));
}

void BoardScrollState::dragThumb(double startOffset, double translation, double trackWidth)
{
    const double r = travel(trackWidth, thumbWidthFor(trackWidth));
    scrollTo(dragTarget(startOffset, translation, r, m_contentWidth, m_viewportWidth));
}

void BoardScrollState::wheel(double deltaX, double deltaY)
{
    const double delta = deltaX != 0 || deltaY == 0 ? deltaX : deltaY;
    scrollTo(m_offset - delta);
}
