#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What document views ask of a link: whether it is drawn as a link, and,
// when it is activated, to open it with the system's default handler (web
// and mail addresses, as ADFLinks::openTarget has them).
class ADFLinkOpener : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ADFLinkOpener(QObject *parent = nullptr);

    Q_INVOKABLE bool isLink(const QString &link) const;
    // Why the link was not opened, in one sentence; empty when it was
    // handed to the system.
    Q_INVOKABLE QString open(const QString &link);
};
