#pragma once

#include <QList>
#include <QString>
#include <optional>

// The standard elements a board card can show or hide, described once, one
// row each: the element (`Labels`), the key its switch is stored under, the
// name of its part of the card layout, the id of the Jira field it shows
// (nullptr where the field has no fixed id: the epic and the story points
// are custom fields, found per site), the switch's label and whether cards
// show it before the user chooses. The name of the switch in the settings,
// which is also the name of its preference and of its flag in a card
// display, is "cardShow" followed by the element ("cardShowLabels").
//
// Everything else is made from these rows: the Field enum, the table below,
// the settings' switch properties (AppSettings) and the card display's flags
// (BoardCardDisplay). The card layout, the card display, the settings and
// the views all read the table; the order of its rows is the order of the
// settings' switches, and the stored keys are the ones users' preference
// files already hold.
#define TAVOLIN_CARD_FIELDS(X)                                                                     \
    X(IssueType, "cardConfig.showIssueType", "cardIssueType", "issuetype",                         \
      QT_TRANSLATE_NOOP("CardFieldDescriptions", "Issue Type Icon"), true)                         \
    X(Assignee, "cardConfig.showAssignee", "cardAssignee", "assignee",                             \
      QT_TRANSLATE_NOOP("CardFieldDescriptions", "Assignee Avatar"), true)                         \
    X(Priority, "cardConfig.showPriority", "cardPriority", "priority",                             \
      QT_TRANSLATE_NOOP("CardFieldDescriptions", "Priority Icon"), true)                           \
    X(Labels, "cardConfig.showLabels", "cardLabels", "labels",                                     \
      QT_TRANSLATE_NOOP("CardFieldDescriptions", "Labels"), false)                                 \
    X(FixVersion, "cardConfig.showFixVersion", "cardFixVersions", "fixVersions",                   \
      QT_TRANSLATE_NOOP("CardFieldDescriptions", "Fix Version / Release"), false)                  \
    X(Epic, "cardConfig.showEpic", "cardEpic", nullptr,                                            \
      QT_TRANSLATE_NOOP("CardFieldDescriptions", "Epic Link"), false)                              \
    X(StoryPoints, "cardConfig.showStoryPoints", "cardStoryPoints", nullptr,                       \
      QT_TRANSLATE_NOOP("CardFieldDescriptions", "Story Points"), false)                           \
    X(DueDate, "cardConfig.showDueDate", "cardDueDate", "duedate",                                 \
      QT_TRANSLATE_NOOP("CardFieldDescriptions", "Due Date"), false)

class CardFieldDescriptions
{
public:
#define TAVOLIN_CARD_FIELD_ENUMERATOR(field, key, part, jiraId, label, shown) field,
    enum class Field : quint8 { TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_FIELD_ENUMERATOR) };
#undef TAVOLIN_CARD_FIELD_ENUMERATOR

    struct Description
    {
        Field field;
        const char *settingName;   // "cardShowLabels"
        const char *preferenceKey; // "cardConfig.showLabels"
        const char *partName;      // "cardLabels"
        const char *jiraFieldId;   // "labels", or nullptr
        const char *label;         // "Labels", translated by label()
        bool shownByDefault;
    };

    static const QList<Description> &all();
    static const Description &of(Field field);
    static std::optional<Field> fieldNamed(const QString &settingName);
    static std::optional<Field> fieldOfPart(const QString &partName);
    // The switch's label in the user's language.
    static QString label(Field field);
};

using CardField = CardFieldDescriptions::Field;
