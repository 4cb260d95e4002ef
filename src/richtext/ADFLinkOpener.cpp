#include "richtext/ADFLinkOpener.h"

#include "richtext/ADFLinks.h"

#include <QUrl>

ADFLinkOpener::ADFLinkOpener(QObject *parent) : QObject(parent) {}

bool ADFLinkOpener::isLink(const QString &link) const
{
    return ADFLinks::drawsAsLink(QUrl(link, QUrl::StrictMode));
}

QString ADFLinkOpener::open(const QString &link)
{
    return ADFLinks::open(link);
}
