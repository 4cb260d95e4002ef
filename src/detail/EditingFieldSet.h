#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaType>
#include <QObject>

// Some fields of the open issue (IssueFieldEdits::EditingField values), as
// the panel asks of one: whether it holds a field.
struct EditingFieldSet
{
    Q_GADGET
    QML_VALUE_TYPE(editingFieldSet)

public:
    QList<int> fields;

    Q_INVOKABLE bool has(int field) const { return fields.contains(field); }

    friend bool operator==(const EditingFieldSet &, const EditingFieldSet &) = default;
};

Q_DECLARE_METATYPE(EditingFieldSet)
