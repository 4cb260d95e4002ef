#pragma once

#include "model/CardFieldDescriptions.h"

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QStringList>

#define TAVOLIN_CARD_FLAG_PROPERTY(field, key, part, jiraId, label, shown) \
    Q_PROPERTY(bool cardShow##field READ cardShow##field CONSTANT)
#define TAVOLIN_CARD_FLAG_GETTER(field, key, part, jiraId, label, shown) \
    bool cardShow##field() const { return shows(CardField::field); }

// The user's choice of what cards show, and the text scale of the board.
// QML reads each standard element's flag by its setting's name
// (`cardDisplay.cardShowLabels`), a property made from the element's row of
// CardFieldDescriptions, so that a misspelt name is an unknown property.
struct BoardCardDisplay
{
    Q_GADGET
    QML_VALUE_TYPE(boardCardDisplay)
    Q_PROPERTY(QStringList extraFieldIds MEMBER extraFieldIds CONSTANT)
    Q_PROPERTY(double fontScale MEMBER fontScale CONSTANT)
    TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_FLAG_PROPERTY)

public:
    BoardCardDisplay()
    {
        for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
            setShown(d.field, d.shownByDefault);
    }

    bool shows(CardField field) const { return shownFields & bitOf(field); }
    void setShown(CardField field, bool shown)
    {
        shownFields = shown ? shownFields | bitOf(field) : shownFields & ~bitOf(field);
    }
    TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_FLAG_GETTER)

    quint32 shownFields = 0; // a bit for each card field shown
    QStringList extraFieldIds;
    double fontScale = 1.0;

    friend bool operator==(const BoardCardDisplay &, const BoardCardDisplay &) = default;

private:
    static quint32 bitOf(CardField field) { return quint32(1) << unsigned(field); }
};

#undef TAVOLIN_CARD_FLAG_PROPERTY
#undef TAVOLIN_CARD_FLAG_GETTER

Q_DECLARE_METATYPE(BoardCardDisplay)
