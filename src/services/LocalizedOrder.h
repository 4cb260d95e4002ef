#pragma once

#include <QCollator>
#include <QList>
#include <QLocale>
#include <QString>

#include <algorithm>

// Orders a list by a display text under the user's current locale, ignoring
// letter case; digits compare one character at a time. Stable: items whose
// texts compare as the same keep their order.
namespace LocalizedOrder {

inline QCollator caseInsensitiveCollator()
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    return collator;
}

template<class T, class TextOf>
void sortBy(QList<T> &list, TextOf textOf)
{
    const QCollator collator = caseInsensitiveCollator();
    std::stable_sort(list.begin(), list.end(), [&](const T &a, const T &b) {
        return collator.compare(textOf(a), textOf(b)) < 0;
    });
}

} // namespace LocalizedOrder
