#include "detail/DetailStatus.h"

#include "model/JiraStatus.h"

DetailStatus DetailStatus::from(const JiraStatus &status)
{
    DetailStatus out;
    out.id = status.id;
    out.name = status.name;
    out.category = status.statusCategory ? status.statusCategory->key : QString();
    return out;
}
