#pragma once

#include <QColor>
#include <QString>

#include <optional>

// Text colours of documents ("#ff5630", "ff563080").
namespace ADFColor {

// Trims white space, removes every '#', then reads a hexadecimal number from
// the start (an optional 0x prefix, digits up to the first other character).
// The layout follows the length of the cleaned text, not the digits read:
// 6 characters are RRGGBB, 8 are RRGGBBAA, anything else gives no colour.
std::optional<QColor> fromHex(const QString &text);

} // namespace ADFColor
