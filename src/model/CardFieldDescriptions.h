#pragma once

#include <QList>
#include <QString>

#include <optional>

// The standard elements a board card can show or hide, described once: the
// element, the name of its switch in the settings (also the name of its
// preference and of its flag in a card display), the key it is stored
// under, the name of its part of the card layout, the switch's label and
// whether cards show it before the user chooses. The card layout, the card
// display, the settings and the views all read this table; the order of
// its rows is the order of the settings' switches.
class CardFieldDescriptions
{
public:
    enum class Field : quint8 { IssueType, Assignee, Priority, Labels, FixVersion, Epic, StoryPoints, DueDate };

    struct Description
    {
        Field field;
        const char *settingName;   // "cardShowLabels"
        const char *preferenceKey; // "cardConfig.showLabels"
        const char *partName;      // "cardLabels"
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
