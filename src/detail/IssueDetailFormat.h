#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// The texts, symbols and colours the detail panel derives from issue data.
// Colour names are the panel's palette keys ("blue", "green", "gray", "pink",
// "purple", "orange", "red", "secondary"); the views map them to colours.
class IssueDetailFormat
{
    Q_DECLARE_TR_FUNCTIONS(IssueDetailFormat)

public:
    // By status category key, compared exactly: "indeterminate" blue, "done"
    // green, anything else (and no category) gray.
    static QString statusCategoryColor(const QString &categoryKey);

    // The file-type symbol and colour of a non-image attachment, by MIME type
    // as received (case-sensitive); an empty type counts as absent.
    static QString fileIconName(const QString &mimeType);
    static QString fileIconColor(const QString &mimeType);
    // The upper-cased text after the last "." of a file name, "FILE" without one.
    static QString fileExtension(const QString &filename);

    // When a comment was written, relative to `now` in abbreviated units
    // ("5 min. ago", "in 2 days"); the text unchanged when it is no
    // timestamp; empty when there is none.
    static QString relativeDateText(const QString &created, const QDateTime &now);
    // Created and updated times: medium date and short time in the local
    // zone; the text unchanged when it is no timestamp.
    static QString formatDate(const QString &timestamp);
    // A "yyyy-MM-dd" due date as a medium date; the text unchanged otherwise.
    static QString dueDateText(const QString &dueDate);

    // The issue's browse address: the site address with one trailing "/"
    // removed, "/browse/" and the percent-encoded key. Empty without a site.
    static QString browseAddress(const QString &siteUrl, const QString &issueKey);
    // The address to hand to a browser: https addresses with a host, and
    // plain http only for a site on this computer (localhost or a loopback
    // address, as a local test site is).
    static std::optional<QUrl> browsableUrl(const QString &address);
};
