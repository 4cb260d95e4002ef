#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

// An active version as the release picker lists it: the name and the short
// release date apart, so that a long name can be cut while its date stays
// in sight, and both joined as the entry's text.
struct ReleaseVersionEntry
{
    Q_GADGET
    QML_VALUE_TYPE(releaseVersionEntry)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString date MEMBER date CONSTANT)

public:
    QString id;
    QString label;
    QString name;
    QString date; // empty when the version has no release date

    friend bool operator==(const ReleaseVersionEntry &, const ReleaseVersionEntry &) = default;
};

Q_DECLARE_METATYPE(ReleaseVersionEntry)
