#include "detail/DetailPriority.h"

#include "model/JiraPriority.h"

DetailPriority DetailPriority::from(const JiraPriority &priority)
{
    DetailPriority out;
    out.id = priority.id;
    out.name = priority.name;
    out.iconUrl = priority.iconUrl.value_or(QString());
    return out;
}
