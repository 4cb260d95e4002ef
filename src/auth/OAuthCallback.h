#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

// The redirect the browser hands back after the user consented
// (tavolin://callback?code=...&state=...): which URLs are one, and the query
// items it carries.
class OAuthCallback
{
public:
    // Judged on the raw text, as it came from outside: only scheme "tavolin"
    // and host "callback", both exact and case-sensitive.
    static bool isCallbackURL(const QString &url);

    // The query items of `url` in order; an item written without "=" has no value.
    explicit OAuthCallback(const QUrl &url);

    // The value of the first item called `name`; nothing when there is no
    // such item or it has no value.
    std::optional<QString> item(const QString &name) const;

private:
    QList<QPair<QString, std::optional<QString>>> m_items;
};
