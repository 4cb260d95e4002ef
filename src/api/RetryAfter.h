#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// The one reader of a Retry-After value, for the API client and the sign-in.
namespace RetryAfter {

// The seconds to wait that a Retry-After value asks for, counted from `now`:
// - a number of seconds: the whole text must read as a C-locale
//   floating-point number (sign, decimals, exponent, hexadecimal, inf, nan),
//   with no blanks; a negative number is returned as it is;
// - an HTTP date, in any of its three forms ("Sun, 06 Nov 1994 08:49:37 GMT",
//   "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"): the
//   seconds from `now` to it, 0 for a date already past. A two-digit year
//   more than 50 years ahead of `now` is of the century before.
// Nothing for empty text, blanks around the value, or anything else.
std::optional<double> seconds(const QByteArray &value, const QDateTime &now);

} // namespace RetryAfter
