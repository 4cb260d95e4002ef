#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

// The create form's messages about its fields, by field id, as the form
// reads them: the message of a field, "" for none.
struct CreateFieldMessages
{
    Q_GADGET
    QML_VALUE_TYPE(createFieldMessages)

public:
    QMap<QString, QString> messages;

    Q_INVOKABLE QString of(const QString &fieldId) const { return messages.value(fieldId); }

    friend bool operator==(const CreateFieldMessages &, const CreateFieldMessages &) = default;
};

Q_DECLARE_METATYPE(CreateFieldMessages)
