#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

struct JiraStatus;

// A workflow status: its name and the key of its category (empty when it has none).
struct DetailStatus
{
    Q_GADGET
    QML_VALUE_TYPE(detailStatus)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString category MEMBER category CONSTANT)

public:
    QString id;
    QString name;
    QString category;

    static DetailStatus from(const JiraStatus &status);

    friend bool operator==(const DetailStatus &, const DetailStatus &) = default;
};

Q_DECLARE_METATYPE(DetailStatus)
