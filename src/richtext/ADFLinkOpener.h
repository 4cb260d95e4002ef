#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What document views call when a link is activated: opens web and mail
// addresses with the system's default handler, ignores everything else.
class ADFLinkOpener : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ADFLinkOpener(QObject *parent = nullptr);

    // Whether the link was handed to the system.
    Q_INVOKABLE bool open(const QString &link);
};
