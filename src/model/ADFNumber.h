#pragma once

#include <QtGlobal>

#include <cmath>

// A number attribute of a rich-text node (a width or a height), kept exactly as
// the document wrote it: a whole number stays an integer, a fractional one
// (66.67, as editors write percentage widths) stays a double, and each is
// written back in the same form.
class ADFNumber
{
public:
    constexpr ADFNumber() noexcept = default;
    constexpr ADFNumber(qint64 value) noexcept : m_int(value) {}
    // Non-finite values have no JSON form; they are stored as 0.
    static ADFNumber fromDouble(double value) noexcept
    {
        ADFNumber n;
        n.m_isInteger = false;
        n.m_double = std::isfinite(value) ? value : 0.0;
        return n;
    }

    bool isInteger() const noexcept { return m_isInteger; }
    qint64 toInteger() const noexcept { return m_int; }   // meaningful when isInteger()
    double toDouble() const noexcept { return m_isInteger ? double(m_int) : m_double; }

    friend bool operator==(const ADFNumber &a, const ADFNumber &b) noexcept
    {
        if (a.m_isInteger != b.m_isInteger)
            return false;
        return a.m_isInteger ? a.m_int == b.m_int : a.m_double == b.m_double;
    }

private:
    qint64 m_int = 0;
    double m_double = 0.0;
    bool m_isInteger = true;
};
