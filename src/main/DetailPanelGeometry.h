#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

// The width rules of the detail panel beside the board, for a detail column
// (board area plus panel) W points wide: the board keeps at least 500
// points, the panel at least 380; a drag stores at most 750.
class DetailPanelGeometry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr double minimumWidth = 380;
    static constexpr double maximumDragWidth = 750;
    static constexpr double minimumBoardWidth = 500;

    using QObject::QObject;

    // The panel's width: the stored one, at most max(380, W − 500).
    Q_INVOKABLE static double effectiveWidth(double storedWidth, double columnWidth);
    // The widths a drag may produce: 380 … max(380, min(W − 500, 750)).
    Q_INVOKABLE static double rangeMinimum(double columnWidth);
    Q_INVOKABLE static double rangeMaximum(double columnWidth);
    // The width during a drag that began at startWidth and has moved the
    // pointer by translation points (left is negative: it widens the panel).
    Q_INVOKABLE static double dragWidth(double startWidth, double translation, double columnWidth);
};
