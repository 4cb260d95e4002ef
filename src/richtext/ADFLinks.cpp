#include "richtext/ADFLinks.h"

#include "richtext/RenderLogging.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrlQuery>

namespace ADFLinks {

namespace {

const QRegularExpression &addressPattern()
{
    // A scheme and "://", or "www."; then everything up to white space or a
    // character that cannot stand unescaped in an address.
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<![\w.+-])(?:[a-z][a-z0-9+.-]*://|www\.)[^\s<>"'`{}|\\^\[\]]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Drops sentence punctuation and an unbalanced closing bracket from the end.
qsizetype trimmedLength(const QString &text, qsizetype start, qsizetype length)
{
    while (length > 0) {
        const QChar last = text.at(start + length - 1);
        if (QStringLiteral(".,;:!?").contains(last)) {
            --length;
            continue;
        }
        if (last == QLatin1Char(')')) {
            const QStringView candidate = QStringView(text).mid(start, length);
            if (candidate.count(QLatin1Char('(')) < candidate.count(QLatin1Char(')'))) {
                --length;
                continue;
            }
        }
        break;
    }
    return length;
}

// One plain address of a mailto link: a name and a domain, nothing that a
// mail program could read as another header or a line break.
bool isPlainMailAddress(const QString &address)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^\s@<>()\[\]\\,;:"]+@[^\s@<>()\[\]\\,;:"]+$)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(address).hasMatch();
}

// A mailto link rebuilt from its addresses, subject and body alone.
std::optional<QUrl> mailTarget(const QUrl &url)
{
    const QStringList addresses = url.path(QUrl::FullyDecoded).split(QLatin1Char(','));
    for (const QString &address : addresses) {
        if (!isPlainMailAddress(address.trimmed()))
            return std::nullopt;
    }
    QStringList query;
    const QUrlQuery items(url);
    for (const char *name : {"subject", "body"}) {
        for (const auto &[key, value] : items.queryItems(QUrl::FullyDecoded)) {
            if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                query.append(QLatin1String(name) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
                break;
            }
        }
    }
    QUrl target;
    target.setScheme(QStringLiteral("mailto"));
    QStringList trimmed;
    for (const QString &address : addresses)
        trimmed.append(address.trimmed());
    target.setPath(trimmed.join(QLatin1Char(',')));
    if (!query.isEmpty())
        target.setQuery(query.join(QLatin1Char('&')), QUrl::StrictMode);
    return target.isValid() ? std::optional<QUrl>(target) : std::nullopt;
}

} // namespace

QList<Match> detect(const QString &text)
{
    QList<Match> matches;
    if (!text.contains(QLatin1String("://")) && !text.contains(QLatin1String("www."), Qt::CaseInsensitive))
        return matches;
    QRegularExpressionMatchIterator it = addressPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart();
        const qsizetype length = trimmedLength(text, start, m.capturedLength());
        QString address = text.mid(start, length);
        const bool bareHost = address.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
        if (bareHost && length <= 4)
            continue;
        if (!bareHost && address.endsWith(QLatin1String("://")))
            continue;
        const QUrl url(bareHost ? QStringLiteral("http://") + address : address);
        if (!url.isValid() || !drawsAsLink(url))
            continue;
        matches.append({start, length, url});
    }
    return matches;
}

bool drawsAsLink(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

std::optional<QUrl> openTarget(const QUrl &url)
{
    if (!drawsAsLink(url))
        return std::nullopt;
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0)
        return url.userInfo().isEmpty() ? std::optional<QUrl>(url) : std::nullopt;
    return mailTarget(url);
}

bool isOpenable(const QUrl &url)
{
    return openTarget(url).has_value();
}

QString refusal(const QUrl &url)
{
    if (openTarget(url))
        return QString();
    if (drawsAsLink(url) && !url.userInfo().isEmpty()) {
        return QCoreApplication::translate("ADFLinks", "Tavolin didn't open this link because its address is made to "
                                                       "look like another: it really leads to %1.")
            .arg(url.host());
    }
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return QCoreApplication::translate("ADFLinks", "Tavolin didn't open this link because its mail address is "
                                                       "not a plain address.");
    return QCoreApplication::translate("ADFLinks", "Tavolin opens only web and mail links.");
}

QString open(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    const std::optional<QUrl> target = openTarget(url);
    if (!target) {
        qCInfo(lcRenderer, "Did not open a link: %s", drawsAsLink(url) ? "its address is disguised or malformed"
                                                                      : "not a web or mail address");
        return refusal(url);
    }
    QDesktopServices::openUrl(*target);
    return QString();
}

} // namespace ADFLinks
