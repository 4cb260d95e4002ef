#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

// One issue type met on the loaded board, as the hidden-type settings list it.
struct BoardIssueTypeOption
{
    Q_GADGET
    QML_VALUE_TYPE(boardIssueTypeOption)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString iconUrl MEMBER iconUrl CONSTANT)

public:
    QString id;
    QString name;
    QString iconUrl; // empty when the type has none

    friend bool operator==(const BoardIssueTypeOption &, const BoardIssueTypeOption &) = default;
};

Q_DECLARE_METATYPE(BoardIssueTypeOption)
