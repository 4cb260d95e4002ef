#pragma once

#include <QList>

// Records as the detail views read them: each made by its view type's
// `from` (UserValue::from, DetailComment::from …).
template<class Out, class In>
QList<Out> detailList(const QList<In> &values)
{
    QList<Out> out;
    out.reserve(values.size());
    for (const In &value : values)
        out.append(Out::from(value));
    return out;
}
