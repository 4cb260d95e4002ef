#include "main/DetailPanelGeometry.h"

#include <algorithm>

double DetailPanelGeometry::effectiveWidth(double storedWidth, double columnWidth)
{
    return std::min(storedWidth, std::max(minimumWidth, columnWidth - minimumBoardWidth));
}

double DetailPanelGeometry::rangeMinimum(double)
{
    return minimumWidth;
}

double DetailPanelGeometry::rangeMaximum(double columnWidth)
{
    return std::max(minimumWidth, std::min(columnWidth - minimumBoardWidth, maximumDragWidth));
}

double DetailPanelGeometry::dragWidth(double startWidth, double translation, double columnWidth)
{
    return std::min(rangeMaximum(columnWidth), std::max(rangeMinimum(columnWidth), startWidth - translation));
}
