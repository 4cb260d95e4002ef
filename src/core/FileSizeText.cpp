#include "core/FileSizeText.h"

#include <QLocale>

#include <cmath>

QString FileSizeText::of(qint64 bytes)
{
    if (bytes < 0)
        return tr("Unknown size");
    const QLocale locale;
    // A small file shows its bytes: "17 bytes", not a kilobyte it lacks.
    if (bytes < 1000)
        return bytes == 1 ? tr("1 byte") : tr("%1 bytes").arg(locale.toString(bytes));
    // Each unit takes over where the one below would round to 1,000.
    const qint64 kilobytes = std::llround(double(bytes) / 1e3);
    if (kilobytes < 1000)
        return tr("%1 KB").arg(locale.toString(kilobytes));
    const double megabytes = std::round(double(bytes) / 1e5) / 10;
    if (megabytes < 1000)
        return tr("%1 MB").arg(locale.toString(megabytes, 'f', 1));
    return tr("%1 GB").arg(locale.toString(std::round(double(bytes) / 1e8) / 10, 'f', 1));
}

QString FileSizeText::of(std::optional<qint64> bytes)
{
    return bytes ? of(*bytes) : tr("Unknown size");
}
