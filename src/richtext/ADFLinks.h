#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Links in documents: finding addresses in plain text, and the one rule for
// which links are drawn as links and what is handed to the system.
namespace ADFLinks {

struct Match
{
    qsizetype start = 0;  // UTF-16 offset
    qsizetype length = 0; // UTF-16 units
    QUrl url;
};

// Addresses in plain text that are drawn as links (see drawsAsLink): a
// scheme followed by "://", or a host starting with "www." (any letter case;
// such a match links to http://). Runs only when the text holds "://" or
// "www."; trailing punctuation is not part of an address.
QList<Match> detect(const QString &text);

// Web and mail addresses are links: http and https with a host, mailto with
// an address. Everything else (javascript:, file:, data:, custom schemes) is
// drawn as plain text, since it is never opened.
bool drawsAsLink(const QUrl &url);

// What is handed to the system for a link: a web address as it is, unless a
// user part stands before its host (https://trusted.example@evil.invalid/
// goes to evil.invalid), the classic disguise, which is not opened; a mail
// address rebuilt from its address, subject and body alone, so that nothing
// else (a file to attach, more recipients) reaches the mail program.
// Nothing for every other link.
std::optional<QUrl> openTarget(const QUrl &url);
bool isOpenable(const QUrl &url);

// Why a link that is drawn as one is not opened, in one sentence; empty
// when it is opened.
QString refusal(const QUrl &url);

// Opens `link` (as openTarget has it) with the system's default handler;
// returns the sentence saying why it was not opened, empty when it was.
QString open(const QString &link);

} // namespace ADFLinks
