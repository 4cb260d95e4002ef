#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

struct JiraFixVersion;

// A fix version; one the site does not call archived or released is neither.
struct DetailVersion
{
    Q_GADGET
    QML_VALUE_TYPE(detailVersion)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool archived MEMBER archived CONSTANT)
    Q_PROPERTY(bool released MEMBER released CONSTANT)

public:
    QString id;
    QString name;
    bool archived = false;
    bool released = false;

    static DetailVersion from(const JiraFixVersion &version);

    friend bool operator==(const DetailVersion &, const DetailVersion &) = default;
};

Q_DECLARE_METATYPE(DetailVersion)
