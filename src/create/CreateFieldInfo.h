#pragma once

#include "create/CreateFieldControl.h"

#include <QString>

// One extra row of the create form: a create-metadata field that has no
// fixed row of its own. Identity: id (the field's key in the metadata).
struct CreateFieldInfo
{
    QString id;
    QString name;
    bool required = false;
    CreateFieldControl control = CreateFieldControl::Unsupported;

    friend bool operator==(const CreateFieldInfo &, const CreateFieldInfo &) = default;
};
