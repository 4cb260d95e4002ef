#include "auth/CloudSite.h"

QString CloudSite::displayUrl() const
{
    QString text = url;
    text.remove(QStringLiteral("https://"), Qt::CaseSensitive);
    text.remove(QStringLiteral("http://"), Qt::CaseSensitive);
    return text;
}
