#include "detail/DetailTransition.h"

#include "model/JiraTransition.h"

DetailTransition DetailTransition::from(const JiraTransition &transition)
{
    DetailTransition out;
    out.id = transition.id;
    out.name = transition.name;
    out.to = DetailStatus::from(transition.to);
    return out;
}
