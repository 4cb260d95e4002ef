#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// The one rule for where a picture named by the site (an avatar, an issue
// type's or a priority's icon, a project's or a site's picture) may be read
// from: a web address, http or https, with a host and without a user part.
// Anything else (file:, qrc:, data:, a disguised host) is no picture: an
// Image given a file: address would read it from this machine's disk. Every
// Image that shows a server address takes its source through forImage();
// the pictures' network access applies the same rule to what it fetches.
class PictureAddress : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static bool isWebAddress(const QUrl &url);
    // The address when it is a web address, else "" (no picture).
    static QString usable(const QString &address);
    static QString usable(const std::optional<QString> &address);

    Q_INVOKABLE QString forImage(const QString &address) const { return usable(address); }
};
