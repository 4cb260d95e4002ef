#pragma once

#include <QString>

// The control kind of an extra row of the create form.
enum class CreateFieldControl {
    Text,
    // A paragraph field: typed as lines of text, sent as a document.
    TextArea,
    Number,
    Date,
    User,
    SingleSelect,
    MultiSelect,
    LabelsLike,
    Parent,
    Unsupported,
};

// The kind's name as the views know it ("text", "singleSelect", ...).
inline QString createFieldControlName(CreateFieldControl control)
{
    switch (control) {
    case CreateFieldControl::Text: return QStringLiteral("text");
    case CreateFieldControl::TextArea: return QStringLiteral("textArea");
    case CreateFieldControl::Number: return QStringLiteral("number");
    case CreateFieldControl::Date: return QStringLiteral("date");
    case CreateFieldControl::User: return QStringLiteral("user");
    case CreateFieldControl::SingleSelect: return QStringLiteral("singleSelect");
    case CreateFieldControl::MultiSelect: return QStringLiteral("multiSelect");
    case CreateFieldControl::LabelsLike: return QStringLiteral("labelsLike");
    case CreateFieldControl::Parent: return QStringLiteral("parent");
    case CreateFieldControl::Unsupported: return QStringLiteral("unsupported");
    }
    return QStringLiteral("unsupported");
}
