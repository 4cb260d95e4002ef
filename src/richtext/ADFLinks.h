#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// Links in documents: finding addresses in plain text, and the one rule for
// which links may be opened.
namespace ADFLinks {

struct Match
{
    qsizetype start = 0;  // UTF-16 offset
    qsizetype length = 0; // UTF-16 units
    QUrl url;
};

// Addresses in plain text: a scheme followed by "://", or a host starting
// with "www." (any letter case; such a match links to http://). Runs only
// when the text holds "://" or "www."; trailing punctuation is not part of
// an address.
QList<Match> detect(const QString &text);

// Only web and mail addresses are opened: http, https (with a host) and
// mailto. Everything else (javascript:, file:, data:, custom schemes) is not.
bool isOpenable(const QUrl &url);

// Opens `link` with the system's default handler when isOpenable; returns
// whether it did.
bool open(const QString &link);

} // namespace ADFLinks
