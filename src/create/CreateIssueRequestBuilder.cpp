/*
 * Checks a form and turns it into the field map of a create request. validate gives the missing
 * fields as messages keyed by field id, and validationMessage joins them into one text.
 * buildFields writes the fixed rows first, then the extra rows that the current metadata lists. It
 * does not call validate itself and leaves out fields without a value, so a caller that wants
 * required fields enforced has to run the check beforehand.
 */
#include "create/CreateIssueRequestBuilder.h"

#include "create/CreateFieldRules.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <exception>

namespace CreateIssueRequestBuilder {

namespace {

AnyCodableValue idObject(const QString &id)
{
    return AnyCodableValue::object({{QStringLiteral("id"), id}});
}

// Keeps the order and any duplicates of the chosen values.
AnyCodableValue idArray(const QList<AllowedValue> &values)
{
    QList<AnyCodableValue> elements;
    for (const AllowedValue &value : values)
        elements.append(idObject(value.id));
    return AnyCodableValue(elements);
}

} // namespace

QMap<QString, QString> validate(const CreateFormState &form)
{
    QMap<QString, QString> errors;
    // Trimming is for the test alone: a summary of blanks is refused, but buildFields sends the
    // text as typed, outer spaces included.
    if (form.summary.trimmed().isEmpty())
        errors.insert(QStringLiteral("summary"), QCoreApplication::translate("CreateIssueRequestBuilder", "Summary is required"));
    // Which other fields are required is known only from the metadata, so without it the summary
    // is the single check.
    if (!form.createMeta)
        return errors;
    // The summary was checked above, and buildFields takes the project and issue type from its
    // arguments. hasValue does not read them from the form's own members, so without this list
    // they would be reported as missing when required.
    static const QStringList exempt{QStringLiteral("summary"), QStringLiteral("issuetype"),
                                    QStringLiteral("project")};
    for (auto it = form.createMeta->fields.cbegin(); it != form.createMeta->fields.cend(); ++it) {
        if (!it->required || exempt.contains(it.key()) || form.hasValue(it.key()))
            continue;
        // The key is the field id, so a message can be matched to its row; the text uses the name
        // from the metadata.
        errors.insert(it.key(), QCoreApplication::translate("CreateIssueRequestBuilder", "%1 is required").arg(it->name));
    }
    return errors;
}

QStringList sortedMessages(const QMap<QString, QString> &errors)
{
    QStringList messages = errors.values();
    // QString's operator< compares UTF-16 code units; for the texts here
    // (no characters outside the BMP) that is code-point order.
    std::sort(messages.begin(), messages.end());
    return messages;
}

QString validationMessage(const QMap<QString, QString> &errors)
{
    if (errors.isEmpty())
        return {};
    // A lone message is shown as it is, without the heading and bullet.
    if (errors.size() == 1)
        return errors.first();
    QStringList lines{QCoreApplication::translate("CreateIssueRequestBuilder", "Please fill in all required fields:")};
    // Sorted by message text, since the map's own order is by field id, and an id need not
    // resemble the name shown.
    for (const QString &message : sortedMessages(errors))
        lines.append(QStringLiteral("\u2022 ") + message);
    return lines.join(QLatin1Char('\n'));
}

QMap<QString, AnyCodableValue> buildFields(const CreateFormState &form, const QString &projectKey,
                                           const QString &issueTypeId)
{
    QMap<QString, AnyCodableValue> fields;
    fields.insert(QStringLiteral("project"), AnyCodableValue::object({{QStringLiteral("key"), projectKey}}));
    fields.insert(QStringLiteral("issuetype"), idObject(issueTypeId));
    fields.insert(QStringLiteral("summary"), form.summary);
    if (form.description) {
        // A description that yields no document is left out of the request and not sent as an
        // empty value.
        if (auto description = CreateFieldRules::documentValue(*form.description))
            fields.insert(QStringLiteral("description"), *description);
    }
    if (form.selectedPriority)
        fields.insert(QStringLiteral("priority"), idObject(form.selectedPriority->id));
    if (form.selectedAssignee) {
        fields.insert(QStringLiteral("assignee"),
                      AnyCodableValue::object({{QStringLiteral("accountId"), form.selectedAssignee->accountId}}));
    }
    if (!form.labels.isEmpty()) {
        QList<AnyCodableValue> labels;
        for (const QString &label : form.labels)
            labels.append(label);
        fields.insert(QStringLiteral("labels"), AnyCodableValue(labels));
    }
    if (!form.selectedFixVersions.isEmpty())
        fields.insert(QStringLiteral("fixVersions"), idArray(form.selectedFixVersions));
    if (!form.selectedComponents.isEmpty())
        fields.insert(QStringLiteral("components"), idArray(form.selectedComponents));
    if (form.dueDate)
        fields.insert(QStringLiteral("duedate"), CreateFieldRules::formatDate(*form.dueDate));
    if (form.selectedParent) {
        const QString parentKey = form.selectedParent->key();
        // The parent goes into one field only, and "parent" wins when the metadata has both. The
        // shapes differ: "parent" takes an object such as {"key": "AB-1"}, the epic-link field the
        // bare text "AB-1". With neither field listed, the chosen parent is not sent.
        if (CreateFieldRules::hasField(form.createMeta, QStringLiteral("parent"))) {
            fields.insert(QStringLiteral("parent"), AnyCodableValue::object({{QStringLiteral("key"), parentKey}}));
        } else if (const auto epicLink = CreateFieldRules::epicLinkFieldId(form.createMeta)) {
            fields.insert(*epicLink, parentKey);
        }
    }
    for (auto it = form.additionalFieldValues.cbegin(); it != form.additionalFieldValues.cend(); ++it) {
        // The fixed rows stand for the core fields; a value of a field the
        // current issue type does not list (left from another type) stays out.
        if (it->isNull() || CreateFieldRules::coreFieldIds().contains(it.key())
            || !CreateFieldRules::hasField(form.createMeta, it.key()))
            continue;
        // A paragraph field goes as a document, also when its value came in
        // as text (a default, a form kept from an earlier session).
        if (it->isString() && CreateFieldRules::takesDocument(form.createMeta, it.key())) {
            if (auto document = CreateFieldRules::documentValue(ADFDocument::fromTypedText(it->toString())))
                fields.insert(it.key(), *document);
            // Skips the plain insert below even when no document came out, so a document field is
            // never sent as a string.
            continue;
        }
        // The remaining values already have the JSON shape their setters gave them and go out
        // unchanged.
        fields.insert(it.key(), *it);
    }
    return fields;
}

} // namespace CreateIssueRequestBuilder
