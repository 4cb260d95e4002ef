#include "services/StoryPointsField.h"

namespace {

const JiraField *findField(const QList<JiraField> &fields, const QString &id)
{
    for (const JiraField &field : fields) {
        if (field.id == id)
            return &field;
    }
    return nullptr;
}

bool isNumericCustomField(const QString &id, const JiraField *definition)
{
    if (!definition) // not listed: trust the board when the id names a custom field
        return id.startsWith(QLatin1String("customfield_"));
    if (!definition->schema || definition->schema->type != QLatin1String("number"))
        return false;
    return definition->custom || definition->schema->custom.has_value();
}

bool isStoryPointsDefinition(const JiraField &field)
{
    if (!field.schema || !field.schema->custom)
        return false;
    const QString &type = *field.schema->custom;
    if (type == QLatin1String(StoryPointsField::storyPointsFieldType))
        return true;
    if (type != QLatin1String(StoryPointsField::floatFieldType))
        return false;
    const QString name = field.name.trimmed();
    return name.compare(QLatin1String("Story Points"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Story point estimate"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> StoryPointsField::resolveKey(const std::optional<AgileBoardConfiguration> &board,
                                                    const QList<JiraField> &fields)
{
    if (board && board->estimation && board->estimation->type == QLatin1String("field")
        && board->estimation->field && board->estimation->field->fieldId) {
        const QString id = *board->estimation->field->fieldId;
        if (!id.isEmpty() && isNumericCustomField(id, findField(fields, id)))
            return id;
    }
    for (const JiraField &field : fields) {
        if (!field.id.isEmpty() && isStoryPointsDefinition(field))
            return field.id;
    }
    return std::nullopt;
}

std::optional<double> StoryPointsField::storyPoints(const JiraIssueFields &fields, const std::optional<QString> &key)
{
    if (fields.storyPoints)
        return fields.storyPoints;
    if (!key)
        return std::nullopt;
    const auto it = fields.additionalFields.constFind(*key);
    if (it == fields.additionalFields.constEnd() || !(it->isInt() || it->isDouble()))
        return std::nullopt;
    return it->toDouble();
}
