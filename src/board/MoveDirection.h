#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace MoveDirectionEnum {
Q_NAMESPACE
QML_NAMED_ELEMENT(MoveDirection)

// The four moves of a card within its lane, from the card's context menu.
enum class MoveDirection {
    Top,    // directly before the first card of the lane
    Up,     // directly before the card above
    Down,   // directly after the card below
    Bottom, // directly after the last card of the lane
};
Q_ENUM_NS(MoveDirection)

} // namespace MoveDirectionEnum

using MoveDirection = MoveDirectionEnum::MoveDirection;
