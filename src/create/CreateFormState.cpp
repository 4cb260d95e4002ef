/*
 * Reads and writes the form's values by field id. The setters of the extra rows turn a typed value
 * into JSON and put it in additionalFieldValues, or take the entry out when the value is empty, so
 * a missing entry means the row is blank. The getters go the other way and give nothing for an
 * entry of another shape. Options are kept as bare ids and need createMeta to become full options
 * again, while users have a second map beside the JSON. hasValue answers for fixed and extra rows
 * alike.
 */
#include "create/CreateFormState.h"

#include "create/CreateFieldRules.h"

namespace {

// The one shape in which a chosen option is stored, alone or as an array element; idOf reads the
// same shape back.
AnyCodableValue idObject(const QString &id)
{
    return AnyCodableValue::object({{QStringLiteral("id"), id}});
}

// The "id" text of an object entry {"id": "..."}.
std::optional<QString> idOf(const AnyCodableValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto id = value.member(QStringLiteral("id"));
    // An id that is present but not text, such as {"id": 5}, counts as no id.
    if (!id || !id->isString())
        return std::nullopt;
    return id->toString();
}

} // namespace

// The fixed rows are tested first, so for their ids an entry of additionalFieldValues is not
// looked at. "summary" has no branch here and would be looked up among the extra rows, which is
// why a check of the summary has to read the member itself.
bool CreateFormState::hasValue(const QString &fieldId) const
{
    if (fieldId == QLatin1String("description"))
        return description && !description->content.isEmpty();
    if (fieldId == QLatin1String("priority"))
        return selectedPriority.has_value();
    if (fieldId == QLatin1String("assignee"))
        return selectedAssignee.has_value();
    if (fieldId == QLatin1String("labels"))
        return !labels.isEmpty();
    if (fieldId == QLatin1String("fixVersions"))
        return !selectedFixVersions.isEmpty();
    if (fieldId == QLatin1String("components"))
        return !selectedComponents.isEmpty();
    if (fieldId == QLatin1String("duedate"))
        return dueDate.has_value();
    // One chosen parent answers for both fields. When the metadata gives no epic-link field the
    // optional is empty, and an empty optional equals no field id.
    if (fieldId == QLatin1String("parent") || CreateFieldRules::epicLinkFieldId(createMeta) == fieldId)
        return selectedParent.has_value();
    const auto it = additionalFieldValues.constFind(fieldId);
    if (it == additionalFieldValues.cend())
        return false;
    switch (it->type()) {
    case AnyCodableValue::Type::Null:
        return false;
    case AnyCodableValue::Type::String:
        return !it->toString().isEmpty();
    case AnyCodableValue::Type::Array:
        return it->size() > 0;
    // These count as filled in whatever they hold: a number row set to 0 has a value, as does
    // false. Only null, empty text and an empty array are blank.
    case AnyCodableValue::Type::Bool:
    case AnyCodableValue::Type::Int:
    case AnyCodableValue::Type::Double:
    case AnyCodableValue::Type::Object:
        return true;
    }
    return false;
}

QString CreateFormState::textValue(const QString &fieldId) const
{
    const AnyCodableValue value = additionalFieldValues.value(fieldId);
    return value.isString() ? value.toString() : QString();
}

void CreateFormState::setTextValue(const QString &text, const QString &fieldId)
{
    if (text.isEmpty())
        additionalFieldValues.remove(fieldId);
    else
        additionalFieldValues.insert(fieldId, text);
}

QString CreateFormState::documentText(const QString &fieldId) const
{
    const AnyCodableValue value = additionalFieldValues.value(fieldId);
    // Text comes first because an entry may have arrived as a plain string and not through
    // setDocumentText; it is returned unchanged.
    if (value.isString())
        return value.toString();
    return CreateFieldRules::documentText(value).value_or(QString());
}

void CreateFormState::setDocumentText(const QString &text, const QString &fieldId)
{
    // The conversion can also yield nothing for text that isn't empty, and then the entry is
    // removed just as for empty text.
    const std::optional<AnyCodableValue> document =
        text.isEmpty() ? std::nullopt : CreateFieldRules::documentValue(ADFDocument::fromTypedText(text));
    if (document)
        additionalFieldValues.insert(fieldId, *document);
    else
        additionalFieldValues.remove(fieldId);
}

std::optional<double> CreateFormState::numberValue(const QString &fieldId) const
{
    const AnyCodableValue value = additionalFieldValues.value(fieldId);
    // Both number types are accepted, so an entry held as the integer 3 reads as 3.0.
    if (value.isInt() || value.isDouble())
        return value.toDouble();
    return std::nullopt;
}

void CreateFormState::setNumberValue(std::optional<double> number, const QString &fieldId)
{
    if (number)
        additionalFieldValues.insert(fieldId, *number);
    else
        additionalFieldValues.remove(fieldId);
}

std::optional<QDate> CreateFormState::dateValue(const QString &fieldId) const
{
    const AnyCodableValue value = additionalFieldValues.value(fieldId);
    if (!value.isString())
        return std::nullopt;
    return CreateFieldRules::parseDate(value.toString());
}

void CreateFormState::setDateValue(std::optional<QDate> date, const QString &fieldId)
{
    // An invalid QDate is treated like no date, so no text is stored that dateValue could not
    // parse.
    if (date && date->isValid())
        additionalFieldValues.insert(fieldId, CreateFieldRules::formatDate(*date));
    else
        additionalFieldValues.remove(fieldId);
}

std::optional<AllowedValue> CreateFormState::selectedOption(const QString &fieldId) const
{
    // Only the id is stored; the rest of the option comes from the current metadata. If createMeta
    // is replaced by one that does not offer the id, this returns nothing while the entry itself
    // stays in the map.
    const auto id = idOf(additionalFieldValues.value(fieldId));
    if (!id)
        return std::nullopt;
    for (const AllowedValue &option : CreateFieldRules::allowedValues(createMeta, fieldId)) {
        if (option.id == *id)
            return option;
    }
    return std::nullopt;
}

void CreateFormState::setSelectedOption(const std::optional<AllowedValue> &option, const QString &fieldId)
{
    if (option)
        additionalFieldValues.insert(fieldId, idObject(option->id));
    else
        additionalFieldValues.remove(fieldId);
}

QList<AllowedValue> CreateFormState::selectedOptions(const QString &fieldId) const
{
    const AnyCodableValue value = additionalFieldValues.value(fieldId);
    if (!value.isArray())
        return {};
    const QList<AllowedValue> allowed = CreateFieldRules::allowedValues(createMeta, fieldId);
    QList<AllowedValue> chosen;
    // The result follows the stored order, not the order in which the options are offered, and ids
    // that are not offered are skipped. With 1, 2 and 3 offered and 3, 9, 1 stored, it gives 3,
    // then 1.
    for (const AnyCodableValue &element : value.toArray()) {
        const auto id = idOf(element);
        if (!id)
            continue;
        const auto match = std::find_if(allowed.cbegin(), allowed.cend(),
                                        [&](const AllowedValue &option) { return option.id == *id; });
        if (match != allowed.cend())
            chosen.append(*match);
    }
    return chosen;
}

void CreateFormState::setSelectedOptions(const QList<AllowedValue> &options, const QString &fieldId)
{
    // An empty array is not stored, so clearing the last option leaves the row without an entry.
    if (options.isEmpty()) {
        additionalFieldValues.remove(fieldId);
        return;
    }
    QList<AnyCodableValue> elements;
    for (const AllowedValue &option : options)
        elements.append(idObject(option.id));
    additionalFieldValues.insert(fieldId, AnyCodableValue(elements));
}

QStringList CreateFormState::labelValues(const QString &fieldId) const
{
    const AnyCodableValue value = additionalFieldValues.value(fieldId);
    QStringList texts;
    if (!value.isArray())
        return texts;
    for (const AnyCodableValue &element : value.toArray()) {
        // Elements that are not text are passed over, so the list can be shorter than the stored
        // array.
        if (element.isString())
            texts.append(element.toString());
    }
    return texts;
}

void CreateFormState::setLabelValues(const QStringList &texts, const QString &fieldId)
{
    if (texts.isEmpty()) {
        additionalFieldValues.remove(fieldId);
        return;
    }
    QList<AnyCodableValue> elements;
    for (const QString &text : texts)
        elements.append(text);
    additionalFieldValues.insert(fieldId, AnyCodableValue(elements));
}

std::optional<JiraUser> CreateFormState::userValue(const QString &fieldId) const
{
    // Read from the selections and not from the JSON, which has just the account id and could not
    // give back a whole JiraUser.
    const auto it = userFieldSelections.constFind(fieldId);
    if (it == userFieldSelections.cend())
        return std::nullopt;
    return *it;
}

void CreateFormState::setUserValue(const std::optional<JiraUser> &user, const QString &fieldId)
{
    // Both maps must change together: the selection is what userValue returns, the JSON is what
    // hasValue tests and what is sent.
    if (!user) {
        userFieldSelections.remove(fieldId);
        additionalFieldValues.remove(fieldId);
        return;
    }
    userFieldSelections.insert(fieldId, *user);
    additionalFieldValues.insert(fieldId, AnyCodableValue::object({{QStringLiteral("accountId"), user->accountId}}));
}
