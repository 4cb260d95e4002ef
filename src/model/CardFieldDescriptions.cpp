#include "model/CardFieldDescriptions.h"

#include <QCoreApplication>

const QList<CardFieldDescriptions::Description> &CardFieldDescriptions::all()
{
    static const QList<Description> table{
        {Field::IssueType, "cardShowIssueType", "cardConfig.showIssueType", "cardIssueType",
         QT_TRANSLATE_NOOP("CardFieldDescriptions", "Issue Type Icon"), true},
        {Field::Assignee, "cardShowAssignee", "cardConfig.showAssignee", "cardAssignee",
         QT_TRANSLATE_NOOP("CardFieldDescriptions", "Assignee Avatar"), true},
        {Field::Priority, "cardShowPriority", "cardConfig.showPriority", "cardPriority",
         QT_TRANSLATE_NOOP("CardFieldDescriptions", "Priority Icon"), true},
        {Field::Labels, "cardShowLabels", "cardConfig.showLabels", "cardLabels",
         QT_TRANSLATE_NOOP("CardFieldDescriptions", "Labels"), false},
        {Field::FixVersion, "cardShowFixVersion", "cardConfig.showFixVersion", "cardFixVersions",
         QT_TRANSLATE_NOOP("CardFieldDescriptions", "Fix Version / Release"), false},
        {Field::Epic, "cardShowEpic", "cardConfig.showEpic", "cardEpic",
         QT_TRANSLATE_NOOP("CardFieldDescriptions", "Epic Link"), false},
        {Field::StoryPoints, "cardShowStoryPoints", "cardConfig.showStoryPoints", "cardStoryPoints",
         QT_TRANSLATE_NOOP("CardFieldDescriptions", "Story Points"), false},
        {Field::DueDate, "cardShowDueDate", "cardConfig.showDueDate", "cardDueDate",
         QT_TRANSLATE_NOOP("CardFieldDescriptions", "Due Date"), false},
    };
    return table;
}

const CardFieldDescriptions::Description &CardFieldDescriptions::of(Field field)
{
    // The rows are in the order of the fields.
    return all().at(qsizetype(field));
}

std::optional<CardFieldDescriptions::Field> CardFieldDescriptions::fieldNamed(const QString &settingName)
{
    for (const Description &d : all()) {
        if (settingName == QLatin1String(d.settingName))
            return d.field;
    }
    return std::nullopt;
}

std::optional<CardFieldDescriptions::Field> CardFieldDescriptions::fieldOfPart(const QString &partName)
{
    for (const Description &d : all()) {
        if (partName == QLatin1String(d.partName))
            return d.field;
    }
    return std::nullopt;
}

QString CardFieldDescriptions::label(Field field)
{
    return QCoreApplication::translate("CardFieldDescriptions", of(field).label);
}
