#pragma once

#include <QCoreApplication>
#include <QString>
#include <exception>
#include <optional>

// The sentences the sign-in shows when something fails: what failed and what
// to do, in plain words. The technical detail goes to the log instead.
class SignInMessages
{
    Q_DECLARE_TR_FUNCTIONS(SignInMessages)

public:
    static QString timedOut();
    static QString unreachable();
    static QString unreadableReply();
    // The refresh token went with a lost answer: the session lasts as long
    // as its access token.
    static QString sessionNotRenewed();
    // A 429 (or a 503 with Retry-After): with the seconds the server asked for.
    static QString busy(std::optional<int> retryAfterSeconds);
    static QString unavailable(int statusCode);
    static QString refused(int statusCode);
    // The authorization server's own error_description, cleaned and cut.
    static QString serverSaid(const QString &description);
    static QString sitesFailed(int statusCode);
    static QString cannotSave(const QString &path);
    static QString configUnreadable(const QString &path, int line);

    // What a failure says to the user: the sentence of our own errors;
    // anything else (its text is for the log) in general words.
    static QString forFailure(const std::exception_ptr &error);
    // What a failure says in the log.
    static QString logText(const std::exception_ptr &error);

    // Server text made fit for one line: control characters become spaces,
    // and it is cut to a sane length.
    static QString cleanServerText(const QString &text);
};
