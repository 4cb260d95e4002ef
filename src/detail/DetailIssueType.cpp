#include "detail/DetailIssueType.h"

#include "model/JiraIssueType.h"

DetailIssueType DetailIssueType::from(const JiraIssueType &type)
{
    DetailIssueType out;
    out.id = type.id;
    out.name = type.name;
    out.subtask = type.subtask;
    out.iconUrl = type.iconUrl.value_or(QString());
    return out;
}
