#include "auth/SignInMessages.h"

#include "model/UserFacingError.h"

#include <QCoreApplication>

namespace {

constexpr qsizetype maxServerTextLength = 300;

} // namespace

QString SignInMessages::timedOut()
{
    return tr("Jira did not answer in time. Check your connection and try again.");
}

QString SignInMessages::unreachable()
{
    return tr("Jira could not be reached. Check your connection and try again.");
}

QString SignInMessages::unreadableReply()
{
    return tr("Jira's reply could not be read. Try again in a moment.");
}

QString SignInMessages::sessionNotRenewed()
{
    return tr("Jira could not renew your sign-in, so you will be asked to sign in again soon; nothing you typed is lost.");
}

QString SignInMessages::busy(std::optional<int> retryAfterSeconds)
{
    if (!retryAfterSeconds || *retryAfterSeconds <= 0)
        return tr("Jira is busy. Try again in a moment.");
    if (*retryAfterSeconds == 1)
        return tr("Jira is busy. Try again in a second.");
    return tr("Jira is busy. Try again in %1 seconds.").arg(*retryAfterSeconds);
}

QString SignInMessages::unavailable(int statusCode)
{
    return tr("Jira is not available right now (HTTP %1). Try again later.").arg(statusCode);
}

QString SignInMessages::refused(int statusCode)
{
    return tr("Jira did not accept the sign-in (HTTP %1). Try again.").arg(statusCode);
}

QString SignInMessages::serverSaid(const QString &description)
{
    return tr("Jira could not sign you in: %1").arg(cleanServerText(description));
}

QString SignInMessages::sitesFailed(int statusCode)
{
    return tr("Jira could not list your sites (HTTP %1). Try again.").arg(statusCode);
}

QString SignInMessages::cannotSave(const QString &path)
{
    return tr("Your sign-in can't be saved to %1, so you will have to sign in again next time; "
              "check that you can write to that folder.")
        .arg(path);
}

QString SignInMessages::configUnreadable(const QString &path, int line)
{
    return tr("The settings file %1 can't be read (line %2): fix or remove it, then start Tavolin again.")
        .arg(path)
        .arg(line);
}

QString SignInMessages::cleanServerText(const QString &text)
{
    QString cleaned = text;
    for (QChar &c : cleaned) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char(' ');
    }
    cleaned = cleaned.trimmed();
    if (cleaned.size() > maxServerTextLength)
        cleaned = cleaned.left(maxServerTextLength) + QStringLiteral("…");
    return cleaned;
}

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
