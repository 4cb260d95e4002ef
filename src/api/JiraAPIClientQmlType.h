#pragma once

#include <QtQml/qqml.h>

#include "api/JiraAPIClient.h"

#include <QObject>

// Makes the API client a type QML can name (views hand it on to the
// pictures and files they download); QML never creates one.
class JiraAPIClientQmlType
{
    Q_GADGET
    QML_FOREIGN(JiraAPIClient)
    QML_NAMED_ELEMENT(JiraAPIClient)
    QML_UNCREATABLE("Created by the application")
};
