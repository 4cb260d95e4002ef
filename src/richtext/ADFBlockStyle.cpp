#include "richtext/ADFBlockStyle.h"

#include <QFontInfo>

namespace ADFBlockStyle {

qreal headingScale(qint64 level)
{
    switch (level) {
    case 1:
        return 1.7;
    case 2:
        return 1.3;
    case 3:
        return 1.15;
    case 4:
        return 1.0;
    case 5:
        return 0.85;
    default:
        return 1.0;
    }
}

QFont headingFont(qint64 level, const QFont &body)
{
    QFont font = body;
    const qreal size = body.pointSizeF() > 0 ? body.pointSizeF() : QFontInfo(body).pointSizeF();
    font.setPointSizeF(size * headingScale(level));
    font.setBold(true);
    return font;
}

QString panelIcon(const QString &panelType)
{
    if (panelType == QLatin1String("note"))
        return QStringLiteral("note.text");
    if (panelType == QLatin1String("warning"))
        return QStringLiteral("exclamationmark.triangle");
    if (panelType == QLatin1String("error"))
        return QStringLiteral("xmark.circle");
    if (panelType == QLatin1String("success"))
        return QStringLiteral("checkmark.circle");
    return QStringLiteral("info.circle");
}

QColor panelColor(const QString &panelType)
{
    if (panelType == QLatin1String("note"))
        return QColor(0xaf, 0x52, 0xde); // purple
    if (panelType == QLatin1String("warning"))
        return QColor(0xff, 0x95, 0x00); // orange
    if (panelType == QLatin1String("error"))
        return QColor(0xff, 0x3b, 0x30); // red
    if (panelType == QLatin1String("success"))
        return QColor(0x34, 0xc7, 0x59); // green
    return QColor(0x00, 0x7a, 0xff); // blue
}

} // namespace ADFBlockStyle
