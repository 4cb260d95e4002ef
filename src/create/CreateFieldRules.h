#pragma once

#include "create/CreateFieldInfo.h"
#include "model/ADFDocument.h"
#include "model/AnyCodableValue.h"
#include "services/AllowedValue.h"
#include "services/CreateMetaResponse.h"
#include "services/OptionValue.h"

#include <QDate>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class JiraIssue;

// How create metadata becomes the extra rows of the create form: the control
// of a field, the rows and their order, the epic-link field, the due-date
// text, and the conversion of parsed JSON into AnyCodableValue. Pure.
namespace CreateFieldRules {

// Field ids the form has fixed rows for or the request fills itself; they
// never become extra rows. "parent" and "reporter" are not among them.
const QSet<QString> &coreFieldIds();

// First matching rule: parent / epic link, no schema, then by schema type
// (a text field that takesDocument is a text area).
CreateFieldControl controlForField(const QString &fieldId, const CreateMetaField &field);

// Whether the site takes the field's value only as a rich-text document:
// the description, the environment and paragraph (multi-line text) fields.
bool takesDocument(const QString &fieldId, const CreateMetaField &field);
bool takesDocument(const std::optional<CreateMetaResponse> &meta, const QString &fieldId);

// A document as the JSON object a request carries; absent when it cannot be
// written as one.
std::optional<AnyCodableValue> documentValue(const ADFDocument &document);
// The text of a document value (as documentValue writes it): its plain text,
// one line per paragraph; absent when the value is not a readable document.
std::optional<QString> documentText(const AnyCodableValue &value);

// Parent rows first, then "reporter", then the rest; within a group by name
// under the user's locale, ignoring case.
bool additionalFieldOrder(const CreateFieldInfo &a, const CreateFieldInfo &b);

// The extra rows of the metadata in display order; empty without metadata.
QList<CreateFieldInfo> additionalFields(const std::optional<CreateMetaResponse> &meta);

// The key of a field whose schema's custom type contains "gh-epic-link".
std::optional<QString> epicLinkFieldId(const std::optional<CreateMetaResponse> &meta);

// The allowed values of the field under `fieldId`; empty when there are none.
QList<AllowedValue> allowedValues(const std::optional<CreateMetaResponse> &meta, const QString &fieldId);
bool isRequired(const std::optional<CreateMetaResponse> &meta, const QString &fieldId);
bool hasField(const std::optional<CreateMetaResponse> &meta, const QString &fieldId);

// "yyyy-MM-dd", the form of due dates and date fields.
QString formatDate(QDate date);
std::optional<QDate> parseDate(const QString &text);

// A value of a parsed JSON document as AnyCodableValue: text, a whole number
// that fits 64 bits as an integer, other numbers as doubles, Booleans,
// arrays and objects to any depth; everything else (null, undefined) null.
AnyCodableValue jsonValue(const QJsonValue &value);

// What a menu shows for an allowed value: name, else value, else id.
QString displayText(const AllowedValue &value);
// An allowed value as its picker lists it: its id, display text and icon.
OptionValue option(const AllowedValue &value);
// A candidate parent as its picker lists it: its key and summary.
OptionValue parentOption(const JiraIssue &issue);

} // namespace CreateFieldRules
