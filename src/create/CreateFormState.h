#pragma once

#include "model/ADFDocument.h"
#include "model/AnyCodableValue.h"
#include "model/JiraIssue.h"
#include "model/JiraUser.h"
#include "services/AllowedValue.h"
#include "services/CreateMetaResponse.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// Everything the create form holds, as a plain value: the fixed rows, the
// values of the extra rows (exactly the JSON each sends) and the metadata
// they are read against. The typed accessors store each control kind in its
// one JSON shape and read back only values of that shape.
struct CreateFormState
{
    std::optional<CreateMetaResponse> createMeta;
    QString summary;
    std::optional<ADFDocument> description;
    std::optional<AllowedValue> selectedPriority;
    std::optional<JiraUser> selectedAssignee;
    QStringList labels;
    QList<AllowedValue> selectedFixVersions;
    QList<AllowedValue> selectedComponents;
    std::optional<QDate> dueDate;
    std::optional<JiraIssue> selectedParent;
    QMap<QString, AnyCodableValue> additionalFieldValues;
    QMap<QString, JiraUser> userFieldSelections;

    // Whether the form holds a value for the field (fixed rows by their own
    // state, the parent and epic-link fields by the chosen parent, every
    // other field by a non-empty entry of additionalFieldValues).
    bool hasValue(const QString &fieldId) const;

    // Typed accessors of the extra rows. Setters remove the entry for an
    // empty value.
    QString textValue(const QString &fieldId) const;
    void setTextValue(const QString &text, const QString &fieldId);
    // A paragraph field: stored as the document the site takes (a line a
    // paragraph), read back as its text; a text entry reads as it is.
    QString documentText(const QString &fieldId) const;
    void setDocumentText(const QString &text, const QString &fieldId);
    std::optional<double> numberValue(const QString &fieldId) const;
    void setNumberValue(std::optional<double> number, const QString &fieldId);
    std::optional<QDate> dateValue(const QString &fieldId) const;
    void setDateValue(std::optional<QDate> date, const QString &fieldId);
    std::optional<AllowedValue> selectedOption(const QString &fieldId) const;
    void setSelectedOption(const std::optional<AllowedValue> &option, const QString &fieldId);
    QList<AllowedValue> selectedOptions(const QString &fieldId) const;
    void setSelectedOptions(const QList<AllowedValue> &options, const QString &fieldId);
    QStringList labelValues(const QString &fieldId) const;
    void setLabelValues(const QStringList &labels, const QString &fieldId);
    std::optional<JiraUser> userValue(const QString &fieldId) const;
    void setUserValue(const std::optional<JiraUser> &user, const QString &fieldId);
};
