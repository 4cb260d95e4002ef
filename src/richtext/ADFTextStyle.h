#pragma once

#include <QColor>
#include <QFont>

// What a run of document text is drawn with: the run's own font, the body
// font (for code and sub- and superscript sizes) and the view's colours.
struct ADFTextStyle
{
    QFont font;            // base font of the run (body, or a heading font)
    QFont bodyFont;        // the body text font
    QFont monospaceFont;   // family of code runs; the size comes from bodyFont
    QColor text = Qt::black;
    QColor link = QColor(0x1f, 0x6f, 0xeb);
    QColor accent = QColor(0x1f, 0x6f, 0xeb);
    QColor codeBackground = Qt::white; // drawn at half opacity

    // Body and monospace fonts from the platform, `text` as the colour.
    static ADFTextStyle fromFont(const QFont &base);
};
