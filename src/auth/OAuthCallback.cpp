/*
 * Decides on the raw text whether a URL is the sign-in redirect, and splits a redirect's query
 * into decoded name and value pairs that item() searches from the front.
 */
#include "auth/OAuthCallback.h"

#include <QRegularExpression>

bool OAuthCallback::isCallbackURL(const QString &url)
{
    // Judged on the raw text: QUrl would lower-case scheme and host.
    const QLatin1String prefix("tavolin://");
    if (!url.startsWith(prefix, Qt::CaseSensitive))
        return false;
    QString authority = url.mid(prefix.size());
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0)
        authority.truncate(end);
    return authority == QLatin1String("callback") && QUrl(url, QUrl::StrictMode).isValid();
}

OAuthCallback::OAuthCallback(const QUrl &url)
{
    if (!url.isValid() || !url.hasQuery())
        return;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &part : query.split(QLatin1Char('&'))) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        // Decoded only after the split, so an encoded "%26" or "%3D" stays inside its value. A "+"
        // stays a plus.
        const QString name = QUrl::fromPercentEncoding(part.left(equals < 0 ? part.size() : equals).toLatin1());
        std::optional<QString> value;
        if (equals >= 0)
            value = QUrl::fromPercentEncoding(part.mid(equals + 1).toLatin1());
        m_items.append({name, value});
    }
}

std::optional<QString> OAuthCallback::item(const QString &name) const
{
    for (const auto &entry : m_items) {
        if (entry.first == name)
            return entry.second;
    }
    return std::nullopt;
}
