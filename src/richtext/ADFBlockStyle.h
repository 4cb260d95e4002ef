#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// Looks of block nodes that depend on their attributes.
namespace ADFBlockStyle {

// Heading levels 1 to 5 grow or shrink the body font (title 1, 2, 3,
// headline, subheadline); any other level keeps the body size. Always bold.
QFont headingFont(qint64 level, const QFont &body);
qreal headingScale(qint64 level);

// Panel types, compared exactly: "info", "note", "warning", "error",
// "success"; anything else looks like "info". The icon is a name from the
// bundled icon set.
QString panelIcon(const QString &panelType);
QColor panelColor(const QString &panelType);

} // namespace ADFBlockStyle
