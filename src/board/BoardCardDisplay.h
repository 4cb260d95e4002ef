#pragma once

#include "model/CardFieldDescriptions.h"

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QStringList>

// The user's choice of what cards show, and the text scale of the board.
struct BoardCardDisplay
{
    Q_GADGET
    QML_VALUE_TYPE(boardCardDisplay)
    Q_PROPERTY(QStringList extraFieldIds MEMBER extraFieldIds CONSTANT)
    Q_PROPERTY(double fontScale MEMBER fontScale CONSTANT)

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
    // For QML: by the field's setting name ("cardShowLabels"); false for
    // an unknown name.
    Q_INVOKABLE bool shows(const QString &settingName) const
    {
        const std::optional<CardField> field = CardFieldDescriptions::fieldNamed(settingName);
        return field && shows(*field);
    }

    quint32 shownFields = 0; // a bit for each card field shown
    QStringList extraFieldIds;
    double fontScale = 1.0;

    friend bool operator==(const BoardCardDisplay &, const BoardCardDisplay &) = default;

private:
    static quint32 bitOf(CardField field) { return quint32(1) << unsigned(field); }
};

Q_DECLARE_METATYPE(BoardCardDisplay)
