#include "richtext/ADFLinks.h"

#include "richtext/RenderLogging.h"

#include <QDesktopServices>
#include <QRegularExpression>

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
        if (!url.isValid())
            continue;
        matches.append({start, length, url});
    }
    return matches;
}

bool isOpenable(const QUrl &url)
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

bool open(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!isOpenable(url)) {
        qCInfo(lcRenderer, "Ignored a link that is not a web or mail address");
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace ADFLinks
