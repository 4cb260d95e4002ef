#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>

// Opens a local file in the application the desktop has set up for its type,
// or a web address in the default browser, and tells whether that worked. On
// Linux the desktop's opener (xdg-open) is started and its exit status
// awaited: QDesktopServices only starts it and reports success even when no
// application takes the file or address.
class SystemFileOpener
{
public:
    static QCoro::Task<bool> open(QUrl file);
};
