#include "richtext/WebEngineSetup.h"

#include <QByteArray>
#include <QList>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

namespace WebEngineSetup {

void prepare()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#ifdef NDEBUG
    // The web inspector port is for debug builds only.
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("remote-debugging")) {
        QList<QByteArray> kept;
        for (const QByteArray &flag : flags.split(' '))
            if (!flag.contains("remote-debugging"))
                kept.append(flag);
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kept.join(' '));
    }
#endif
    QtWebEngineQuick::initialize();
}

} // namespace WebEngineSetup
