#pragma once

#include "create/CreateFormState.h"
#include "model/ADFDocument.h"
#include "model/AnyCodableValue.h"

#include <QMap>
#include <QString>
#include <optional>

// Validation of the create form and the "fields" object of the create
// request. Pure: reads a CreateFormState, changes nothing.
namespace CreateIssueRequestBuilder {

// Field key → message: "Summary is required" under "summary", and
// "<name> is required" for every required metadata field without a value
// (never for "summary", "issuetype" or "project").
QMap<QString, QString> validate(const CreateFormState &form);

// The one message alone, or "Please fill in all required fields:" followed
// by one bulleted line per message in code-point order. Empty for no errors.
QString validationMessage(const QMap<QString, QString> &errors);

// The messages in code-point order.
QStringList sortedMessages(const QMap<QString, QString> &errors);

// The fields of the create request for the chosen issue type. Values of
// extra fields go last and only for fields the current metadata lists, so a
// value left over from another issue type is not sent; a paragraph field
// goes as a document.
QMap<QString, AnyCodableValue> buildFields(const CreateFormState &form, const QString &projectKey,
                                           const QString &issueTypeId);

} // namespace CreateIssueRequestBuilder
