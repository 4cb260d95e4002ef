#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

// One workflow transition offered in a card's "Change status" menu.
struct BoardTransitionOption
{
    Q_GADGET
    QML_VALUE_TYPE(boardTransitionOption)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString toStatusId MEMBER toStatusId CONSTANT)
    Q_PROPERTY(QString toStatusName MEMBER toStatusName CONSTANT)

public:
    QString id;
    QString name;
    QString toStatusId;
    QString toStatusName;

    friend bool operator==(const BoardTransitionOption &, const BoardTransitionOption &) = default;
};

Q_DECLARE_METATYPE(BoardTransitionOption)
