#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The arithmetic behind the Board tab: which column names its list shows, how
// a drag in that list becomes the saved order, how tall the list is, and
// which font-size preset the current scale matches.
class BoardSettingsRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{label, scale}] in button order.
    Q_PROPERTY(QVariantList fontSizePresetList READ fontSizePresetList CONSTANT)

public:
    using QObject::QObject;

    struct FontSizePreset
    {
        QString label;
        double scale;
    };

    // The saved order's names that the loaded board has, then the board's
    // other names in its own order. An empty saved order shows the board's.
    Q_INVOKABLE static QStringList orderedColumns(const QStringList &columnOrder, const QStringList &availableColumnNames);

    // The list after moving the rows at `sources` to `destination`, where the
    // destination counts positions before the move and moved rows keep their
    // relative order. Out-of-range positions are ignored.
    Q_INVOKABLE static QStringList moveColumns(const QStringList &ordered, QList<int> sources, int destination);

    // The column list's height in points: n × 24 + 16, within 80 … 600.
    Q_INVOKABLE static int listHeight(int rowCount);

    static const QList<FontSizePreset> &fontSizePresets();
    static QVariantList fontSizePresetList();
    // Whether a preset's button is tinted at this scale.
    Q_INVOKABLE static bool isPresetActive(double fontSizeScale, double presetScale);
};
