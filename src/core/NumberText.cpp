#include "core/NumberText.h"

#include <charconv>
#include <cmath>

QString NumberText::of(double value)
{
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isfinite(value) && value == std::trunc(value) && value >= -kTwoTo63 && value < kTwoTo63)
        return QString::number(qint64(value));
    // std::to_chars is locale-free; without a precision it gives the shortest
    // text that reads back as the same double.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, result.ptr - buffer);
}
