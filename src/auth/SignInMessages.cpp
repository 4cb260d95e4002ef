/*
 * Builds the translated sentences a failed sign-in shows, and the text for the log. The functions
 * are static and share no mutable state, so they can be called in any order. A server's words pass
 * through cleanServerText() before tokenExchangeFailed() or serverSaid() quotes them, and
 * plainExcerpt() boils a whole reply body down to a phrase with the same cleaning. forFailure()
 * and logText() start from a caught exception instead.
 */
#include "auth/SignInMessages.h"

#include "model/UserFacingError.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

constexpr qsizetype maxServerTextLength = 300;
constexpr qsizetype maxExcerptLength = 120;

} // namespace

QString SignInMessages::timedOut()
{
    return tr("Jira did not answer in time. Check your connection and try again.");
}

QString SignInMessages::unreachable()
{
    return tr("Jira could not be reached. Check your connection and try again.");
}

QString SignInMessages::invalidResponse()
{
    return tr("Invalid response from authentication server.");
}

QString SignInMessages::tokenExchangeFailed(int statusCode, const std::optional<QString> &reason)
{
    // A missing reason and one that cleans to nothing both end as "Unknown error".
    const QString said = reason ? cleanServerText(*reason) : QString();
    // One arg() call fills both places, so a "%1" inside the server's text is left as it is.
    return tr("Token exchange failed (HTTP %1): %2")
        .arg(QString::number(statusCode), said.isEmpty() ? tr("Unknown error") : said);
}

QString SignInMessages::sitesFetchFailed(int statusCode)
{
    return tr("Failed to fetch Jira sites (HTTP %1).").arg(statusCode);
}

QString SignInMessages::tooManyRequests(std::optional<int> retryAfter)
{
    if (!retryAfter)
        return tr("Jira is getting too many sign-in requests right now: try again in a few minutes.");
    return tr("Jira is getting too many sign-in requests right now: try again %1.").arg(inWords(*retryAfter));
}

// Exact single units have phrases of their own, so each counted phrase gets 2 or more. Zero and
// negative waits become "in a moment".
QString SignInMessages::inWords(int seconds)
{
    constexpr int minute = 60;
    constexpr int hour = 60 * minute;
    constexpr int day = 24 * hour;
    // Rounds up, so the wait named is not shorter than the one asked for: 61 seconds give (61 +
    // 59) / 60 = 2 minutes.
    const auto roundedUp = [seconds](int unit) { return (seconds + unit - 1) / unit; };
    if (seconds <= 1)
        return tr("in a moment");
    if (seconds < minute)
        return tr("in %n seconds", nullptr, seconds);
    if (seconds <= minute)
        return tr("in a minute");
    if (seconds < hour)
        return tr("in %n minutes", nullptr, roundedUp(minute));
    if (seconds <= hour)
        return tr("in an hour");
    if (seconds < day)
        return tr("in %n hours", nullptr, roundedUp(hour));
    if (seconds <= day)
        return tr("tomorrow");
    return tr("in %n days", nullptr, roundedUp(day));
}

QString SignInMessages::sessionNotRenewed()
{
    return tr("Jira could not renew your sign-in, so you will be asked to sign in again soon; nothing you typed is lost.");
}

QString SignInMessages::renewalFailed(int statusCode)
{
    return tr("Jira could not renew your sign-in just now (HTTP %1); try again in a moment.").arg(statusCode);
}

QString SignInMessages::serverSaid(const QString &description)
{
    return tr("Jira could not sign you in: %1").arg(cleanServerText(description));
}

QString SignInMessages::cannotSave(const QString &path)
{
    return tr("Your sign-in can't be saved to %1, so you will have to sign in again next time; "
              "check that you can write to that folder.")
        .arg(path);
}

QString SignInMessages::savedSignInUnreadable(const QString &keptAs)
{
    if (keptAs.isEmpty())
        return tr("Your saved sign-in couldn't be read, so please sign in again.");
    return tr("Your saved sign-in couldn't be read, so please sign in again; the damaged file was kept as %1.")
        .arg(keptAs);
}

QString SignInMessages::keyringKeptSignIn()
{
    return tr("Your sign-in couldn't be removed from the keyring, so Tavolin may sign you in again at its next "
              "start; remove Tavolin's entry from the keyring to be sure.");
}

QString SignInMessages::configUnreadable(const QString &path, int line)
{
    return tr("The settings file %1 can't be read (line %2): fix or remove it, then start Tavolin again.")
        .arg(path, QString::number(line));
}

QString SignInMessages::cleanServerText(const QString &text)
{
    QString cleaned = text;
    for (QChar &c : cleaned) {
        // Line breaks and tabs count as control characters; a space in their place keeps the words
        // around them apart.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char(' ');
    }
    // Trimmed before measuring, so blanks at the ends don't use up the limit. The ellipsis comes
    // on top: 500 letters become 301 characters.
    cleaned = cleaned.trimmed();
    if (cleaned.size() > maxServerTextLength)
        cleaned = cleaned.left(maxServerTextLength) + QStringLiteral("…");
    return cleaned;
}

QString SignInMessages::plainExcerpt(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(body);
    // The conversion to QString above runs the decoder, so its error state is meaningful only from
    // here on.
    if (decoder.hasError())
        return QString();
    // An error page: its words without the markup.
    if (text.trimmed().startsWith(QLatin1Char('<'))) {
        // The \b keeps a header element from matching as head, and \1 asks for the same name in
        // the closing tag.
        static const QRegularExpression hidden(QStringLiteral("<(script|style|head)\\b.*?</\\1\\s*>"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::DotMatchesEverythingOption);
        // The last bracket is optional, so a tag cut off at the end of the body goes too.
        static const QRegularExpression tag(QStringLiteral("<[^>]*>?"));
        // These elements go whole before the tags do; otherwise their scripts and style rules
        // would stay behind as words.
        text.remove(hidden);
        text.replace(tag, QStringLiteral(" "));
    }
    text = cleanServerText(text).simplified();
    if (text.size() > maxExcerptLength)
        text = text.left(maxExcerptLength).trimmed() + QStringLiteral("…");
    return text;
}

// The pointer must not be null: rethrowing is how the type is found, and rethrowing null is
// undefined behaviour.
QString SignInMessages::forFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UserFacingError &e) {
        return e.message();
    } catch (...) {
        return tr("Signing in failed. Try again.");
    }
}

// Catches the wider std::exception, so errors that forFailure() words only generally keep their
// detail here.
QString SignInMessages::logText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return UserFacingError::describe(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
