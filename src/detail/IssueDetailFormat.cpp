#include "detail/IssueDetailFormat.h"

#include "model/JiraIssue.h"

#include <QCoreApplication>
#include <QDate>
#include <QHostAddress>
#include <QList>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace {

// An ISO 8601 internet date-time with or without fractional seconds; the
// offset may be written "+0000" (as Jira does), "+00:00" or "Z".
std::optional<QDateTime> parseMoment(const QString &text)
{
    if (const auto jira = JiraIssue::parseTimestamp(text))
        return jira;
    if (text.size() < 20 || text.at(10) != QLatin1Char('T'))
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid() || moment.timeSpec() == Qt::LocalTime)
        return std::nullopt; // a time without a zone is no instant
    return moment;
}

// The locale's medium date: its long date without the weekday and with the
// month abbreviated ("Mar 5, 2024", "5 Mar 2024", "5. März 2024").
QString mediumDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    const qsizetype weekday = format.indexOf(QLatin1String("dddd"));
    if (weekday >= 0) {
        // The weekday and what separates it from the rest (", ", " ").
        qsizetype end = weekday + 4;
        while (end < format.size() && !format.at(end).isLetter() && format.at(end) != QLatin1Char('\''))
            ++end;
        qsizetype start = weekday;
        if (end == format.size()) {
            while (start > 0 && !format.at(start - 1).isLetter() && format.at(start - 1) != QLatin1Char('\''))
                --start;
        }
        format.remove(start, end - start);
    }
    format.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    return format.trimmed();
}

// One file-type rule: a MIME type matches when it starts with one of
// `prefixes` or contains one of `parts` (case-sensitive). The first matching
// rule with a symbol gives the symbol, the first with a colour the colour:
// an archive known only as "compressed" and a text file take the archive
// and text symbols but no colour of their own.
struct FileTypeRule
{
    QStringList prefixes;
    QStringList parts;
    QString symbol;
    QString colour;

    bool matches(const QString &mime) const
    {
        for (const QString &prefix : prefixes) {
            if (mime.startsWith(prefix))
                return true;
        }
        for (const QString &part : parts) {
            if (mime.contains(part))
                return true;
        }
        return false;
    }
};

const QList<FileTypeRule> &fileTypeRules()
{
    static const QList<FileTypeRule> rules{
        {{QStringLiteral("image/")}, {}, QStringLiteral("photo"), QStringLiteral("pink")},
        {{QStringLiteral("video/")}, {}, QStringLiteral("play.rectangle"), QStringLiteral("purple")},
        {{QStringLiteral("audio/")}, {}, QStringLiteral("waveform"), QStringLiteral("orange")},
        {{}, {QStringLiteral("pdf")}, QStringLiteral("doc.text"), QStringLiteral("red")},
        {{}, {QStringLiteral("zip"), QStringLiteral("archive")}, QStringLiteral("doc.zipper"), QStringLiteral("gray")},
        {{}, {QStringLiteral("compressed")}, QStringLiteral("doc.zipper"), {}},
        {{}, {QStringLiteral("spreadsheet"), QStringLiteral("excel")}, QStringLiteral("tablecells"),
         QStringLiteral("green")},
        {{}, {QStringLiteral("presentation"), QStringLiteral("powerpoint")}, QStringLiteral("rectangle.on.rectangle"),
         QStringLiteral("orange")},
        {{}, {QStringLiteral("document"), QStringLiteral("word")}, QStringLiteral("doc.richtext"),
         QStringLiteral("blue")},
        {{QStringLiteral("text/")}, {}, QStringLiteral("doc.plaintext"), {}},
    };
    return rules;
}

} // namespace

QString IssueDetailFormat::statusCategoryColor(const QString &categoryKey)
{
    if (categoryKey == QLatin1String("indeterminate"))
        return QStringLiteral("blue");
    if (categoryKey == QLatin1String("done"))
        return QStringLiteral("green");
    return QStringLiteral("gray");
}

QString IssueDetailFormat::fileIconName(const QString &mime)
{
    for (const FileTypeRule &rule : fileTypeRules()) {
        if (!rule.symbol.isEmpty() && rule.matches(mime))
            return rule.symbol;
    }
    return QStringLiteral("doc");
}

QString IssueDetailFormat::fileIconColor(const QString &mime)
{
    for (const FileTypeRule &rule : fileTypeRules()) {
        if (!rule.colour.isEmpty() && rule.matches(mime))
            return rule.colour;
    }
    return QStringLiteral("secondary");
}

QString IssueDetailFormat::fileExtension(const QString &filename)
{
    const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("FILE");
    return filename.mid(dot + 1).toUpper();
}

QString IssueDetailFormat::relativeDateText(const QString &created, const QDateTime &now)
{
    if (created.isEmpty())
        return QString();
    const std::optional<QDateTime> moment = parseMoment(created);
    if (!moment)
        return created;
    const qint64 seconds = moment->secsTo(now);
    const qint64 magnitude = std::llabs(seconds);
    // Each amount in the largest unit it reaches. Every count fits an int:
    // the years of the latest date a timestamp can hold are far below it.
    const auto in = [magnitude](qint64 unit) { return int(magnitude / unit); };
    // One whole text for each unit and direction, so a catalogue can give
    // each its own word order and plural forms.
    const bool past = seconds >= 0;
    if (magnitude >= 365 * 86400)
        return past ? tr("%n yr. ago", "", in(365 * 86400)) : tr("in %n yr.", "", in(365 * 86400));
    if (magnitude >= 30 * 86400)
        return past ? tr("%n mo. ago", "", in(30 * 86400)) : tr("in %n mo.", "", in(30 * 86400));
    if (magnitude >= 7 * 86400)
        return past ? tr("%n wk. ago", "", in(7 * 86400)) : tr("in %n wk.", "", in(7 * 86400));
    if (magnitude >= 86400)
        return past ? tr("%n day(s) ago", "", in(86400)) : tr("in %n day(s)", "", in(86400));
    if (magnitude >= 3600)
        return past ? tr("%n hr. ago", "", in(3600)) : tr("in %n hr.", "", in(3600));
    if (magnitude >= 60)
        return past ? tr("%n min. ago", "", in(60)) : tr("in %n min.", "", in(60));
    return past ? tr("%n sec. ago", "", in(1)) : tr("in %n sec.", "", in(1));
}

QString IssueDetailFormat::formatDate(const QString &timestamp)
{
    const std::optional<QDateTime> moment = parseMoment(timestamp);
    if (!moment)
        return timestamp;
    const QDateTime local = moment->toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), mediumDateFormat(locale)) + QStringLiteral(", ")
        + locale.toString(local.time(), QLocale::ShortFormat);
}

QString IssueDetailFormat::dueDateText(const QString &dueDate)
{
    const QDate date = QDate::fromString(dueDate, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return dueDate;
    const QLocale locale;
    return locale.toString(date, mediumDateFormat(locale));
}

QString IssueDetailFormat::browseAddress(const QString &siteUrl, const QString &issueKey)
{
    if (siteUrl.isEmpty())
        return QString();
    QString base = siteUrl;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/browse/") + QString::fromLatin1(QUrl::toPercentEncoding(issueKey));
}

std::optional<QUrl> IssueDetailFormat::browsableUrl(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() == QLatin1String("https"))
        return url;
    if (url.scheme() != QLatin1String("http"))
        return std::nullopt;
    // QUrl gives the host lower-cased, an IPv6 address without brackets.
    const QString host = url.host();
    if (host == QLatin1String("localhost") || QHostAddress(host).isLoopback())
        return url;
    return std::nullopt;
}
