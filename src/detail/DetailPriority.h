#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

struct JiraPriority;

// A priority with its icon address (empty when it has none).
struct DetailPriority
{
    Q_GADGET
    QML_VALUE_TYPE(detailPriority)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString iconUrl MEMBER iconUrl CONSTANT)

public:
    QString id;
    QString name;
    QString iconUrl;

    static DetailPriority from(const JiraPriority &priority);

    friend bool operator==(const DetailPriority &, const DetailPriority &) = default;
};

Q_DECLARE_METATYPE(DetailPriority)
