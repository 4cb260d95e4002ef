#include "services/SprintField.h"

#include "model/JsonCodec.h"

#include <QJsonDocument>

namespace {

std::optional<JiraSprint> sprintRecord(const AnyCodableValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    try {
        const QJsonDocument document(value.toJsonValue().toObject());
        return decodeJson<JiraSprint>(document.toJson(QJsonDocument::Compact));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> SprintField::resolveKey(const QList<JiraField> &fields)
{
    for (const JiraField &field : fields) {
        if (!field.id.isEmpty() && field.schema && field.schema->custom
            && *field.schema->custom == QLatin1String(sprintFieldType))
            return field.id;
    }
    return std::nullopt;
}

std::optional<JiraSprint> SprintField::openSprint(const JiraIssueFields &fields, const std::optional<QString> &key)
{
    if (fields.sprint)
        return *fields.sprint;
    if (!key)
        return std::nullopt;
    const auto it = fields.additionalFields.constFind(*key);
    if (it == fields.additionalFields.constEnd() || !it->isArray())
        return std::nullopt;
    std::optional<JiraSprint> open;
    for (const AnyCodableValue &element : it->toArray()) {
        std::optional<JiraSprint> sprint = sprintRecord(element);
        if (!sprint)
            continue;
        const QString state = sprint->state.value_or(QString());
        if (state == QLatin1String("active"))
            return sprint;
        if (!open && state != QLatin1String("closed"))
            open = std::move(sprint);
    }
    return open;
}
