#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

// One status of the loaded board, as the hidden-status settings list it: its
// name (as the board's issues give it; the column's name when no issue of
// the board is in it) and the name of the first column listing it.
struct BoardStatusOption
{
    Q_GADGET
    QML_VALUE_TYPE(boardStatusOption)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString columnName MEMBER columnName CONSTANT)

public:
    QString id;
    QString name;
    QString columnName;

    friend bool operator==(const BoardStatusOption &, const BoardStatusOption &) = default;
};

Q_DECLARE_METATYPE(BoardStatusOption)
