#include "settings/BoardSettingsRules.h"

#include <QSet>

#include <algorithm>
#include <cmath>

QStringList BoardSettingsRules::orderedColumns(const QStringList &columnOrder, const QStringList &availableColumnNames)
{
    if (columnOrder.isEmpty())
        return availableColumnNames;
    const QSet<QString> available(availableColumnNames.cbegin(), availableColumnNames.cend());
    QStringList result;
    QSet<QString> taken;
    for (const QString &name : columnOrder) {
        if (available.contains(name) && !taken.contains(name)) {
            result.append(name);
            taken.insert(name);
        }
    }
    for (const QString &name : availableColumnNames) {
        if (!taken.contains(name)) {
            result.append(name);
            taken.insert(name);
        }
    }
    return result;
}

QStringList BoardSettingsRules::moveColumns(const QStringList &ordered, QList<int> sources, int destination)
{
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    sources.erase(std::remove_if(sources.begin(), sources.end(),
                                 [&](int index) { return index < 0 || index >= ordered.size(); }),
                  sources.end());
    destination = std::clamp(destination, 0, int(ordered.size()));
    if (sources.isEmpty())
        return ordered;

    QStringList moved;
    QStringList rest;
    int insertAt = destination;
    for (int index = 0; index < ordered.size(); ++index) {
        if (sources.contains(index)) {
            moved.append(ordered.at(index));
            if (index < destination)
                --insertAt;
        } else {
            rest.append(ordered.at(index));
        }
    }
    QStringList result = rest.mid(0, insertAt);
    result.append(moved);
    result.append(rest.mid(insertAt));
    return result;
}

int BoardSettingsRules::listHeight(int rowCount)
{
    return std::min(600, std::max(80, std::max(0, rowCount) * 24 + 16));
}

const QList<BoardSettingsRules::FontSizePreset> &BoardSettingsRules::fontSizePresets()
{
    static const QList<FontSizePreset> presets{
        {QStringLiteral(QT_TRANSLATE_NOOP("BoardSettingsRules", "Small")), 0.85},
        {QStringLiteral(QT_TRANSLATE_NOOP("BoardSettingsRules", "Default")), 1.0},
        {QStringLiteral(QT_TRANSLATE_NOOP("BoardSettingsRules", "Large")), 1.2},
        {QStringLiteral(QT_TRANSLATE_NOOP("BoardSettingsRules", "Extra Large")), 1.4},
    };
    return presets;
}

QVariantList BoardSettingsRules::fontSizePresetList()
{
    QVariantList list;
    for (const FontSizePreset &preset : fontSizePresets())
        list.append(QVariantMap{{QStringLiteral("label"), tr(qUtf8Printable(preset.label))}, {QStringLiteral("scale"), preset.scale}});
    return list;
}

bool BoardSettingsRules::isPresetActive(double fontSizeScale, double presetScale)
{
    return std::abs(fontSizeScale - presetScale) < 0.01;
}
