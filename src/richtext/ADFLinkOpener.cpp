#include "richtext/ADFLinkOpener.h"

#include "richtext/ADFLinks.h"

ADFLinkOpener::ADFLinkOpener(QObject *parent) : QObject(parent) {}

bool ADFLinkOpener::open(const QString &link)
{
    return ADFLinks::open(link);
}
