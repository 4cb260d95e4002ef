#pragma once

#include <QString>

// A number as the site holds it, for people to read: a whole value within
// 64 bits in plain digits ("3", "-2"), any other in the shortest form that
// reads back as the same double ("2.5", "0.125", "1e+20", "nan"). Always "."
// whatever the process locale.
class NumberText
{
public:
    static QString of(double value);
};
