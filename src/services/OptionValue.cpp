#include "services/OptionValue.h"

#include "model/JiraIssueType.h"
#include "model/JiraPriority.h"

OptionValue OptionValue::from(const JiraPriority &priority)
{
    return {priority.id, priority.name, priority.iconUrl.value_or(QString()), {}};
}

OptionValue OptionValue::from(const JiraIssueType &type)
{
    return {type.id, type.name, type.iconUrl.value_or(QString()), {}};
}
