#include "app/UpdateRequestDelay.h"

#include <QByteArray>

namespace UpdateRequestDelay {

void removeIdleWait()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", QByteArrayLiteral("0"));
}

} // namespace UpdateRequestDelay
