#pragma once

#include "detail/DetailStatus.h"

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

struct JiraTransition;

// A workflow transition the status picker offers, with the status it leads to.
struct DetailTransition
{
    Q_GADGET
    QML_VALUE_TYPE(detailTransition)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(DetailStatus to MEMBER to CONSTANT)

public:
    QString id;
    QString name;
    DetailStatus to;

    static DetailTransition from(const JiraTransition &transition);

    friend bool operator==(const DetailTransition &, const DetailTransition &) = default;
};

Q_DECLARE_METATYPE(DetailTransition)
