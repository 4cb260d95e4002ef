/*
 * Starts a style whose run and body fonts are both the given font.
 */
#include "richtext/ADFTextStyle.h"

#include <QFontDatabase>

ADFTextStyle ADFTextStyle::fromFont(const QFont &base)
{
    ADFTextStyle style;
    style.font = base;
    style.bodyFont = base;
    style.monospaceFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return style;
}
