#include "detail/DetailVersion.h"

#include "model/JiraFixVersion.h"

DetailVersion DetailVersion::from(const JiraFixVersion &version)
{
    DetailVersion out;
    out.id = version.id;
    out.name = version.name;
    out.archived = version.archived.value_or(false);
    out.released = version.released.value_or(false);
    return out;
}
