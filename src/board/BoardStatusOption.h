#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

// One status of the loaded board with the name of the first column listing it,
// as the hidden-status settings list it.
struct BoardStatusOption
{
    Q_GADGET
    QML_VALUE_TYPE(boardStatusOption)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString columnName MEMBER columnName CONSTANT)

public:
    QString id;
    QString columnName;

    friend bool operator==(const BoardStatusOption &, const BoardStatusOption &) = default;
};

Q_DECLARE_METATYPE(BoardStatusOption)
